#pragma once

// The entry points that the fuzzers drive with random bytes. Each is built twice: into a
// libFuzzer program of its own (scripts/fuzz, clang with sanitizers), and into the ordinary
// test suite, which feeds it every input kept under tests/fuzz/corpus/<target>/.
//
// An entry point returns normally for any input the program would cope with. A crash, a
// sanitizer report or an exception that escapes is a finding: the readers promise their own
// error types only, and what they accept must come back out in a form they accept again.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace korvane::fuzz {

// A broken promise that is not a crash: the message says which.
class Finding : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A chart file as `korvane chart check` and the tank editor read it: decoded, parsed and
// converted at the dips it lists.
int chartImport(const std::uint8_t* data, std::size_t size);
// A backup file as a restore reads it; one that reads is restored into a store whose own
// backup must read again with the same records.
int backupReader(const std::uint8_t* data, std::size_t size);
// A stored collection as the store reads it at start: the first byte picks the key, the rest is
// its text. What loads must export as a backup that reads again.
int storedValues(const std::uint8_t* data, std::size_t size);
// The standard input of `korvane calc --csv`, line by line through the calculator.
int calcCsv(const std::uint8_t* data, std::size_t size);

} // namespace korvane::fuzz

// The libFuzzer entry of a target's own program; nothing in the test suite, which links all
// targets together.
#ifdef KORVANE_LIBFUZZER
#define KORVANE_FUZZ_TARGET(entry)                                                                 \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {            \
        return korvane::fuzz::entry(data, size);                                                   \
    }
#else
#define KORVANE_FUZZ_TARGET(entry)
#endif
