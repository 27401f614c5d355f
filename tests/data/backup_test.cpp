/*
 * Checks how backup text is parsed and refused, and how a store exports, restores and undoes a
 * restore. The parsing tests feed documents to BackupInfo::parse and compare the message or the
 * decoded values. The others fill a store over a fake backend, pass its export through the parser
 * into another store, and compare the backend's stored texts and transactions with what the store
 * reports. Site data gets a prefix for its ids, so that the data of a replaced site can be told
 * from the data that replaced it. Where two exports or restore times are compared, the clock is
 * fixed first.
 */
#include "data/backup.h"
#include "data/json.h"
#include "data/store.h"
#include "data/version.h"
#include "fake_backend.h"
#include "support/records.h"

#include <functional>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::FakeBackend;

// The tests compare these messages in full, so a change of wording in the parser has to be made
// here too.
const char* const kNotABackup = "This is not a Korvane Pro backup file.";
const char* const kNewer =
    "This backup was made by a newer version of Korvane Pro. Update the app, then restore it.";
const char* const kDamaged = "The backup file is damaged or incomplete, so it cannot be restored.";

// Turns the outcome of a parse into one string that a table can hold: the message of a
// BackupFormatError, or "" when the text is accepted. An exception of another type is not caught
// here and fails the test that called it.
std::string parseError(std::string_view text) {
    try {
        BackupInfo::parse(text);
    } catch (const BackupFormatError& error) {
        return error.what();
    }
    return "";
}

TEST(BackupInfo, RefusesWhatItCannotRestore) {
    // The message depends on how far a document gets. Text that is not JSON, or lacks the right
    // format name, is not a backup; with the right name, version 2 is newer, while 1.9 still
    // passes; a missing `data` or a part of the wrong type is damage. An empty `data` object is
    // accepted, so its members are optional.
    const struct {
        const char* text;
        const char* error; // "" when the document is accepted
    } cases[] = {
        {"not json", kNotABackup},
        {"[1,2]", kNotABackup},
        {R"({"format":"other","version":1,"data":{}})", kNotABackup},
        {R"({"version":1,"data":{}})", kNotABackup},
        {R"({"format":"korvane-backup","version":2,"data":{}})", kNewer},
        {R"({"format":"korvane-backup","version":1.9,"data":{}})", ""},
        {R"({"format":"korvane-backup","data":{}})", ""}, // no version: accepted
        {R"({"format":"korvane-backup","version":1})", kDamaged},
        {R"({"format":"korvane-backup","version":1,"data":[]})", kDamaged},
        {R"({"format":"korvane-backup","version":1,"data":{"tanks":{}}})", kDamaged},
        {R"({"format":"korvane-backup","version":1,"data":{"tanks":[3]}})", kDamaged},
        {R"({"format":"korvane-backup","version":1,"data":{"tanks":[{"name":"no id"}]}})",
         kDamaged},
        {R"({"format":"korvane-backup","version":1,"app":5,"data":{}})", kDamaged},
        {R"({"format":"korvane-backup","version":1,"data":{"readings":[]}})", kDamaged},
        {R"({"format":"korvane-backup","version":1,"data":{"tanks":[{"id":"t"}],
            "readings":{"t":{}}}})",
         kDamaged},
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"readings":{"t":[{"id":5}]}}})",
         kDamaged},
        // An escaped key is read like any other; of a repeated key the last value counts.
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t1"}],"readings":{"t\u0031":[{"id":5}]}}})",
         kDamaged},
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"readings":{"t":[{"id":5}],"t":[]}}})",
         ""},
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"readings":{"t":[],"t":[{"id":5}]}}})",
         kDamaged},
        // Read whole (an escaped key elsewhere), a repeated key counts with its last value too.
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"readings":{"\u0078":[],"t":[{"id":5}],"t":[]}}})",
         ""},
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"readings":{"\u0078":[],"t":[],"t":[{"id":5}]}}})",
         kDamaged},
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"readings":{"\u0078":[],"t":null}}})",
         ""},
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"readings":{"t":null}}})", ""},
        // As Notepad saves it, and with an integer beyond 64 bits: numbers like any other.
        {"\xEF\xBB\xBF"
         R"({"format":"korvane-backup","version":1,"data":{}})",
         ""},
        {R"({"format":"korvane-backup","version":1,"data":{"tanks":[{"id":"t","capacityMt":18446744073709551616}],
            "readings":{"t":[{"id":"r","vol":100000000000000000000000}]}}})",
         ""},
        {R"({"format":"korvane-backup","version":1,"data":{"tanks":[{"id":"t"}],
            "readings":{"t":[{"id":"r","dip":100000000000000000000000}]}}})",
         kDamaged}, // a dip is a whole number of millimetres
        // Deleted readings: like the reading lists, one per tank of the backup.
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"deletedReadings":[]}})",
         kDamaged},
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],
            "deletedReadings":{"t":[{"id":"r","versions":[{"id":7}]}]}}})",
         kDamaged},
        {R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],
            "deletedReadings":{"other":[{"id":7}],"t":null}}})",
         ""},
        // Lists of tanks that the backup does not have are ignored, but must still be JSON.
        {R"({"format":"korvane-backup","data":{"readings":{"x":{"id":5}}}})", ""},
        {R"({"format":"korvane-backup","data":{"readings":{"x":[1,]}}})", kNotABackup},
        {R"({"format":"korvane-backup","data":{"readings":{"x":[]}},"extra":[)", kNotABackup},
    };
    // The document itself is printed on a failure, since the rows have no names.
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.text), c.error) << c.text;

    // A version that is not a number is a type error, not a format error.
    EXPECT_THROW(BackupInfo::parse(R"({"format":"korvane-backup","version":"1","data":{}})"),
                 DataError);
}

// `text` in UTF-16 or UTF-32 (`unit` bytes each), with or without its byte-order mark; its
// characters are Latin-1 bytes.
std::string widened(std::string_view text, int unit, bool bigEndian, bool mark) {
    std::string bytes;
    // Appends one character as `unit` bytes in the chosen byte order. For '{' (0x7B) and two
    // bytes, big-endian shifts by 8 and then 0, giving 00 7B; little-endian shifts by 0 and then
    // 8, giving 7B 00.
    const auto put = [&](std::uint32_t c) {
        for (int i = 0; i < unit; ++i)
            bytes += static_cast<char>(c >> (8 * (bigEndian ? unit - 1 - i : i)) & 0xFF);
    };
    // The mark goes through the same function as the text, so it takes the same byte order:
    // little-endian gives FF FE in UTF-16 and FF FE 00 00 in UTF-32.
    if (mark)
        put(0xFEFF);
    // The cast keeps bytes above 0x7F positive. Where char is signed, 0xE9 would otherwise be
    // extended to 0xFFFFFFE9 and come out as E9 FF instead of E9 00 in little-endian UTF-16.
    for (const char c : text)
        put(static_cast<unsigned char>(c));
    return bytes;
}

// A file that names the backup format but does not decode says what keeps it from being read;
// anything else is not a backup.
TEST(BackupInfo, SaysWhyABackupDoesNotDecode) {
    // The name holds two Latin-1 bytes E9. In UTF-8 that byte starts a sequence of three, and the
    // 't' after it cannot continue one, so the text does not decode. The bytes stand in an
    // ordinary literal between the raw ones because a raw literal does not process escapes.
    const std::string backup =
        R"({"format":"korvane-backup","version":1,"data":{"plants":[{"id":"p","name":"Soci)"
        "\xE9t\xE9"
        R"("}]}})";
    const std::string inUtf8 = "This backup file is not UTF-8 text: it looks like ";
    const std::string save = ". Save it as UTF-8, then restore it.";
    const std::string tooLarge = "This backup file holds a number too large to be read, ";
    const std::string restore = ", so it cannot be restored.";
    // A whole number this long lies far beyond the largest double, about 1.8e308. Its row expects
    // the message to quote the first 40 digits and an ellipsis.
    const std::string digits(400, '9');
    // Among the three numbers in `settings`, 1e308 fits a double and -1e-400 merely underflows
    // towards zero, so the message must name the third, spelled as in the file. The last rows lack
    // a readable format name or are cut off, and must get the general refusal even though they
    // have an odd encoding or digits in them.
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"Latin-1", backup, inUtf8 + "Latin-1 (\"ANSI\" in Notepad)" + save},
        {"UTF-16 with its mark", widened(backup, 2, false, true),
         inUtf8 + "UTF-16 (\"Unicode\" in Notepad)" + save},
        {"UTF-16 big-endian without one", widened(backup, 2, true, false),
         inUtf8 + "UTF-16 (\"Unicode\" in Notepad)" + save},
        {"UTF-32", widened(backup, 4, false, true), inUtf8 + "UTF-32" + save},
        {"a number in a reading list",
         R"({"format":"korvane-backup","data":{"tanks":[{"id":"t"}],"readings":{"t":[{"id":"r","vol":1e400}]}}})",
         tooLarge + "\"1e400\"" + restore},
        {"a number elsewhere, among ordinary ones",
         R"({"format":"korvane-backup","data":{"settings":{"x":[1e308,-1e-400,-1.5E+400]}}})",
         tooLarge + "\"-1.5E+400\"" + restore},
        {"a whole number of 400 digits",
         R"({"format":"korvane-backup","data":{"tanks":[{"id":"t","capacityMt":)" + digits + "}]}}",
         tooLarge + "\"" + digits.substr(0, 40) + "\u2026\"" + restore},
        // The digits in a text are no number.
        {"a text of digits, cut off", R"({"format":"korvane-backup","data":{"x":"1e400"})",
         kNotABackup},
        {"another file in Latin-1", "caf\xE9", kNotABackup},
        {"another file in UTF-16", widened(R"({"format":"other"})", 2, false, true), kNotABackup},
    };
    // Rows are reported by name here, as several texts are not printable UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.text), c.error) << c.name;
}

TEST(BackupInfo, BigIntegersAreReadAsTheNumbersTheyDenote) {
    // 18446744073709551616 is 2 to the power of 64, one more than an unsigned 64-bit integer can
    // hold, and the volume is beyond the signed range as well. Both must become doubles without
    // wrapping or being cut to a limit.
    const auto info = BackupInfo::parse(
        "\xEF\xBB\xBF"
        R"({"format":"korvane-backup","version":1,"data":{"tanks":[{"id":"t","capacityMt":18446744073709551616}],
            "readings":{"t":[{"id":"r","vol":-100000000000000000000000}]}}})");
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(info.tanks.size(), 1u);
    EXPECT_EQ(info.tanks[0].capacityMt, 18446744073709551616.0);
    ASSERT_EQ(info.readings.at("t").size(), 1u);
    // 1e23 has no exact double, so this holds when the parser rounds the long integer to the same
    // nearest double as the compiler does the literal.
    EXPECT_EQ(info.readings.at("t")[0].vol, -1e23);
}

TEST(BackupInfo, ReadsEveryPartAndIgnoresReadingsOfUnknownTanks) {
    const auto info = BackupInfo::parse(R"({"format":"korvane-backup","version":1,
        "created":"2024-03-05T10:00:00.000","data":{
        "plants":[{"id":"p","name":"Acme","site":"North"}],
        "tanks":[{"id":"t1"},{"id":"t2"}],
        "readings":{"t1":[{"id":"r1","tankId":"t1"},{"id":"r2","tankId":"t1"}],"gone":[{"id":"x"}]}}})");
    // The time in the document has no zone and is read as local time.
    EXPECT_EQ(info.created, DateTime::local(2024, 3, 5, 10));
    EXPECT_EQ(info.company(), "Acme");
    EXPECT_EQ(info.site(), "North");
    // r1 and r2 count; x belongs to "gone", which is not among the tanks, and does not.
    EXPECT_EQ(info.readingCount(), 2u);
    EXPECT_EQ(info.readings.size(), 2u); // an entry for every tank, none for "gone"
    EXPECT_TRUE(info.readings.at("t2").empty());
    EXPECT_TRUE(info.receipts.empty());
    EXPECT_TRUE(info.deletedReadings.empty()); // a backup from before deleted readings were kept
    EXPECT_FALSE(info.settings.setupDone);
}

// A store on a fake backend that the test can still look into. `backend` does not own the object,
// so it is valid for as long as the store keeps the backend it was given.
struct StoreOnFake {
    FakeBackend* backend = nullptr;
    std::unique_ptr<AppStore> store;

    // Given the texts of another backend, this opens a second store on a copy of its data, which
    // is how the tests imitate a restart.
    explicit StoreOnFake(std::map<std::string, std::string> texts = {}) {
        auto owned = std::make_unique<FakeBackend>();
        owned->texts = std::move(texts);
        // The pointer must be taken before the move, which leaves `owned` null.
        backend = owned.get();
        store = AppStore::open(std::move(owned));
    }
};

// The time has a fraction of 123456 microseconds, so a round trip that cut it to milliseconds
// would show.
Reading reading(std::string id, std::string tankId, int hour) {
    return records::reading(std::move(id), std::move(tankId),
                            DateTime::local(2024, 1, 1, hour, 0, 0, 123456), 1234.5, 991.3, 0);
}

// A site with two plants, two tanks (one without readings), readings and a receipt, and a
// reading that was corrected and then deleted.
void fill(AppStore& store, const std::string& prefix) {
    // The prefix goes into the ids: "a" gives plants ap and ap2 and tanks at1 and at2, "b" gives
    // bp, bt1 and so on. Two filled sites therefore share no tank keys.
    const Plant plant = records::plant(prefix + "p", prefix + " Company");
    store.savePlant(plant);
    Plant second = plant;
    second.id = prefix + "p2";
    store.savePlant(second);
    for (const char* id : {"t1", "t2"})
        store.saveTank(records::tank(prefix + id, plant.id));
    const Reading before = reading(prefix + "r1", prefix + "t1", 8);
    const Reading after = reading(prefix + "r2", prefix + "t1", 9);
    Receipt receipt = records::receipt(prefix + "rc", plant.id, prefix + "t1", before.id, after.id);
    receipt.supplierMt = 12.5;
    // Stores the receipt along with its two readings, which are not added separately; note that
    // `after` is passed ahead of `before`.
    store.saveReceipt(receipt, after, before);
    // This reading is added, corrected and then deleted, in that order, so that it ends among the
    // deleted readings with two versions. The first tank keeps the two readings of the receipt.
    Reading round = reading(prefix + "r3", prefix + "t1", 10);
    store.addReading(round);
    round.dip = 1300;
    round.editedAt = DateTime::local(2024, 1, 1, 11);
    round.editReason = "misread";
    store.updateReading(round);
    store.deleteReading(round, "typed twice");
}

TEST(Backup, ExportThenParseGivesTheSameData) {
    StoreOnFake site;
    fill(*site.store, "a");
    std::string text;
    {
        // A fixed clock lets the creation time be compared exactly. The 250 microseconds must
        // appear as .000250 in the text and come back from the parser unchanged.
        const SeamScope clock =
            Clock::seam().replace([] { return DateTime::local(2024, 6, 1, 12, 30, 0, 250); });
        text = site.store->exportBackup();
    }
    // Pins the order of the leading members as well as their values: the format and version come
    // before the data, and the settings come first within it.
    EXPECT_TRUE(text.starts_with(R"({"format":"korvane-backup","version":1,"app":")" +
                                 std::string(kVersion) +
                                 R"(","created":"2024-06-01T12:30:00.000250","data":{"settings":)"))
        << text.substr(0, 200);

    const auto info = BackupInfo::parse(text);
    EXPECT_EQ(info.created, DateTime::local(2024, 6, 1, 12, 30, 0, 250));
    EXPECT_EQ(info.plants.size(), 2u);
    EXPECT_EQ(info.tanks.size(), 2u);
    EXPECT_EQ(info.readingCount(), 2u);
    EXPECT_TRUE(info.readings.at("at2").empty());
    ASSERT_EQ(info.receipts.size(), 1u);
    EXPECT_EQ(info.receipts[0].supplierMt, 12.5);
    // The reading from 8 o'clock comes first in the list, the one from 9 o'clock after it.
    const Reading& r = info.readings.at("at1")[0];
    EXPECT_EQ(r.at, DateTime::local(2024, 1, 1, 8, 0, 0, 123456));
    EXPECT_EQ(r.tag, "receipt-before");
    // The plant saved first is the active one; saving ap2 afterwards did not change that.
    EXPECT_EQ(info.settings.activePlantId, "ap");
    // The deleted reading travels in a member of its own: the reading lists, all that an older
    // reader takes, hold only the readings in use.
    EXPECT_EQ(info.readings.at("at1").size(), 2u);
    // Unlike the reading lists, which have an empty entry for at2, this map has an entry just for
    // the tank with a deleted reading.
    ASSERT_EQ(info.deletedReadings.size(), 1u);
    ASSERT_EQ(info.deletedReadings.at("at1").size(), 1u);
    // Compares the whole reading, so the reason for deletion and the versions have to survive the
    // round trip too, as far as equality covers them.
    EXPECT_EQ(info.deletedReadings.at("at1")[0], site.store->deletedReadingsOf("at1")[0]);
    EXPECT_EQ(info.deletedReadings.at("at1")[0].versions.size(), 2u);
    EXPECT_NE(text.find(R"(],"deletedReadings":{"at1":[{"id":"ar3")"), std::string::npos);
}

TEST(Backup, RestoreReplacesEverythingAndUndoPutsItBackEvenAfterARestart) {
    StoreOnFake source;
    fill(*source.store, "b");
    // Gives the backup settings that must not be taken over as they stand: setup not done although
    // there are plants, an active plant that does not exist, and no time of a last backup. The
    // checks after the restore cover these three one by one.
    source.store->updateSettings([](AppSettings& s) {
        s.setupDone = false;
        s.activePlantId = "unknown";
        s.lastBackupAt.reset();
    });
    const auto backup = BackupInfo::parse(source.store->exportBackup());

    StoreOnFake site;
    fill(*site.store, "a");
    const DateTime lastBackup = DateTime::local(2024, 2, 2);
    site.store->updateSettings([&](AppSettings& s) {
        s.setupDone = true;
        s.lastBackupAt = lastBackup;
    });
    // Taken before the restore, so it holds no safety copy; the undo is measured against it
    // further down.
    const auto before = site.backend->texts;
    int announcements = 0;
    site.store->addListener([&] { ++announcements; });

    const std::size_t batches = site.backend->batches.size();
    site.store->restoreBackup(backup);
    EXPECT_EQ(announcements, 1);                          // once everything is stored
    EXPECT_EQ(site.backend->batches.size(), batches + 1); // one transaction
    // A leading '-' marks a key that is removed. The keys of the replaced tanks go and those of
    // the new tanks are written, while the safety copy is stored in the same transaction, so the
    // new data cannot be stored without the means to undo it.
    EXPECT_EQ(site.backend->lastKeys(),
              (std::vector<std::string>{
                  "kv1.settings", "kv1.plants", "kv1.tanks", "kv1.receipts", "-kv1.readings.at1",
                  "-kv1.versions.at1", "-kv1.readings.at2", "-kv1.versions.at2", "kv1.readings.bt1",
                  "-kv1.versions.bt1", "kv1.readings.bt2", "-kv1.versions.bt2", "-kv1.deleted.at1",
                  "kv1.deleted.bt1", "kv1.safety"}));
    EXPECT_TRUE(site.store->settings().setupDone);              // it has plants
    EXPECT_EQ(site.store->settings().activePlantId, "bp");      // first plant
    EXPECT_EQ(site.store->settings().lastBackupAt, lastBackup); // kept from before
    EXPECT_EQ(site.store->tankById("at1"), nullptr);
    EXPECT_EQ(site.store->readingsOf("bt1").size(), 2u);
    EXPECT_EQ(site.store->deletedReadingsOf("bt1").size(), 1u);
    EXPECT_TRUE(site.store->deletedReadingsOf("at1").empty());
    ASSERT_TRUE(site.store->lastRestoreAt());

    // The safety copy survives a restart, and undo brings back every key as it was.
    StoreOnFake restarted(site.backend->texts);
    // The restarted store knows the time of the restore from the stored texts alone.
    EXPECT_EQ(restarted.store->lastRestoreAt(), site.store->lastRestoreAt());
    restarted.store->undoRestore();
    EXPECT_FALSE(restarted.store->lastRestoreAt());
    auto expected = before;
    expected["kv1.readings.at2"] = "[]"; // every tank's key is written, empty lists too
    // Comparing the whole map also shows that the undo removed kv1.safety, which `before` does not
    // have, and left no keys of the b tanks behind.
    EXPECT_EQ(restarted.backend->texts, expected);
    EXPECT_EQ(restarted.store->readingsOf("at1").size(), 2u);
    restarted.store->undoRestore(); // nothing left to undo
    EXPECT_EQ(restarted.backend->texts, expected);
}

TEST(Backup, ABackupWithoutPlantsKeepsItsOwnSetupState) {
    StoreOnFake site;
    // This backup has neither settings nor plants, so nothing turns setupDone on, unlike in the
    // restore above, where the plants did.
    site.store->restoreBackup(BackupInfo::parse(R"({"format":"korvane-backup","data":{}})"));
    EXPECT_FALSE(site.store->settings().setupDone);
    EXPECT_FALSE(site.store->hasData());
}

// A restore or an undo whose transaction fails leaves everything as it was: the stored data with
// the previous safety copy, and what the program shows.
TEST(Backup, AFailedRestoreOrUndoLeavesTheStoredDataAndMemoryAsTheyWere) {
    StoreOnFake source;
    fill(*source.store, "b");
    const auto backup = BackupInfo::parse(source.store->exportBackup());
    // The export contains its creation time, so without a fixed clock the two exports compared
    // below would differ even if nothing had changed.
    const SeamScope clock = Clock::seam().replace([] { return DateTime::local(2024, 6, 1); });

    const struct {
        const char* name;
        // Whether the site has been through a restore before the change that fails. The undo needs
        // this: with no safety copy there would be nothing to apply, and so nothing to fail.
        bool restoredBefore;
        std::function<void(AppStore&)> change;
    } cases[] = {
        {"restore", false, [&](AppStore& store) { store.restoreBackup(backup); }},
        {"restore over a restore", true, [&](AppStore& store) { store.restoreBackup(backup); }},
        {"undo", true, [](AppStore& store) { store.undoRestore(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreOnFake site;
        fill(*site.store, "a");
        if (c.restoredBefore) {
            // A third site, with prefix c, supplies the earlier restore, so that its data and
            // safety copy differ from what the failing restore would write.
            StoreOnFake other;
            fill(*other.store, "c");
            site.store->restoreBackup(BackupInfo::parse(other.store->exportBackup()));
        }
        // Three snapshots, taken once the setup is complete: the stored texts, what the store
        // exports, and the time of its last restore.
        const auto stored = site.backend->texts;
        const std::string shown = site.store->exportBackup();
        const auto lastRestore = site.store->lastRestoreAt();
        int announcements = 0;
        site.store->addListener([&] { ++announcements; });

        // Set after the setup and just before the change, since it makes the next transaction
        // fail, whichever that is.
        site.backend->failNextApply = true;
        EXPECT_THROW(c.change(*site.store), StorageError);
        EXPECT_EQ(site.backend->texts, stored); // never half a restore
        // Exporting again shows that the store still holds the old data in memory and has not gone
        // ahead of the storage.
        EXPECT_EQ(site.store->exportBackup(), shown);
        EXPECT_EQ(site.store->lastRestoreAt(), lastRestore);
        EXPECT_EQ(announcements, 0);
    }
}

// The steps that the settings page runs apart (the long ones on a worker thread) store and leave
// in memory what the one call does, for a restore and for its undo.
TEST(Backup, TheStepsOfARestoreOrUndoGiveWhatTheOneCallGives) {
    StoreOnFake source;
    fill(*source.store, "b");
    const auto backup = BackupInfo::parse(source.store->exportBackup());
    // Both ways record the time of the restore, and both exports their creation time; under a
    // fixed clock these are equal and the results can be compared whole.
    const SeamScope clock = Clock::seam().replace([] { return DateTime::local(2024, 6, 1); });
    StoreOnFake site;
    fill(*site.store, "a");
    // The two starting points: `filled` has no safety copy, `restored` has one. An undo from the
    // first has nothing to do, from the second it has.
    const auto filled = site.backend->texts;
    site.store->restoreBackup(backup);
    const auto restored = site.backend->texts;

    const struct {
        const char* name;
        std::map<std::string, std::string> start;
        std::function<void(AppStore&)> oneCall;
        // Empty when there is nothing to do, as for an undo without a safety copy; a prepared
        // restore converts to a filled optional.
        std::function<std::optional<AppStore::Replacement>(AppStore&)> prepare;
    } cases[] = {
        {"restore", filled, [&](AppStore& store) { store.restoreBackup(backup); },
         [&](AppStore& store) { return store.prepareRestore(backup); }},
        {"undo", restored, [](AppStore& store) { store.undoRestore(); },
         [](AppStore& store) { return store.prepareUndo(); }},
        {"undo with nothing to undo", filled, [](AppStore& store) { store.undoRestore(); },
         [](AppStore& store) { return store.prepareUndo(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two separate stores begin with the same texts, one for the single call and one for the
        // steps, so neither way can affect the other's result.
        StoreOnFake once(c.start);
        StoreOnFake stepped(c.start);
        int announcements = 0;
        stepped.store->addListener([&] { ++announcements; });

        c.oneCall(*once.store);
        std::optional<AppStore::Replacement> replacement = c.prepare(*stepped.store);
        EXPECT_EQ(stepped.backend->texts, c.start); // nothing written yet
        EXPECT_EQ(announcements, 0);
        if (replacement) {
            // Writes the prepared data to the backend. It comes before adopt(), so that a write
            // that throws leaves the data in memory as it was.
            stepped.store->commitReplacement(*replacement);
            EXPECT_EQ(announcements, 0); // memory changes only on adopting it
            stepped.store->adopt(*replacement);
        }
        // Listeners hear of a replacement once, and not at all when there was none.
        EXPECT_EQ(announcements, replacement ? 1 : 0);
        EXPECT_EQ(stepped.backend->texts, once.backend->texts);
        // The same number of transactions as well as the same texts: the steps may not split the
        // write into several.
        EXPECT_EQ(stepped.backend->batches.size(), once.backend->batches.size());
        EXPECT_EQ(stepped.store->exportBackup(), once.store->exportBackup());
        EXPECT_EQ(stepped.store->lastRestoreAt(), once.store->lastRestoreAt());
    }
}

} // namespace
} // namespace korvane
