#pragma once

// A second process that keeps writing while a test reads beside it (POSIX only: the tests that
// use it fork). In the child, `start` opens what it writes to and gives the write, which is then
// called for n = 0, 1, 2, …, each n reported on a pipe once done; the guard kills and reaps the
// child however the test ends.

#ifndef _WIN32

#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace korvane::test {

class WriterProcess {
public:
    using Write = std::function<void(int n)>;
    explicit WriterProcess(const std::function<Write()>& start) {
        int progress[2];
        if (::pipe(progress) != 0)
            throw std::runtime_error("no pipe for the writer process");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("the writer process could not start");
        if (pid_ == 0) {
            ::close(progress[0]);
            const Write write = start();
            for (int n = 0;; ++n) {
                write(n);
                if (::write(progress[1], &n, sizeof n) != sizeof n)
                    ::_exit(0); // nobody reads any more
            }
        }
        ::close(progress[1]);
        progress_ = progress[0];
    }
    ~WriterProcess() { stop(); }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Waits for the child's next report: the number of a write it has finished, or -1 when it
    // has ended.
    int nextDone() {
        int n = 0;
        return ::read(progress_, &n, sizeof n) == sizeof n ? n : -1;
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(std::exchange(pid_, 0), nullptr, 0);
            ::close(progress_);
        }
    }

private:
    pid_t pid_ = 0;
    int progress_ = -1;
};

} // namespace korvane::test

#endif
