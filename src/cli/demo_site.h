#pragma once

// The made-up site of `korvane demo`: one plant with its tanks, years of daily dip rounds,
// receipts and transfers, written as the backup document that the program restores. Also the
// data of the benchmarks and report tests, so it is a library function rather than part of the
// command.

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane::cli {

struct DemoOptions {
    int tanks = 6;
    int years = 1;  // of 365 days each, ending on kDemoLastDay
    int perDay = 1; // dip rounds a day
    std::uint64_t seed = 1;
};

inline constexpr int kDemoMaxTanks = 100;
inline constexpr int kDemoMaxYears = 30;
inline constexpr int kDemoMaxPerDay = 4;

// Every demo site's data ends on this day, and the document was "created" that evening, so that
// the same options give the same file whenever and wherever they are run.
inline constexpr int kDemoLastYear = 2026;
inline constexpr int kDemoLastMonth = 11;
inline constexpr int kDemoLastDay = 30;

struct DemoSite {
    std::string backup; // the backup document, as AppStore::exportBackup writes one
    std::size_t tanks = 0;
    std::size_t readings = 0;
    std::size_t receipts = 0; // receipts and transfers
};

// The same options give the same bytes, in any time zone. Options outside their ranges above are
// clamped into them.
//
// Ids come from newId: while the site is made, the process's Clock and newId's random source
// are replaced, and afterwards both are reset to their defaults. So no other thread may make ids
// or read the clock meanwhile, and a clock that a caller had set is not kept.
DemoSite makeDemoSite(const DemoOptions& options);

inline std::string makeDemoBackup(const DemoOptions& options) {
    return makeDemoSite(options).backup;
}

} // namespace korvane::cli
