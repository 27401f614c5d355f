// Every input kept for the fuzzers (the seeds, and each input that once found a fault) through
// the same entry points, built the ordinary way: a fault that was mended stays mended, and the
// entry points keep working without clang.

#include "fuzz_targets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace korvane::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name; // the folder under tests/fuzz/corpus
    int (*entry)(const std::uint8_t*, std::size_t);
};

void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

class CorpusReplay : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EveryKeptInputPasses) {
    const fs::path folder = fs::path(KORVANE_CORPUS_DIR) / GetParam().name;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no inputs in " << folder;

    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        try {
            GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        } catch (const std::exception& error) {
            ADD_FAILURE() << "escaped: " << error.what();
        }
    }
}

const Target kTargets[] = {
    {"chart_import", chartImport},
    {"backup_reader", backupReader},
    {"stored_values", storedValues},
#ifndef _WIN32
    // Windows builds leave it out: it hands its input over as a Linux in-memory file.
    {"calc_csv", calcCsv},
#endif
};

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace korvane::fuzz
