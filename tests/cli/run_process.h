/*
 * Starts a program with its standard streams redirected to files, waits for it to end, and returns
 * its exit status with the bytes it wrote. The fixture builds on that: before a test it makes a
 * folder named after the test, during it korvane() runs the binary at KORVANE_CLI_PATH, and
 * afterwards the folder goes. A test puts its own files there through temp(), apart from the
 * stream files, which the next run overwrites.
 */
#pragma once

// Running the korvane binary as a user runs it: arguments, standard input, environment, output
// and exit status, each test in a temporary folder of its own.

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korvane::test {

namespace fs = std::filesystem;

struct Outcome {
    // Stays -1 when the program could not be started or did not exit normally, for example when a
    // signal ended it; real exit statuses run from 0 to 255.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Runs `program` with files in `scratch` for its three streams, so that no pipe can fill up.
// `environment` changes the inherited environment: "NAME=value" sets a variable, "NAME" alone
// removes it.
inline Outcome runProcess(const std::string& program, const std::vector<std::string>& args,
                          std::string_view input, const fs::path& scratch,
                          const std::vector<std::string>& environment = {}) {
    const std::string in = (scratch / "stdin").string();
    const std::string out = (scratch / "stdout").string();
    const std::string err = (scratch / "stderr").string();
    writeFile(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened without O_CREAT, so the input file must have been written before the spawn, even for
    // empty input.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    // These pointers lead into argvStrings, which must not grow or go away before the spawn.
    std::vector<char*> argv;
    for (auto& arg : argvStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Without a '=' find gives npos and substr keeps the whole entry, so "TZ" and "TZ=UTC" both
    // have the name "TZ".
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> envStrings;
    // Changed names are first dropped, then the entries with a '=' are added: {"LANG=C", "TZ"}
    // replaces LANG and leaves TZ out.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name = nameOf(*entry);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& change) { return nameOf(change) == name; }))
            envStrings.emplace_back(*entry);
    }
    for (const auto& change : environment)
        if (change.find('=') != std::string::npos)
            envStrings.push_back(change);
    std::vector<char*> envp;
    for (auto& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    Outcome run;
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << program;
        return run;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

// A test with an empty temporary folder of its own, removed afterwards.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Names of parameterised tests contain '/', which would otherwise make nested folders.
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::path(::testing::TempDir()) / ("korvane_cli_" + name);
        // Clears what an interrupted earlier run may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / ".streams");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string temp(std::string_view name) const { return (dir_ / name).string(); }

    Outcome korvane(const std::vector<std::string>& args, std::string_view input = {},
                    const std::vector<std::string>& environment = {}) const {
        return runProcess(KORVANE_CLI_PATH, args, input, dir_ / ".streams", environment);
    }

private:
    fs::path dir_;
};

} // namespace korvane::test
