#pragma once

// Tests that read what the program wrote with the build machine's own readers (poppler-utils'
// pdftotext, pdfinfo and pdffonts; python3 with openpyxl). A Windows build of the tests runs
// under Wine, which cannot start those Linux programs; there, scripts/test-windows compares the
// reports that korvane.exe writes with the Linux build's instead.

#include <gtest/gtest.h>

#ifdef _WIN32
#define KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS()                                               \
    GTEST_SKIP() << "reads its output with the build machine's pdftotext or openpyxl, which a "    \
                    "Windows run cannot start"
#else
#define KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS()                                               \
    do {                                                                                           \
    } while (false)
#endif
