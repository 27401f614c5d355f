/*
 * Asks the Linux kernel to map in a large buffer's pages before it is filled; a buffer below 1 MiB
 * and other systems get no call.
 */
#include "data/memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace korvane {

void prefaultForWriting(void* data, std::size_t bytes) {
#ifdef __linux__
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it, which is harmless
#endif
    constexpr std::size_t kWorthIt = std::size_t{1} << 20;
    if (bytes < kWorthIt)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only pages wholly inside the buffer count: with 4096-byte pages, a buffer from 5000 gets
    // start 8192.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace korvane
