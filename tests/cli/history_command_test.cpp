// `korvane history` through the real binary: a tank's readings with what their corrections
// replaced and the readings that were deleted, from a backup and from a data folder.

#include "data/storage.h"
#include "data/store.h"
#include "run_process.h"
#include "support/records.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::Outcome;
using test::readFile;

// The fixture builds its site in this process through AppStore on a MemoryBackend and writes it
// out as a backup file. The tests hand that file to the korvane command and compare its output, so
// every expected row and time below depends on the values and the order of calls in site().
class HistoryCommand : public test::CliTest {
protected:
    // Tank 1 of Acme Power, dipped on 4, 5 and 6 March 2026: the dip of the 5th corrected twice
    // (the second time without a reason, so replaced when it was saved), the dip of the 6th
    // deleted. Tank 2 has no readings. Returns the backup's path.
    std::string site(const std::string& secondName = "Tank 2") const {
        // The clock lambda captures now by reference, so assigning to now later moves the store's
        // clock. It has to outlive the scope that uses it, which is why it is declared first.
        DateTime now = DateTime::local(2026, 3, 7, 12);
        const SeamScope clock = Clock::seam().replace([&] { return now; });
        auto store = AppStore::open(std::make_unique<MemoryBackend>());
        Plant plant = records::plant("p1", "Acme Power");
        plant.site = "North yard";
        store->savePlant(plant);
        store->updateSettings([](AppSettings& s) { s.setupDone = true; });
        const auto chart = records::straightChart(10, 100, 5000);
        store->saveTank(records::tank("t1", "p1", "Tank 1", chart));
        store->saveTank(records::tank("t2", "p1", secondName, chart));
        // Dip and volume stay in step at 50 L per mm: 12,000 L gives 240 mm, 11,000 L gives 220 mm
        // and 10,000 L gives 200 mm. The correction of r5 to 230 mm and 11,500 L keeps the same
        // ratio.
        const auto add = [&](std::string id, int day, double vol) {
            Reading reading =
                records::reading(std::move(id), "t1", DateTime::local(2026, 3, day, 8), vol);
            reading.dip = static_cast<std::int64_t>(vol / 50);
            reading.createdAt = DateTime::local(2026, 3, day, 8, 5);
            store->addReading(reading);
        };
        add("r4", 4, 12000);
        add("r5", 5, 11000);
        add("r6", 6, 10000);
        // This is a copy, so the edits below reach the store through updateReading and not before.
        // The clock still stands at noon on 7 March here, yet the listing shows this replacement
        // at 09:30 on the 5th, which is the editedAt set below.
        Reading corrected = *store->readingById("t1", "r5");
        corrected.dip = 230;
        corrected.vol = 11500;
        corrected.editedAt = DateTime::local(2026, 3, 5, 9, 30);
        corrected.editReason = "Dip taken again, \"settled\"";
        store->updateReading(corrected);
        // The second correction has no reason, so the clock is set to the time the listing must
        // show as its replacement, 10:00. editedAt takes the same value.
        now = DateTime::local(2026, 3, 5, 10);
        // Read again so that the second correction starts from the stored result of the first,
        // with dip 230 and volume 11,500, and changes just the temperature and the edit details.
        corrected = *store->readingById("t1", "r5");
        corrected.temp = 16.5;
        corrected.editedAt = now;
        corrected.editReason = "";
        store->updateReading(corrected);
        // deleteReading is given a reason but no time. The 09:15 expected in the deleted row comes
        // from the clock, so it must be moved before the call.
        now = DateTime::local(2026, 3, 6, 9, 15);
        store->deleteReading(*store->readingById("t1", "r6"), "Wrong tank");
        const std::string path = temp("site.kvbak");
        test::writeFile(path, store->exportBackup());
        return path;
    }
};

// At 15 °C and 850 kg/m³ the WCF is 0.8489: 12,000 L are 10.187 MT, 11,500 L 9.762 MT, 11,000 L
// 9.338 MT and 10,000 L 8.489 MT. At 16.5 °C a smaller VCF and a larger WCF give 9.762 MT again.
TEST_F(HistoryCommand, ListsEveryReadingWithItsVersionsAndTheDeletedOnes) {
    const std::string backup = site();
    const Outcome text = korvane({"history", "--backup", backup, "--tank", "Tank 1"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // r5 was corrected twice but counts as one corrected reading, and the deleted r6 is left out
    // of the 2 readings. Rows run from newest to oldest, with replaced versions indented under
    // their current reading, latest first. A replaced row shows the reason of the correction that
    // replaced it, so "Dip taken again" stands beside the old 220 mm dip.
    EXPECT_EQ(text.out, "Acme Power  \u00B7  North yard \u2014 tank \"Tank 1\": 2 readings, 1 "
                        "corrected, 1 deleted reading\n"
                        "\n"
                        "Time               Dip mm  Temp \u00B0C  Density kg/m\u00B3  Volume L  "
                        "Mass MT  State      Changed          Reason\n"
                        "06-Mar-26 08:00       200    15.00          850.0    10,000    8.489  "
                        "deleted    06-Mar-26 09:15  Wrong tank\n"
                        "05-Mar-26 08:00       230    16.50          850.0    11,500    9.762  "
                        "corrected  05-Mar-26 10:00\n"
                        "  05-Mar-26 08:00     230    15.00          850.0    11,500    9.762  "
                        "replaced   05-Mar-26 10:00\n"
                        "  05-Mar-26 08:00     220    15.00          850.0    11,000    9.338  "
                        "replaced   05-Mar-26 09:30  Dip taken again, \"settled\"\n"
                        "04-Mar-26 08:00       240    15.00          850.0    12,000   10.187\n");

    const Outcome csv = korvane({"history", "--backup", backup, "--tank", "t1", "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    // The CSV separates why a version was made from why it was replaced. The first correction's
    // reason is therefore the edit_reason of the 230 mm, 15 °C version and the replace_reason of
    // the 220 mm one. Quotes inside a field are doubled, and numbers carry no thousands
    // separators.
    EXPECT_EQ(
        csv.out,
        "reading_id,state,at,dip_mm,temp_c,density_kg_m3,volume_l,wcf_offset,mass_mt,tag,created,"
        "edited,edit_reason,replaced,replace_reason\n"
        "r6,deleted,2026-03-06T08:00:00.000,200,15,850,10000,0.0011,8.489,,2026-03-06T08:05:00.000,"
        ",,2026-03-06T09:15:00.000,Wrong tank\n"
        "r5,current,2026-03-05T08:00:00.000,230,16.5,850,11500,0.0011,9.762,,2026-03-05T08:05:00."
        "000,2026-03-05T10:00:00.000,,,\n"
        "r5,earlier,2026-03-05T08:00:00.000,230,15,850,11500,0.0011,9.762,,2026-03-05T08:05:00.000,"
        "2026-03-05T09:30:00.000,\"Dip taken again, \"\"settled\"\"\",2026-03-05T10:00:00.000,\n"
        "r5,earlier,2026-03-05T08:00:00.000,220,15,850,11000,0.0011,9.338,,2026-03-05T08:05:00.000,"
        ",,2026-03-05T09:30:00.000,\"Dip taken again, \"\"settled\"\"\"\n"
        "r4,current,2026-03-04T08:00:00.000,240,15,850,12000,0.0011,10.187,,2026-03-04T08:05:00."
        "000,,,,\n");

    // A tank without readings is not an error: the status is 0 and the heading and column titles
    // still appear. With no rows to widen them, the columns shrink to their titles.
    const Outcome empty = korvane({"history", "--backup", backup, "--tank", "Tank 2"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "Acme Power  \u00B7  North yard \u2014 tank \"Tank 2\": 0 readings, 0 "
                         "corrected, 0 deleted readings\n"
                         "\n"
                         "Time  Dip mm  Temp \u00B0C  Density kg/m\u00B3  Volume L  Mass MT  State "
                         " Changed  Reason\n");
}

// The data folder gives what the backup gave, and exporting it gives back the backup, deleted
// readings and all versions included.
TEST_F(HistoryCommand, ADataFolderGivesTheSameTrailAndExportsItWhole) {
    const std::string backup = site();
    const std::string folder = temp("data");
    ASSERT_EQ(korvane({"data", "import", backup, "--data-dir", folder}).status, 0);
    const Outcome fromFolder = korvane({"history", "--data-dir", folder, "--tank", "Tank 1"});
    EXPECT_EQ(fromFolder.status, 0) << fromFolder.err;
    EXPECT_EQ(fromFolder.out, korvane({"history", "--backup", backup, "--tank", "Tank 1"}).out);

    ASSERT_EQ(korvane({"data", "export", "--out", temp("back.kvbak"), "--data-dir", folder}).status,
              0);
    // Cuts the first created stamp, which differs because the two exports are made at different
    // times. The searched key is 11 characters long, so at + 11 is where the value starts, and the
    // erase stops before its closing quote. If the key were absent, erase would throw and fail the
    // test.
    const auto withoutCreated = [](std::string text) {
        const auto at = text.find("\"created\":\"");
        return text.erase(at, text.find('"', at + 11) - at);
    };
    EXPECT_EQ(withoutCreated(readFile(temp("back.kvbak"))), withoutCreated(readFile(backup)));
}

TEST_F(HistoryCommand, BadArgumentsGiveOneLineAndStatusTwo) {
    // Both tanks get the name "Tank 1", which makes that name ambiguous while the ids t1 and t2
    // still tell them apart.
    const std::string backup = site("Tank 1");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--backup", backup}, "expected --tank NAME|ID"},
        {{"--tank", "t1"}, "give one of --backup FILE and --data-dir DIR"},
        {{"--backup", backup, "--tank", "Tank 9"}, "there is no tank \"Tank 9\""},
        {{"--backup", backup, "--tank", "Tank 1"},
         "more than one tank is named \"Tank 1\"; give its id (t1, t2, ...)"},
        {{"--backup", backup, "--tank", "t1", "extra"}, "unexpected argument \"extra\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> all{"history"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        const Outcome run = korvane(all);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "");
        // The whole of stderr is compared, so each message in the table must be the exact text
        // between the command prefix and the help hint.
        EXPECT_EQ(run.err, "korvane history: " + c.message + " (see 'korvane history --help')\n");
    }
}

} // namespace
} // namespace korvane
