#pragma once

// The id of this process, for names of temporary folders that parallel test runs keep apart.

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace korvane::test {

inline int processId() {
#ifdef _WIN32
    return ::_getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

} // namespace korvane::test
