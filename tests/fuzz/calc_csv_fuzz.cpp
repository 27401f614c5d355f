#include "cli/command_line.h"
#include "cli/commands.h"
#include "engine/quantity.h"
#include "fuzz_targets.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace korvane::fuzz {
namespace {

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

// Puts `to` in the place of a standard stream's descriptor and gives it back at the end.
class Redirect {
public:
    Redirect(int fd, int to) : fd_(fd), saved_(::dup(fd)) {
        check(saved_ >= 0 && ::dup2(to, fd) >= 0, "could not redirect a standard stream");
    }
    ~Redirect() {
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    int fd_;
    int saved_;
};

} // namespace

// The command reads standard input to its end, so the input is put there as a file in memory;
// its results go to /dev/null. Standard error stays, so that a sanitizer's report is seen (the
// fuzz script has libFuzzer close it for the command's line messages).
int calcCsv(const std::uint8_t* data, std::size_t size) {
    static const int input = ::memfd_create("korvane-calc-input", MFD_CLOEXEC);
    static const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    check(input >= 0 && discard >= 0, "could not make the input file");
    check(::ftruncate(input, 0) == 0 &&
              ::pwrite(input, data, size, 0) == static_cast<ssize_t>(size) &&
              ::lseek(input, 0, SEEK_SET) == 0,
          "could not write the input file");

    std::fflush(stdout);
    {
        const Redirect in(STDIN_FILENO, input);
        const Redirect out(STDOUT_FILENO, discard);
        std::clearerr(stdin);
        try {
            cli::runCalcCsv(kDefaultWcfOffset);
        } catch (const cli::IoError&) { // UTF-16 that is not
        }
        std::fflush(stdout);
    }
    std::clearerr(stdin);
    std::clearerr(stdout);
    return 0;
}

} // namespace korvane::fuzz

KORVANE_FUZZ_TARGET(calcCsv)
