// korvane's data commands through the real binary: demo, backup info, data import and export.

#include "data/backup.h"
#include "data/evaluation.h"
#include "data/json.h"
#include "data/storage.h"
#include "data/store.h"
#include "engine/rounding.h"
#include "run_process.h"
#include "support/writer_process.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

using test::Outcome;
using test::readFile;
using test::writeFile;
namespace fs = std::filesystem;

// Runs the binary and then looks at what it left behind through the program's own library, so the
// tests can check the files' content as well as the messages.
class DataCommands : public test::CliTest {
protected:
    // A small demo site, written to `name`; the run must succeed.
    std::string demo(std::string_view name, std::vector<std::string> options = {}) const {
        // The options follow the fixed arguments, so a test adds just what it wants to differ. A
        // failed run is recorded but does not stop the test, and the path is returned either way.
        const std::string path = temp(name);
        std::vector<std::string> args{"demo", "--out", path};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome run = korvane(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return path;
    }
};

// Counts line feeds, so an unfinished last line is not counted and 1 means a single, ended line.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The document with the time of its export left out: the first "created" is the document's own,
// since "data" comes after it.
std::string withoutCreated(std::string text) {
    // Removes what stands between the quotes and keeps the key, so "created":"2026-11-30" becomes
    // "created":"". Later "created" values, those of the records, stay and are still compared.
    // Text without the key is returned as it is.
    const std::string key = "\"created\":\"";
    const auto start = text.find(key);
    if (start != std::string::npos)
        text.erase(start + key.size(), text.find('"', start + key.size()) - start - key.size());
    return text;
}

// Empty when the texts are equal, otherwise where they part, with a little of each: the texts
// are far too long to print whole.
std::string difference(const std::string& a, const std::string& b) {
    if (a == b)
        return {};
    // The search is bounded by the shorter text, because this form of std::mismatch does not check
    // the end of the second range. If one text is the start of the other, the position found is
    // the shorter length.
    const auto at = static_cast<std::size_t>(
        std::mismatch(a.begin(),
                      a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                      b.begin())
            .first -
        a.begin());
    // Starts 40 bytes before the difference, or at the start when there are fewer: position 100
    // shows from byte 60, position 10 from byte 0.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ": ..." + a.substr(from, 80) + " versus ..." +
           b.substr(from, 80);
}

// The record as the program would save it, so two records can be compared as text and a failure
// shows the field that differs. Works for a type that has toJson(JsonWriter&).
template <class Record>
std::string json(const Record& record) {
    JsonWriter out;
    record.toJson(out);
    return out.take();
}

// ---- demo ----

TEST_F(DataCommands, DemoGivesTheSameBytesForTheSameSeedInAnyTimeZone) {
    const std::vector<std::string> options{"--tanks", "2", "--per-day", "2", "--seed", "7"};
    const std::string first = demo("first.kvbak", options);
    // Called directly because demo() takes no environment. This zone is five and a half hours from
    // UTC, so a time that depended on the machine's zone would change the bytes.
    const Outcome again = korvane(
        {"demo", "--out", temp("again.kvbak"), "--tanks", "2", "--per-day", "2", "--seed", "7"}, {},
        {"TZ=Asia/Kolkata"});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::string bytes = readFile(first);
    EXPECT_EQ(difference(readFile(temp("again.kvbak")), bytes), "");

    std::vector<std::string> otherSeed = options;
    // The seed is the last option, so replacing the last element changes it alone.
    otherSeed.back() = "8";
    // Without this check, a program that ignored the seed would pass the comparison above.
    EXPECT_NE(difference(readFile(demo("other.kvbak", otherSeed)), bytes), "");
}

TEST_F(DataCommands, DemoSiteIsOneConsistentSiteThatTheProgramCanUse) {
    // These must match the arguments below. The exact totals further down are worked out from
    // them.
    constexpr std::size_t kTanks = 5, kPerDay = 2, kDays = 365;
    const std::string path = demo("site.kvbak", {"--tanks", "5", "--per-day", "2"});
    // Parsing with the library shows that the program itself accepts the file.
    const BackupInfo info = BackupInfo::parse(readFile(path));

    ASSERT_EQ(info.plants.size(), 1u);
    EXPECT_TRUE(info.settings.setupDone);
    EXPECT_EQ(info.settings.activePlantId, info.plants[0].id);
    EXPECT_FALSE(info.company().empty());
    EXPECT_FALSE(info.site().empty());
    ASSERT_EQ(info.tanks.size(), kTanks);

    // The site covers one year, with the end left out: a measurement may fall on the first
    // instant, and no record may be saved at the last one.
    const DateTime firstDay = DateTime::local(2025, 12, 1);
    const DateTime end = DateTime::local(2026, 12, 1);
    // One set for the ids of the plant, the tanks, the readings and the receipts, so an id shared
    // between two kinds of record is caught too. Inserting an id that is already there returns
    // false in "second".
    std::set<std::string> ids{info.plants[0].id};
    std::size_t fractionTables = 0, roundReadings = 0, corrected = 0;
    for (const Tank& tank : info.tanks) {
        SCOPED_TRACE(tank.name);
        EXPECT_TRUE(ids.insert(tank.id).second);
        EXPECT_EQ(tank.plantId, info.plants[0].id);
        // The chart is dereferenced on the next line, so a tank without one has to end the test
        // here.
        ASSERT_TRUE(tank.chart);
        const ChartData& chart = *tank.chart;
        const auto issues =
            TankChart::validate(chart.points, chart.fraction, chart.fractionThresholdMm, {});
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(issues.empty()) << issues.front().text();
        EXPECT_EQ(chart.typicalStep(), 10);
        EXPECT_GE(chart.maxVolume(), 50'000);
        EXPECT_LE(chart.maxVolume(), 2'000'000);
        // With rows 10 mm apart, nine entries cover the 1 to 9 mm between two rows.
        fractionTables += chart.fraction.size() == 9 && chart.fractionThresholdMm ? 1 : 0;
        ASSERT_TRUE(tank.capacityMt);
        EXPECT_GT(tank.deadStockMt, 0);
        // The dead stock must be above zero and below a tenth of the capacity.
        EXPECT_LT(tank.deadStockMt, *tank.capacityMt / 10);

        const TankChart tankChart = *tank.tankChart();
        // at() throws for a tank that has no entry, which fails the test and does not pass over
        // the tank.
        const auto& readings = info.readings.at(tank.id);
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const Reading& r = readings[i];
            EXPECT_TRUE(ids.insert(r.id).second);
            EXPECT_EQ(r.tankId, tank.id);
            // Exact equality is meant: the saved volume must be the very number that the chart
            // gives for the saved dip.
            EXPECT_EQ(r.vol, tankChart.volumeAt(static_cast<double>(r.dip)).volume) << r.id;
            // Rounding to one decimal changes nothing, so the density has no more than one.
            EXPECT_EQ(r.dens, roundHalfUp(r.dens, 1)) << r.id;
            EXPECT_EQ(r.wcfOff, 0.0011);
            // The calculator takes every reading: density and temperature in its ranges.
            EXPECT_TRUE(ReadingResult::of(r, tank).quantity) << r.id;
            // Together these place the reading inside the year and its measurement before the
            // moment it was saved.
            EXPECT_GE(r.at, firstDay);
            EXPECT_LT(r.createdAt, end);
            EXPECT_LT(r.at, r.createdAt);
            // The store appends readings as they are saved.
            if (i > 0) {
                // Strictly rising, so no two readings of a tank were saved at the same moment. The
                // first has no predecessor and is skipped.
                EXPECT_LT(readings[i - 1].createdAt, r.createdAt) << r.id;
            }
            // A reading without a tag belongs to a regular round. The readings around receipts
            // carry a tag and are counted through the receipts below.
            if (r.tag.empty())
                ++roundReadings;
            if (r.editedAt) {
                ++corrected;
                EXPECT_GT(*r.editedAt, r.createdAt);
                // A correction must come later than the saving and must state a reason.
                EXPECT_FALSE(r.editReason.empty());
                // What the correction replaced is kept with it, as the store keeps it.
                ASSERT_EQ(r.versions.size(), 1u) << r.id;
                // With one correction there is one older version. Its time and reason are those of
                // the correction that replaced it.
                const ReadingVersion& was = r.versions.all()[0];
                EXPECT_EQ(was.replacedAt, *r.editedAt);
                EXPECT_EQ(was.reason, r.editReason);
                // The version that was replaced had not been corrected itself.
                EXPECT_FALSE(was.reading.editedAt);
                // The old volume must fit the old dip. Keeping the new volume with the old dip
                // would go unnoticed without this.
                EXPECT_EQ(was.reading.vol,
                          tankChart.volumeAt(static_cast<double>(was.reading.dip)).volume);
                // The correction's own fields are copied into the old reading first. They differ
                // in any case, so without this step the comparison would hold even if no measured
                // value had changed.
                Reading before = was.reading;
                before.editedAt = r.editedAt;
                before.editReason = r.editReason;
                before.versions = r.versions;
                EXPECT_NE(before, r) << r.id; // something was changed
            } else {
                // A reading that was not corrected must carry no history.
                EXPECT_TRUE(r.versions.empty()) << r.id;
            }
        }
    }
    EXPECT_GE(fractionTables, 1u);
    EXPECT_GE(corrected, 1u);
    // 5 tanks × 365 days × 2 rounds = 3650, so no round was left out or doubled.
    EXPECT_EQ(roundReadings, kTanks * kDays * kPerDay);
    // A receipt accounts for two more readings, one before and one after it. The sum also shows
    // that no tagged reading exists outside a receipt's pair.
    EXPECT_EQ(info.readingCount(), roundReadings + 2 * info.receipts.size());

    // The light-oil tank (the fifth) is unheated: warmer in summer than in winter.
    const auto monthMean = [&](int month) {
        // The mean temperature of one month over all days, from round readings alone. With no
        // reading in that month the result is 0 / 0, which is not a number, and the comparison
        // below fails as it should.
        double sum = 0;
        int count = 0;
        for (const Reading& r : info.readings.at(info.tanks[4].id)) {
            if (r.at.localFields().month == month && r.tag.empty()) {
                sum += r.temp;
                ++count;
            }
        }
        return sum / count;
    };
    // July must be more than 8 degrees warmer than January, a margin that rules out a site with
    // the same temperature all year.
    EXPECT_GT(monthMean(7), monthMean(1) + 8);

    // The last form number seen for each kind, as the two kinds are numbered apart.
    std::map<ReceiptKind, std::string> lastFormNo;
    std::set<std::string> receiptTanks;
    for (const Receipt& receipt : info.receipts) {
        SCOPED_TRACE(receipt.id);
        EXPECT_TRUE(ids.insert(receipt.id).second);
        // Looks for the receipt's tank by id and stays null when there is none. The ids were found
        // to be unique above, so at most one tank can match.
        const Tank* tank = nullptr;
        for (const Tank& t : info.tanks)
            tank = t.id == receipt.tankId ? &t : tank;
        ASSERT_NE(tank, nullptr);
        receiptTanks.insert(tank->id);
        const auto& readings = info.readings.at(tank->id);
        // Returns null for an unknown id. The pointer leads into the parsed backup, which this
        // test does not change, so it stays valid.
        const auto find = [&](const std::string& id) {
            const auto it = std::find_if(readings.begin(), readings.end(),
                                         [&](const Reading& r) { return r.id == id; });
            return it == readings.end() ? nullptr : &*it;
        };
        const Reading* before = find(receipt.before);
        const Reading* after = find(receipt.after);
        // Both readings are dereferenced from here on, so a receipt that names an unknown one ends
        // the test.
        ASSERT_TRUE(before && after);
        EXPECT_EQ(before->tag, kTagReceiptBefore);
        EXPECT_EQ(after->tag, kTagReceiptAfter);
        // The reading before the receipt must also be the earlier one in time, whatever the tags
        // say.
        EXPECT_LT(before->at, after->at);
        EXPECT_FALSE(receipt.supplier.empty());
        EXPECT_FALSE(receipt.carrier.empty());
        EXPECT_FALSE(receipt.reference.empty());

        const ReceiptResult result = ReceiptResult::of(receipt, *tank, *before, *after);
        EXPECT_FALSE(result.directionMismatch());
        // A receipt must carry the supplier's quantity. A transfer may go without it, so the
        // comparison below runs just where there is one.
        if (receipt.kind == ReceiptKind::receipt) {
            EXPECT_TRUE(receipt.supplierMt);
        }
        if (receipt.supplierMt) {
            const double measured = result.quantityMt().value();
            // The supplier's figure may differ from the measured one by 0.3 %, plus half a unit in
            // the third decimal for rounding: for 20 t that is 0.0605 t.
            EXPECT_NEAR(*receipt.supplierMt, measured, measured * 0.003 + 0.0005);
        }
        // Each kind numbers its forms in the order the receipts were saved.
        if (const auto last = lastFormNo.find(receipt.kind); last != lastFormNo.end()) {
            // The first form of a kind has nothing to follow and may carry any number. After it
            // there must be no gap and no repeat.
            EXPECT_EQ(receipt.formNo, nextFormNo(last->second));
        }
        lastFormNo[receipt.kind] = receipt.formNo;
    }
    // The map gains an entry when a kind is first seen, so a size of 2 shows that both occur.
    EXPECT_EQ(lastFormNo.size(), 2u) << "receipts and transfers";
    EXPECT_EQ(receiptTanks.size(), kTanks) << "every tank is refilled within a year";
}

TEST_F(DataCommands, DemoRoundsTakePlaceAtTheirHours) {
    // One tank, so the first entry of the readings map below holds all readings of the site.
    const BackupInfo info =
        BackupInfo::parse(readFile(demo("rounds.kvbak", {"--tanks", "1", "--per-day", "3"})));
    std::map<int, int> byHour;
    for (const Reading& r : info.readings.begin()->second)
        if (r.tag.empty())
            ++byHour[r.at.localFields().hour];
    // Rounds from 06:00, 11:20 and 16:40, each starting within the hour or so after.
    int morning = 0, midday = 0, afternoon = 0;
    // The hours allowed here leave gaps between the three rounds, so the limits 10 and 15 below
    // put each count with its round without doubt.
    for (const auto& [hour, count] : byHour) {
        EXPECT_TRUE((hour >= 6 && hour <= 7) || (hour >= 11 && hour <= 12) ||
                    (hour >= 16 && hour <= 17))
            << hour;
        (hour < 10 ? morning : hour < 15 ? midday : afternoon) += count;
    }
    // One round of each kind on each of the 365 days. A day with two morning rounds and none at
    // midday would upset two of the counts.
    EXPECT_EQ(morning, 365);
    EXPECT_EQ(midday, 365);
    EXPECT_EQ(afternoon, 365);
}

// ---- backup info ----

TEST_F(DataCommands, BackupInfoSummarisesABackup) {
    const std::string path = demo("site.kvbak", {"--tanks", "2"});
    // The expected names and counts are read from the same file, because they depend on the random
    // choices of the demo.
    const BackupInfo info = BackupInfo::parse(readFile(path));
    const Outcome run = korvane({"backup", "info", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Puts a comma before the last three digits from 1000 on: 1460 becomes "1,460" and 730 stays.
    // One comma is enough below a million.
    const auto grouped = [](std::size_t n) {
        std::string digits = std::to_string(n);
        return n >= 1000 ? digits.insert(digits.size() - 3, ",") : digits;
    };
    // The demo's own creation time is a fixed moment in its year and not the clock's, so it can be
    // written out here.
    EXPECT_EQ(run.out, "Created   2026-11-30 21:45\n"
                       "Company   " +
                           info.company() +
                           "\n"
                           "Site      " +
                           info.site() +
                           "\n"
                           "Tanks     2\n"
                           "Readings  " +
                           grouped(info.readingCount()) +
                           "\n"
                           "Receipts  " +
                           grouped(info.receipts.size()) + "\n");

    // Nothing but the format: every absent part shows as a dash or zero.
    writeFile(temp("bare.kvbak"), R"({"format":"korvane-backup","version":1,"data":{}})");
    const Outcome bare = korvane({"backup", "info", temp("bare.kvbak")});
    // A backup with no content is still a valid backup.
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out, "Created   \u2014\n"
                        "Company   \u2014\n"
                        "Site      \u2014\n"
                        "Tanks     0\n"
                        "Readings  0\n"
                        "Receipts  0\n");
}

TEST_F(DataCommands, BackupInfoRejectsWhatTheProgramCannotRestore) {
    // Three messages for three situations: the file is something else, it is from a newer program,
    // or it is a backup that cannot be read.
    const std::string notBackup = "This is not a Korvane Pro backup file.";
    const std::string newer =
        "This backup was made by a newer version of Korvane Pro. Update the app, then restore it.";
    const std::string damaged =
        "The backup file is damaged or incomplete, so it cannot be restored.";
    // The format name is compared exactly, so a difference in capitals makes the file no backup.
    // The last two have the right format and version but wrong content: data that is a list, and a
    // tank with nothing but a name.
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"", notBackup},
        {"PK\x03\x04 a spreadsheet", notBackup},
        {"[1,2]", notBackup},
        {R"({"format":"Korvane-Backup","version":1,"data":{}})", notBackup},
        {R"({"format":"korvane-backup","version":2,"data":{}})", newer},
        {R"({"format":"korvane-backup","version":1,"data":[]})", damaged},
        {R"({"format":"korvane-backup","version":1,"data":{"tanks":[{"name":"T1"}]}})", damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(temp("case.kvbak"), c.text);
        const Outcome run = korvane({"backup", "info", temp("case.kvbak")});
        // The file could be read and its content was refused, hence status 1. Unreadable files and
        // bad arguments give 2.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "korvane backup: " + c.message + "\n");
    }
}

TEST_F(DataCommands, BadArgumentsAndUnreadableFilesGiveOneLineAndStatusTwo) {
    // The version is a string here and not a number. This file gives status 2, unlike the contents
    // refused with status 1 in the test before.
    writeFile(temp("version.kvbak"), R"({"format":"korvane-backup","version":"1","data":{}})");
    // This file is not created beforehand and no command may create it, which the listing at the
    // end checks.
    const std::string out = temp("out.kvbak");
    // The numbers sit just outside what is accepted: 0 and 101 tanks, 5 rounds a day, a seed below
    // zero and 18446744073709551616, which is 2 to the power of 64 and so one more than a 64-bit
    // unsigned number holds. temp("") names the folder itself, which is neither a backup to read
    // nor a file to write.
    const std::vector<std::vector<std::string>> cases = {
        {"backup"},
        {"backup", "show", out},
        {"backup", "info"},
        {"backup", "info", out, out},
        {"backup", "info", temp("missing.kvbak")},
        {"backup", "info", temp("")},
        {"backup", "info", temp("version.kvbak")},
        {"demo"},
        {"demo", "--tanks", "2"},
        {"demo", "--out", out, "extra"},
        {"demo", "--out", out, "--tanks", "0"},
        {"demo", "--out", out, "--tanks", "101"},
        {"demo", "--out", out, "--years", "1.5"},
        {"demo", "--out", out, "--per-day", "5"},
        {"demo", "--out", out, "--seed", "-1"},
        {"demo", "--out", out, "--seed", "18446744073709551616"},
        {"demo", "--out", temp("no/such/folder.kvbak")},
        {"demo", "--out", temp("")},
        {"data"},
        {"data", "restore", out},
        {"data", "import"},
        {"data", "import", temp("missing.kvbak"), "--data-dir", temp("d")},
        {"data", "import", out, "--out", out},
        {"data", "export"},
        {"data", "export", out, "--data-dir", temp("d")},
        {"data", "export", "--out", out, "--data-dir", temp("empty")},
    };
    // Made before the commands run, so that the last case meets a data folder that exists but
    // holds no data.
    fs::create_directory(temp("empty"));
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome run = korvane(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        EXPECT_TRUE(run.err.starts_with("korvane ")) << run.err;
    }
    // No command left a file or a half-written one behind, nor made a data folder.
    std::vector<std::string> left;
    // The order of a directory listing is not defined, so the names are sorted before they are
    // compared.
    for (const auto& entry : fs::directory_iterator(temp("")))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".streams", "empty", "version.kvbak"}));
}

// ---- data import and export ----

TEST_F(DataCommands, ImportThenExportGivesBackTheSameBackup) {
    const std::string site = demo("site.kvbak", {"--tanks", "2", "--seed", "3"});
    const std::string folder = temp("data");
    // Kept to compare with the store after the undo at the end.
    const BackupInfo info = BackupInfo::parse(readFile(site));

    const Outcome imported = korvane({"data", "import", site, "--data-dir", folder});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    EXPECT_TRUE(imported.out.starts_with("Restored 2 tanks, ")) << imported.out;
    EXPECT_NE(imported.out.find("into \"" + folder + "\".\n"), std::string::npos) << imported.out;
    // The summary line alone. An import that replaces data adds a line that says so, as the second
    // import below shows.
    EXPECT_EQ(lineCount(imported.out), 1u) << "nothing was replaced";

    const Outcome exported =
        korvane({"data", "export", "--out", temp("back.kvbak"), "--data-dir", folder});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(exported.out.starts_with("Exported 2 tanks, ")) << exported.out;
    // An export only reads: SQLite's log and index are not left behind.
    EXPECT_FALSE(fs::exists(folder + "/korvane.sqlite3-wal"));
    EXPECT_FALSE(fs::exists(folder + "/korvane.sqlite3-shm"));
    // The demo writes exactly what the store exports, so only the time of the export differs.
    const std::string back = readFile(temp("back.kvbak"));
    // Both files are complete texts of the same format, so comparing them covers every field that
    // import and export handle.
    EXPECT_EQ(difference(withoutCreated(back), withoutCreated(readFile(site))), "");

    // A second import replaces that data, which the program can bring back once.
    const std::string other = demo("other.kvbak", {"--tanks", "1", "--seed", "4"});
    const Outcome replaced = korvane({"data", "import", other, "--data-dir", folder});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("\nThe data it replaced is kept"), std::string::npos)
        << replaced.out;
    // Both commands have ended, so the test can open the folder itself and hold it.
    auto store = AppStore::open(PrefsBackend::open(folder));
    EXPECT_EQ(store->tanks().size(), 1u);
    // The time of the last restore is saved with the data, so the undo is still possible in a
    // later process.
    EXPECT_TRUE(store->lastRestoreAt());
    store->undoRestore();
    // Stops on a wrong count, because the loop reads two tanks by index.
    ASSERT_EQ(store->tanks().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(json(store->tanks()[i]), json(info.tanks[i]));
    EXPECT_EQ(store->readingCount(), info.readingCount());
}

TEST_F(DataCommands, TheDefaultFolderIsThePrograms) {
    const std::string site = demo("site.kvbak", {"--tanks", "1"});
    const std::string program = "Tolvey Labs/Korvane Pro/korvane.sqlite3";
    // An entry without an equals sign removes the variable from the command's environment. Each
    // case has a home folder of its own, so a database left by one cannot make the next one pass.
    const struct {
        std::vector<std::string> environment;
        std::string database;
    } cases[] = {
        {{"XDG_DATA_HOME=" + temp("xdg"), "HOME=" + temp("home1")}, temp("xdg/") + program},
        {{"XDG_DATA_HOME", "HOME=" + temp("home2")}, temp("home2/.local/share/") + program},
        // A relative XDG_DATA_HOME is not valid and counts as unset.
        {{"XDG_DATA_HOME=relative", "HOME=" + temp("home3")},
         temp("home3/.local/share/") + program},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        const Outcome imported = korvane({"data", "import", site}, {}, c.environment);
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_TRUE(fs::exists(c.database));
        // Run with the same environment and no folder named, so the export has to find the folder
        // that the import chose.
        const Outcome exported =
            korvane({"data", "export", "--out", temp("back.kvbak")}, {}, c.environment);
        EXPECT_EQ(exported.status, 0) << exported.err;
    }
    // With neither variable there is nothing to derive a default from. The command stops, and its
    // message names the option that helps.
    const Outcome homeless = korvane({"data", "import", site}, {}, {"XDG_DATA_HOME", "HOME"});
    EXPECT_EQ(homeless.status, 2);
    EXPECT_NE(homeless.err.find("--data-dir"), std::string::npos) << homeless.err;
}

// An import refuses a folder that the program or another import holds, and says which; an
// export reads it beside its holder.
TEST_F(DataCommands, AnImportRefusesAHeldOrUnusableFolderAndAnExportReadsIt) {
    const std::string site = demo("site.kvbak", {"--tanks", "1"});
    const std::string other = demo("other.kvbak", {"--tanks", "2", "--seed", "4"});
    const std::string folder = temp("held");
    // The folder starts with two tanks and the refused imports would bring one, so the count after
    // the loop shows whether they changed anything.
    ASSERT_EQ(korvane({"data", "import", other, "--data-dir", folder}).status, 0);
    for (const char* holder : {PrefsBackend::kProgramHolder, "korvane data import"}) {
        SCOPED_TRACE(holder);
        // Holds the folder until the end of this pass through the loop. It is released then, which
        // lets the next pass open it under the other name.
        const auto held = PrefsBackend::open(folder, nullptr, holder);
        // The backend can also run on memory alone, and then it would hold no folder and the
        // refusal would not be tested.
        ASSERT_TRUE(held->persistent());
        const Outcome refused = korvane({"data", "import", site, "--data-dir", folder});
        EXPECT_EQ(refused.status, 2);
        // The comparison is between pointers, not texts. That is enough, since the loop variable
        // is a copy of that very pointer.
        EXPECT_EQ(refused.err, std::string("korvane data: ") +
                                   (holder == PrefsBackend::kProgramHolder
                                        ? "Korvane Pro is already running with this data folder: "
                                        : "Another program (korvane data import) holds this "
                                          "data folder: ") +
                                   folder + "\n");

        const Outcome exported =
            korvane({"data", "export", "--out", temp("out.kvbak"), "--data-dir", folder});
        EXPECT_EQ(exported.status, 0) << exported.err;
        // The export must give the data that was there before the refused import, while the folder
        // is still held.
        EXPECT_EQ(difference(withoutCreated(readFile(temp("out.kvbak"))),
                             withoutCreated(readFile(other))),
                  "");
    }
    // The last holder is gone by now, so the folder can be opened here.
    EXPECT_EQ(AppStore::open(PrefsBackend::open(folder))->tanks().size(), 2u);

    // Under a file no folder can be made: the program would run on memory alone.
    writeFile(temp("file"), "x");
    const Outcome unusable = korvane({"data", "import", site, "--data-dir", temp("file/data")});
    // An import into memory would be lost when the command ends, so it has to fail and not report
    // success.
    EXPECT_EQ(unusable.status, 2);
    EXPECT_TRUE(unusable.err.starts_with("korvane data: cannot use the data folder \"" +
                                         temp("file/data") + "\""))
        << unusable.err;
    EXPECT_EQ(lineCount(unusable.err), 1u);
}

#ifndef _WIN32
// Another process holds the folder and restores one site, then the other, again and again, each
// in one transaction. Every export and every stock list made meanwhile is one of the two sites
// whole; nothing is left in the folder that was not there.
TEST_F(DataCommands, ExportAndStockBesideAWritingProgramSeeOneStateOrTheOther) {
    const std::string one = demo("one.kvbak", {"--tanks", "2", "--seed", "5"});
    const std::string two = demo("two.kvbak", {"--tanks", "3", "--seed", "6"});
    const std::string folder = temp("data");
    ASSERT_EQ(korvane({"data", "import", one, "--data-dir", folder}).status, 0);
    // The two texts an export may give, without the time of export. A mixture of both sites would
    // equal neither.
    const std::set<std::string> sites = {withoutCreated(readFile(one)),
                                         withoutCreated(readFile(two))};
    // The lists are made from the backup files, not from the data folder, so they do not depend on
    // the writer. The fixed date keeps them the same whenever the test runs.
    std::set<std::string> stockLists;
    for (const std::string& site : {one, two}) {
        const Outcome listed = korvane({"stock", "--backup", site, "--date", "2026-03-05"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        stockLists.insert(listed.out);
    }

    // The store is opened inside this function, not captured from the test, so the folder is held
    // by the process that runs it. The write function returned owns the store and both parsed
    // backups through shared pointers, so they live as long as it does.
    test::WriterProcess writer([&]() -> test::WriterProcess::Write {
        std::shared_ptr<AppStore> store = AppStore::open(PrefsBackend::open(folder));
        auto infos = std::make_shared<std::vector<BackupInfo>>(std::vector<BackupInfo>{
            BackupInfo::parse(readFile(two)), BackupInfo::parse(readFile(one))});
        // An even number restores the second site and an odd number the first, so successive
        // writes change the data.
        return [store, infos](int n) { store->restoreBackup((*infos)[n % 2]); };
    });
    // The reading starts after the writer has reported a finished write, when the folder is surely
    // open and in use.
    ASSERT_GE(writer.nextDone(), 0);
    // What the folder holds while the writer has it open: the lock, the database, and SQLite's
    // shared memory and log files.
    const std::set<std::string> before = {".", "korvane.lock", "korvane.sqlite3",
                                          "korvane.sqlite3-shm", "korvane.sqlite3-wal"};

    std::set<std::string> exportsSeen;
    for (int round = 0; round < 6; ++round) {
        const Outcome exported =
            korvane({"data", "export", "--out", temp("out.kvbak"), "--data-dir", folder});
        ASSERT_EQ(exported.status, 0) << exported.err;
        const std::string text = withoutCreated(readFile(temp("out.kvbak")));
        // The export is compared as a whole, so a single tank or reading from the other state is
        // enough to fail.
        EXPECT_TRUE(sites.contains(text)) << "round " << round << ": a mix of two states";
        exportsSeen.insert(text);
        const Outcome listed = korvane({"stock", "--data-dir", folder, "--date", "2026-03-05"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        // The list may differ from the export just made, because the writer goes on between the
        // two commands. It still has to match one site completely.
        EXPECT_TRUE(stockLists.contains(listed.out)) << listed.out;
    }
    // A directory listing leaves out ".", so it is added by hand to match the expected set. Files
    // with the recovery prefix are passed over, as the restores may leave them there.
    std::set<std::string> names{"."};
    for (const auto& entry : fs::directory_iterator(folder))
        if (!entry.path().filename().string().starts_with("korvane-recovery-"))
            names.insert(entry.path().filename().string());
    // Stops the writer after the listing, because SQLite removes its log and shared memory files
    // when the last connection closes, and the set would then lack two names.
    writer.stop();
    EXPECT_EQ(names, before);
}
#endif

TEST_F(DataCommands, ImportTouchesNothingForAFileThatIsNoBackup) {
    writeFile(temp("notes.txt"), "dip 1234 mm");
    const Outcome run = korvane({"data", "import", temp("notes.txt"), "--data-dir", temp("data")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvane data: This is not a Korvane Pro backup file.\n");
    // The file is judged before the data folder is touched, so a wrong file does not even create
    // the folder.
    EXPECT_FALSE(fs::exists(temp("data")));
}

TEST_F(DataCommands, DamagedSavedDataIsNotExportedButCanBeReplaced) {
    const std::string folder = temp("data");
    // Saves a list of tanks that breaks off in the middle. The backend is a temporary that is
    // destroyed at the end of this statement, which frees the folder for the commands below.
    PrefsBackend::open(folder)->write("kv1.tanks", "[{\"name\":");

    const Outcome exported =
        korvane({"data", "export", "--out", temp("out.kvbak"), "--data-dir", folder});
    // An export of the readable part would look like a full backup, so the command refuses and
    // writes no file.
    EXPECT_EQ(exported.status, 2);
    EXPECT_NE(exported.err.find("nothing was exported"), std::string::npos) << exported.err;
    EXPECT_EQ(lineCount(exported.err), 1u);
    EXPECT_FALSE(fs::exists(temp("out.kvbak")));

    const Outcome imported =
        korvane({"data", "import", demo("site.kvbak", {"--tanks", "1"}), "--data-dir", folder});
    EXPECT_EQ(imported.status, 0) << imported.err;
    // The import goes ahead, because it replaces the data that cannot be read, and a further line
    // of output tells the user about the state before.
    EXPECT_NE(imported.out.find("\nBefore the restore, the saved data could not be read "
                                "completely"),
              std::string::npos)
        << imported.out;
    // Opening the folder again shows that the new data was saved and can be read.
    EXPECT_EQ(AppStore::open(PrefsBackend::open(folder))->tanks().size(), 1u);
}

// A database file that cannot be read at all is copied as it lies, then the import replaces it
// and says where the copy is.
TEST_F(DataCommands, ImportReplacesADatabaseThatCannotBeReadAfterCopyingIt) {
    const std::string site = demo("site.kvbak", {"--tanks", "1"});
    // Each case brings the database file into a bad state and names a text that the output must
    // contain as the reason. The name also serves as the name of the data folder.
    const struct {
        const char* name;
        std::function<void(const fs::path& database)> damage;
        const char* reason;
    } cases[] = {
        {"empty", [](const fs::path& database) { writeFile(database, ""); }, "is empty"},
        {"not a database",
         [](const fs::path& database) { writeFile(database, "Dear customer, ...\n"); },
         "file is not a database"},
        {"truncated",
         [&](const fs::path& database) {
             // The database has to be a real one first. A failed ASSERT leaves just this function,
             // so the file is then not cut.
             ASSERT_EQ(
                 korvane({"data", "import", site, "--data-dir", database.parent_path().string()})
                     .status,
                 0);
             // The first half keeps the file's header, so SQLite takes it for a database and finds
             // the damage only when it needs the pages that were cut off.
             fs::resize_file(database, fs::file_size(database) / 2);
         },
         "database disk image is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = temp(c.name);
        const fs::path database = folder / PrefsBackend::kDatabaseFile;
        // Made here because two of the cases write the file directly, before any command could
        // have created the folder.
        fs::create_directories(folder);
        c.damage(database);
        // Read after the damage and before the import: these are the bytes that the copy must
        // hold.
        const std::string before = readFile(database);

        const Outcome run = korvane({"data", "import", site, "--data-dir", folder.string()});
        // The damage does not make the import fail. It is reported on standard output as part of a
        // successful run.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
        const std::string kept = "a copy of it as it was is kept at ";
        const auto at = run.out.find(kept);
        ASSERT_NE(at, std::string::npos) << run.out;
        // Takes the path from the message: it starts after the phrase and ends before the full
        // stop and line feed that close the sentence.
        const fs::path copy =
            run.out.substr(at + kept.size(), run.out.find(".\n", at) - at - kept.size());
        // The copy is a folder inside the data folder, and the database lies in it under its usual
        // name.
        EXPECT_EQ(copy.parent_path(), folder);
        EXPECT_EQ(readFile(copy / PrefsBackend::kDatabaseFile), before);

        auto store = AppStore::open(PrefsBackend::open(folder));
        // The folder works normally afterwards: nothing is left of the damage, and the imported
        // tank is there.
        EXPECT_FALSE(store->loadProblem());
        EXPECT_EQ(store->tanks().size(), 1u);
    }
}

TEST_F(DataCommands, AFailedWriteLeavesNoFileBehind) {
    // Renaming over a folder fails only after the whole text was written.
    fs::create_directory(temp("taken"));
    // The target is an existing folder, so the arguments are valid and the failure comes from the
    // file system at the last step.
    const Outcome run = korvane({"demo", "--out", temp("taken"), "--tanks", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("korvane demo: could not write \"" + temp("taken") + "\": "))
        << run.err;
    // The folder that stood in the way must survive the failed attempt.
    EXPECT_TRUE(fs::is_directory(temp("taken")));
    // The text is first written to a file with ".tmp" added to the name, which must be removed
    // when the rename fails.
    EXPECT_FALSE(fs::exists(temp("taken.tmp")));

    // A file of that name is replaced whole.
    writeFile(temp("old.kvbak"), "old");
    // The helper checks that this run succeeds, although the name is taken.
    demo("old.kvbak", {"--tanks", "1"});
    // The new text starts at the first byte, so nothing of the old content is in front of it.
    EXPECT_TRUE(readFile(temp("old.kvbak")).starts_with("{\"format\":\"korvane-backup\""));
    EXPECT_FALSE(fs::exists(temp("old.kvbak.tmp")));
}

} // namespace
} // namespace korvane
