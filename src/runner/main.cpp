// The desktop program.

#include "runner/desktop_main.h"

int main(int argc, char* argv[]) {
    return korvane::runDesktop(argc, argv);
}
