// The Windows branches of the sources and the resource script cannot be built here; a cross
// compiler and resource compiler at least keep them valid. A missing tool is a failure, not a skip:
// the set-up script installs both.
#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace korvane {
namespace {

struct CommandResult {
    int status = -1;
    std::string output; // standard output and standard error together
};

CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    result.status = pclose(pipe);
    return result;
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

bool isTool(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The project's warnings, as errors, with the Qt headers as system headers (a response file).
std::string crossCompile() {
    return quoted(KORVANE_MINGW_CXX) + " -std=c++20 -fsyntax-only -DQT_STATIC " +
           KORVANE_WARNING_FLAGS + " -I" + quoted(KORVANE_SOURCE_DIR) + " @" +
           quoted(KORVANE_QT_INCLUDES_RSP);
}

std::string windres() {
    return quoted(KORVANE_MINGW_WINDRES) + " -I " + quoted(KORVANE_ICON_DIR) + " -I " +
           quoted(KORVANE_RUNNER_DIR) + " -i " + quoted(KORVANE_RESOURCE_SCRIPT);
}

class WindowsSource : public testing::TestWithParam<const char*> {};

TEST_P(WindowsSource, CompilesForWindows) {
    ASSERT_TRUE(isTool(KORVANE_MINGW_CXX)) << "x86_64-w64-mingw32-g++ is missing (scripts/setup "
                                              "installs g++-mingw-w64-x86-64)";
    const std::string file = std::string(KORVANE_SOURCE_DIR) + "/" + GetParam();
    const CommandResult result = run(crossCompile() + " " + quoted(file));
    EXPECT_EQ(result.status, 0) << result.output;
}

// Under src/. The data layer's file access is among them: the command line is to be built for
// Windows without Qt.
INSTANTIATE_TEST_SUITE_P(Runner, WindowsSource,
                         testing::Values("runner/windows_runner.cpp", "runner/title_bar_theme.cpp",
                                         "data/file_io.cpp"),
                         [](const testing::TestParamInfo<const char*>& test) {
                             const std::string path = test.param;
                             const std::string name = path.substr(path.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

// Without this the check could pass while the Windows branches were never seen.
TEST(WindowsCrossCompiler, TakesTheWindowsBranches) {
    ASSERT_TRUE(isTool(KORVANE_MINGW_CXX)) << "x86_64-w64-mingw32-g++ is missing";
    const CommandResult result = run("printf '#include <QtGlobal>\\n#if defined(_WIN32) && "
                                     "defined(Q_OS_WIN)\\n#error windows seen\\n#endif\\n' | " +
                                     crossCompile() + " -x c++ -");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("windows seen"), std::string::npos) << result.output;
}

TEST(WindowsResources, CompileWithIconManifestAndVersion) {
    ASSERT_TRUE(isTool(KORVANE_MINGW_WINDRES))
        << "x86_64-w64-mingw32-windres is missing (scripts/setup installs "
           "binutils-mingw-w64-x86-64)";
    const auto object = std::filesystem::temp_directory_path() /
                        ("korvane_pro_rc_" + std::to_string(::getpid()) + ".o");
    const CommandResult compiled = run(windres() + " -o " + quoted(object.string()));
    std::error_code error;
    const auto size = std::filesystem::file_size(object, error);
    std::filesystem::remove(object, error);
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    EXPECT_GT(size, 0u);

    // Read back as the compiler understood it: the resource types and numbers, and the version
    // block, independent of how the script spells them.
    const CommandResult listing = run(windres() + " -O rc");
    ASSERT_EQ(listing.status, 0) << listing.output;
    for (const char* expected : {
             "101 14 /* RT_GROUP_ICON */",
             "1 24 /* RT_MANIFEST */",
             "FILEVERSION 0, 5, 0, 6",
             "PRODUCTVERSION 0, 5, 0, 6",
             "FILETYPE 0x1",
             "VALUE \"CompanyName\", \"Tolvey Labs\"",
             "VALUE \"FileDescription\", \"Korvane Pro\"",
             "VALUE \"ProductName\", \"Korvane Pro\"",
             "VALUE \"InternalName\", \"korvane_pro\"",
             "VALUE \"OriginalFilename\", \"korvane_pro.exe\"",
             "VALUE \"FileVersion\", \"0.5.0+6\"",
             "VALUE \"ProductVersion\", \"0.5.0+6\"",
         }) {
        EXPECT_NE(listing.output.find(expected), std::string::npos) << expected;
    }
}

} // namespace
} // namespace korvane
