// `korvane stock` through the real binary: a small site's stock on a day, from a backup and from a
// data folder that must stay as it was.

#include "data/storage.h"
#include "data/store.h"
#include "run_process.h"
#include "support/records.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

using test::Outcome;
using test::readFile;
namespace fs = std::filesystem;

class StockCommand : public test::CliTest {
protected:
    // Four tanks on 5 March 2026: one dipped twice that day, one carried from the 3rd (its name
    // needs quoting in CSV), one whose density is outside the tables (no mass, so not in the
    // totals) and one first dipped the day after. Returns the backup's path.
    std::string site() const {
        auto store = AppStore::open(std::make_unique<MemoryBackend>());
        Plant plant = records::plant("p1", "Acme Power");
        plant.site = "North yard";
        store->savePlant(plant);
        const auto chart = records::straightChart(10, 100, 5000);
        const std::vector<std::string> names = {"Tank 1", "Day, \"B\"", "Tank 3", "Tank 4"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            Tank tank = records::tank("t" + std::to_string(i + 1), "p1", names[i], chart);
            tank.sortOrder = static_cast<int>(i);
            store->saveTank(tank);
        }
        const auto add = [&](std::string id, std::string tankId, int day, int hour, int minute,
                             std::int64_t dip, double vol, double dens = 850) {
            Reading reading =
                records::reading(std::move(id), std::move(tankId),
                                 DateTime::local(2026, 3, day, hour, minute), vol, dens);
            reading.dip = dip;
            store->addReading(reading);
        };
        add("r1", "t1", 4, 7, 5, 200, 10000);
        add("r2", "t1", 5, 8, 0, 240, 12000);
        add("r3", "t1", 5, 6, 30, 230, 11500); // earlier on the day: not the one in force
        add("r0", "t2", 3, 0, 30, 1200, 6000); // six hours before: 0.848 MT less
        add("r4", "t2", 3, 6, 30, 1100, 5000);
        add("r5", "t3", 5, 9, 15, 30, 1500, 1200);
        add("r6", "t4", 6, 7, 0, 1000, 50000);
        const std::string path = temp("site.kvbak");
        test::writeFile(path, store->exportBackup());
        return path;
    }
};

// At 15 °C and 850 kg/m³ the VCF is 1 and the WCF 0.8489: 12,000 L are 10.187 MT, 5,000 L are
// 4.245 MT (4.2445 rounded half up). Tank 1 only rose: a rate of 0 and no days left. "Day, B"
// fell from 5.093 to 4.245 MT in six hours: 0.848 × 4 = 3.392 MT a day, and its 4.245 MT lasted
// 1.25 days from the 3rd: none are left on the 5th. The site counts Tank 1 and "Day, B" (the
// others have no mass) and burns 0 + 3.392 MT a day; brought forward to the 5th it holds
// 10.187 + 0 MT, which last 3.003 days.
constexpr std::string_view kFifthOfMarch =
    "Acme Power  \u00B7  North yard \u2014 stock on 05-Mar-26\n"
    "Tank                    Dip mm  Time                      Volume L  d15 kg/m\u00B3     VCF"
    "   Net L     WCF  Mass MT  Usable MT  MT/day  Days left\n"
    "Tank 1                     240  08:00                       12,000      850.0  1.0000"
    "  12,000  0.8489   10.187     10.187   0.000          \u2014\n"
    "Day, \"B\"                 1,100  03-Mar-26 06:30  carried     5,000      850.0  1.0000"
    "   5,000  0.8489    4.245      4.245   3.392          0\n"
    "Tank 3                      30  09:15                        1,500          \u2014       "
    "\u2014"
    "       \u2014       \u2014        \u2014          \u2014       \u2014          \u2014\n"
    "Tank 4                       \u2014  \u2014                                \u2014          "
    "\u2014"
    "       \u2014       \u2014       \u2014        \u2014          \u2014       \u2014          "
    "\u2014\n"
    "Site total  \u00B7  2 tanks                                      17,000                     "
    "17,000           14.432     14.432   3.392          3\n";

constexpr std::string_view kFifthOfMarchCsv =
    "tank,dip_mm,time,carried,volume_l,density15_kg_m3,vcf,net_volume_l,wcf,mass_mt,usable_mt,"
    "mt_per_day,days_left\n"
    "Tank 1,240,2026-03-05T08:00,no,12000,850.0,1.0000,12000,0.8489,10.187,10.187,0.000,\n"
    "\"Day, \"\"B\"\"\",1100,2026-03-03T06:30,yes,5000,850.0,1.0000,5000,0.8489,4.245,4.245,"
    "3.392,0\n"
    "Tank 3,30,2026-03-05T09:15,no,1500,,,,,,,,\n"
    "Tank 4,,,,,,,,,,,,\n"
    "Site total,,,,17000,,,17000,,14.432,14.432,3.392,3\n";

TEST_F(StockCommand, ShowsEachTankOnTheDayAndTheTotals) {
    const std::string backup = site();
    struct Case {
        std::vector<std::string> args;
        std::string_view out;
    };
    const std::vector<Case> cases = {
        {{"--date", "2026-03-05"}, kFifthOfMarch},
        {{"--date=2026-03-05", "--csv"}, kFifthOfMarchCsv},
        // Before any reading: every figure unknown, nothing carried, totals of nothing.
        {{"--date", "2026-03-02"},
         "Acme Power  \u00B7  North yard \u2014 stock on 02-Mar-26\n"
         "Tank                    Dip mm  Time  Volume L  d15 kg/m\u00B3  VCF  Net L  WCF  Mass MT"
         "  Usable MT  MT/day  Days left\n"
         "Tank 1                       \u2014  \u2014            \u2014          \u2014    \u2014"
         "      \u2014    \u2014        \u2014          \u2014       \u2014          \u2014\n"
         "Day, \"B\"                     \u2014  \u2014            \u2014          \u2014    \u2014"
         "      \u2014    \u2014        \u2014          \u2014       \u2014          \u2014\n"
         "Tank 3                       \u2014  \u2014            \u2014          \u2014    \u2014"
         "      \u2014    \u2014        \u2014          \u2014       \u2014          \u2014\n"
         "Tank 4                       \u2014  \u2014            \u2014          \u2014    \u2014"
         "      \u2014    \u2014        \u2014          \u2014       \u2014          \u2014\n"
         "Site total  \u00B7  0 tanks                       0                      0         "
         "0.000      0.000\n"},
    };
    for (const auto& [args, expected] : cases) {
        std::vector<std::string> all{"stock", "--backup", backup};
        all.insert(all.end(), args.begin(), args.end());
        const Outcome run = korvane(all);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, expected) << ::testing::PrintToString(args);
    }
}

// A tank that fell 12,000 → 10,000 L (10.187 → 8.489 MT) in a day, then dipped with a density
// outside the tables: on that day its rate of 1.698 MT a day stands, but no usable mass is known
// anywhere on the site, so the site has no rate and no days left (not 0 days).
TEST_F(StockCommand, NoSiteDaysLeftWhenNoUsableMassIsKnown) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    store->savePlant(records::plant("p1"));
    store->saveTank(records::tank("t1", "p1", "Tank 1", records::straightChart(10, 100, 5000)));
    const double volumes[] = {12000, 10000, 10000};
    for (int day = 1; day <= 3; ++day) {
        Reading reading =
            records::reading("r" + std::to_string(day), "t1", DateTime::local(2026, 3, day, 8),
                             volumes[day - 1], day == 3 ? 1200 : 850);
        reading.dip = 200;
        store->addReading(reading);
    }
    const std::string backup = temp("unknown.kvbak");
    test::writeFile(backup, store->exportBackup());

    const Outcome run = korvane({"stock", "--backup", backup, "--date", "2026-03-03", "--csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "tank,dip_mm,time,carried,volume_l,density15_kg_m3,vcf,net_volume_l,wcf,"
                       "mass_mt,usable_mt,mt_per_day,days_left\n"
                       "Tank 1,200,2026-03-03T08:00,no,10000,,,,,,,1.698,\n"
                       "Site total,,,,0,,,0,,0.000,0.000,,\n");
}

// Bytes that no terminal should be given (escape sequences that retitle or clear it, BEL, NUL,
// the C1 control CSI) in a backup's names.
constexpr std::string_view kHostile("\x1B]0;owned\x07\x1B[2J\0\xC2\x9B", 17);
constexpr std::string_view kHostileQuoted = "\\x1b]0;owned\\x07\\x1b[2J\\x00\\xc2\\x9b";

// Only line feeds among the control characters, and no C1 control either.
bool printsSafely(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F ||
            (c == 0xC2 && i + 1 < out.size() &&
             (static_cast<unsigned char>(out[i + 1]) & 0xE0) == 0x80))
            return false;
    }
    return true;
}

// Two tanks of 1.5e308 L (as a damaged or hostile backup may hold) sum past the largest double:
// the totals' volumes are unknown, as dashes and as empty CSV fields, never "Infinity". The names
// reach the terminal with their control characters quoted, in the stock and in the backup's info.
TEST_F(StockCommand, QuotesControlCharactersAndLeavesOverflowedSumsUnknown) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    Plant plant = records::plant("p1", "Acme" + std::string(kHostile));
    plant.site = std::string(kHostile) + "yard";
    store->savePlant(plant);
    for (const std::string id : {"t1", "t2"}) {
        store->saveTank(records::tank(id, "p1", id + std::string(kHostile)));
        Reading reading = records::reading("r" + id, id, DateTime::local(2026, 3, 5, 8), 1.5e308);
        reading.dip = 100;
        store->addReading(reading);
    }
    const std::string backup = temp("hostile.kvbak");
    test::writeFile(backup, store->exportBackup());
    const std::string quoted(kHostileQuoted);

    const Outcome table = korvane({"stock", "--backup", backup, "--date", "2026-03-05"});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_TRUE(printsSafely(table.out)) << table.out;
    EXPECT_TRUE(table.out.starts_with("Acme" + quoted + "  \u00B7  " + quoted + "yard \u2014"))
        << table.out;
    EXPECT_NE(table.out.find("\nt2" + quoted + "  "), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find("nfinity"), std::string::npos) << table.out;

    const Outcome csv = korvane({"stock", "--backup", backup, "--date", "2026-03-05", "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_TRUE(printsSafely(csv.out)) << csv.out;
    EXPECT_NE(csv.out.find("\nt1" + quoted + ",100,"), std::string::npos) << csv.out;
    const std::string total = csv.out.substr(csv.out.find("Site total,"));
    // tank, dip, time, carried, then the volume and the net volume: unknown.
    EXPECT_TRUE(total.starts_with("Site total,,,,,,,,")) << total;
    EXPECT_EQ(csv.out.find("nfinity"), std::string::npos) << csv.out;

    const Outcome info = korvane({"backup", "info", backup});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(printsSafely(info.out)) << info.out;
    EXPECT_NE(info.out.find("\nCompany   Acme" + quoted + "\nSite      " + quoted + "yard\n"),
              std::string::npos)
        << info.out;
}

TEST_F(StockCommand, BadArgumentsGiveOneLineAndStatusTwo) {
    const std::string backup = site();
    const std::map<std::vector<std::string>, std::string> cases = {
        {{"--backup", backup, "--date", "2026-02-30"},
         "--date \"2026-02-30\" is not a day of the calendar"},
        {{"--backup", backup, "--date", "5.3.2026"},
         "--date \"5.3.2026\" is not a date of the form YYYY-MM-DD"},
        {{"--date", "2026-03-05"}, "give one of --backup FILE and --data-dir DIR"},
        {{"--backup", backup, "--data-dir", temp("data")},
         "give one of --backup FILE and --data-dir DIR"},
        {{"--backup", backup, "today"}, "unexpected argument \"today\""},
    };
    for (const auto& [args, message] : cases) {
        std::vector<std::string> all{"stock"};
        all.insert(all.end(), args.begin(), args.end());
        const Outcome run = korvane(all);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "korvane stock: " + message + " (see 'korvane stock --help')\n");
    }
    EXPECT_FALSE(fs::exists(temp("data")));
}

// Every entry of a folder with its bytes and time of change, and the folder's own time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> state(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> entries{
        {".", {"", fs::last_write_time(folder)}}};
    for (const auto& entry : fs::directory_iterator(folder))
        entries[entry.path().filename().string()] = {readFile(entry.path()),
                                                     fs::last_write_time(entry.path())};
    return entries;
}

TEST_F(StockCommand, ReadsADataFolderWithoutChangingItEvenWhileItIsHeld) {
    const std::string folder = temp("data");
    ASSERT_EQ(korvane({"data", "import", site(), "--data-dir", folder}).status, 0);
    // Times of change are coarse on some file systems; a change must show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = state(folder);

    const Outcome run = korvane({"stock", "--data-dir", folder, "--date", "2026-03-05"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kFifthOfMarch);
    EXPECT_TRUE(state(folder) == before);

    {
        const auto holder = PrefsBackend::open(folder);
        const Outcome held = korvane({"stock", "--data-dir", folder, "--date", "2026-03-05"});
        EXPECT_EQ(held.status, 0) << held.err;
        EXPECT_EQ(held.out, kFifthOfMarch);
    }

    const Outcome empty = korvane({"stock", "--data-dir", temp("none")});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err,
              "korvane stock: there is no Korvane Pro data in \"" + temp("none") + "\"\n");
    EXPECT_FALSE(fs::exists(temp("none")));
}

} // namespace
} // namespace korvane
