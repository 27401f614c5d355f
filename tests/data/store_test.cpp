/*
 * Drives AppStore through its public calls against a FakeBackend and compares three views of one
 * state: what the store answers, which texts and key batches reached the backend, and what was
 * logged or announced. A test usually builds a small site, makes a change, then checks the store
 * and the backend together. Persistence is checked by copying the backend's texts into a second
 * store and comparing the two. Time and log output go through replaceable seams, which have to be
 * in place before the call that uses them.
 */
#include "data/json.h"
#include "data/store.h"
#include "fake_backend.h"
#include "support/records.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace korvane {
namespace {

using testing::FakeBackend;

// A store over a fake backend that the test keeps a handle on.
struct Fixture {
    // Not owned: the store holds the backend, so this pointer is good only as long as the store
    // is.
    FakeBackend* backend = nullptr;
    std::unique_ptr<AppStore> store;
    std::vector<std::string> log;
    // Set up as a member so that it is in place before the constructor body calls open(), whose
    // log lines would otherwise be missed. It stands after log, so it is destroyed before the
    // vector it writes to. The lambda holds this, so a fixture has to stay where it was built.
    const SeamScope logged =
        diagnosticLogSeam().replace([this](const std::string& line) { log.push_back(line); });

    explicit Fixture(std::map<std::string, std::string> texts = {}) {
        auto owned = std::make_unique<FakeBackend>();
        // The texts go in before open(), which reads them.
        owned->texts = std::move(texts);
        // Taken before the move below, after which owned is null.
        backend = owned.get();
        store = AppStore::open(std::move(owned));
    }
};

using records::plant;
using records::reading;

// The tanks here have a chart, so that their readings convert.
Tank tank(std::string id, std::string plantId, std::string name, std::int64_t sortOrder = 0) {
    Tank t = records::tank(std::move(id), std::move(plantId), std::move(name),
                           records::straightChart(2, 1000, 20000));
    // Set on the finished record, as the shared helper is not given a sortOrder.
    t.sortOrder = sortOrder;
    return t;
}

// A receipt into tank t1 of site p1.
Receipt receipt(std::string id, std::string before, std::string after,
                ReceiptKind kind = ReceiptKind::receipt) {
    return records::receipt(std::move(id), "p1", "t1", std::move(before), std::move(after), kind);
}

// With no texts at all the store starts from defaults. Missing keys are not damage, so there is
// neither a log line nor a load problem.
TEST(AppStore, FreshProfileStartsEmptyWithoutALogLine) {
    Fixture f;
    EXPECT_FALSE(f.store->settings().setupDone);
    EXPECT_EQ(f.store->settings().themeMode, "system");
    EXPECT_EQ(f.store->settings().densityUnit, DensityUnit::kgM3);
    EXPECT_FALSE(f.store->hasData());
    EXPECT_FALSE(f.store->activePlant());
    EXPECT_TRUE(f.log.empty());
    EXPECT_FALSE(f.store->loadProblem());
    EXPECT_FALSE(f.store->backupDue()); // no readings
}

TEST(AppStore, ActivePlantAndTankOrder) {
    Fixture f;
    f.store->savePlant(plant("p1"));
    f.store->savePlant(plant("p2"));
    // The first plant saved becomes the active one, and saving p2 does not take that over.
    EXPECT_EQ(f.store->settings().activePlantId, "p1");
    // An id that names no plant is accepted by the settings, and activePlant() then falls back to
    // p1 instead of returning nothing.
    f.store->updateSettings([](AppSettings& s) { s.activePlantId = "gone"; });
    EXPECT_EQ(f.store->activePlant()->id, "p1");

    // New tanks continue after the plant's last one; the given sortOrder is ignored.
    f.store->saveTank(tank("a", "p1", "Tank 2", 99));
    f.store->saveTank(tank("b", "p1", "Tank 10"));
    f.store->saveTank(tank("c", "p2", "Other"));
    // Tank a is p1's first, so it gets 0 and not the 99 it came with, and b follows with 1. Tank c
    // starts again at 0 because each plant is numbered by itself.
    EXPECT_EQ(f.store->tankById("a")->sortOrder, 0);
    EXPECT_EQ(f.store->tankById("b")->sortOrder, 1);
    EXPECT_EQ(f.store->tankById("c")->sortOrder, 0);

    // Equal sortOrder: character-code order of names.
    for (auto [id, name] : {std::pair{"d", "tank"}, std::pair{"e", "Tank 3"}}) {
        // Saved twice on purpose. The first save is of a new tank and assigns the next number, so
        // only the second, an edit, can bring the tank to the 1 that "Tank 10" already has.
        Tank t = tank(id, "p1", name);
        f.store->saveTank(t);
        t.sortOrder = 1; // an edit keeps the sortOrder that the tank carries
        f.store->saveTank(t);
    }
    std::vector<std::string> names;
    for (const Tank* t : f.store->activeTanks())
        names.push_back(t->name);
    // "Tank 2" leads with sortOrder 0. The other three share 1 and go by character: "Tank 10"
    // before "Tank 3" because '1' is below '3', and "tank" last because capitals come before small
    // letters. "Other" belongs to p2 and is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Tank 2", "Tank 10", "Tank 3", "tank"}));

    f.store->deleteTank("a"); // no renumbering
    EXPECT_EQ(f.store->tankById("b")->sortOrder, 1);
    f.store->saveTank(tank("g", "p1", "New"));
    // The next number is the highest in use plus one, not the count of tanks: b, d and e remain,
    // all with 1, so the new tank gets 2 and not 3.
    EXPECT_EQ(f.store->tankById("g")->sortOrder, 2);
}

TEST(AppStore, ReadingQueriesAndStockOfADay) {
    Fixture f;
    f.store->savePlant(plant("p1"));
    f.store->saveTank(tank("t1", "p1", "T1"));
    f.store->saveTank(tank("t2", "p1", "T2"));
    // Noon, so that the stock of a day is seen to cover readings later than the time passed in.
    const DateTime day = DateTime::local(2024, 3, 5, 12);
    f.store->addReading(reading("early", "t1", DateTime::local(2024, 3, 4, 8)));
    f.store->addReading(reading("late1", "t1", DateTime::local(2024, 3, 5, 23, 59, 59)));
    f.store->addReading(reading("late2", "t1", DateTime::local(2024, 3, 5, 23, 59, 59)));
    // Midnight belongs to the new day, so this reading must stay out of the stock of 5 March
    // although it is one second after the late ones.
    f.store->addReading(reading("next", "t1", DateTime::local(2024, 3, 6, 0)));
    f.store->addReading(reading("t2old", "t2", DateTime::local(2024, 3, 1, 9), 5000));

    EXPECT_EQ(f.store->latestReading("t1")->id, "next");
    // The limit is the end of 5 March, which shuts out "next" and leaves two readings at 23:59:59.
    EXPECT_EQ(f.store->latestReading("t1", day.endOfLocalDay())->id, "late1"); // first entered
    std::vector<std::string> order;
    for (const Reading* r : f.store->readingsOf("t1"))
        order.push_back(r->id);
    // Newest first, but readings of equal time keep the order of entry, so late1 stands before
    // late2. A plain reversal of the entered list would swap them.
    EXPECT_EQ(order, (std::vector<std::string>{"next", "late1", "late2", "early"}));
    EXPECT_EQ(f.store->readingCount(), 5u);

    const PlantStock stock = f.store->stockOn(day);
    // One entry for each tank of the active plant, in tank order, so index 0 is t1 and index 1 is
    // t2.
    ASSERT_EQ(stock.stocks.size(), 2u);
    EXPECT_EQ(stock.stocks[0].reading->id, "late1");
    EXPECT_FALSE(stock.stocks[0].carriedForward);
    EXPECT_EQ(stock.stocks[1].reading->id, "t2old");
    // t2 has no reading on 5 March, so its last one, of 1 March, stands in and is marked as
    // carried forward. t1 was dipped on the day itself.
    EXPECT_TRUE(stock.stocks[1].carriedForward);
    EXPECT_TRUE(stock.hasAnyReading());

    // A day before the first reading still gives a stock. Its total of 0 looks the same as empty
    // tanks, and hasAnyReading() tells the two apart.
    const PlantStock before = f.store->stockOn(DateTime::local(2024, 2, 1));
    EXPECT_FALSE(before.hasAnyReading());
    EXPECT_EQ(before.totalMt(), 0);
}

// Readings entered out of time order (a late entry, a corrected time): the reading in force at
// each time is still the latest not after it, of equal times the one entered first.
TEST(AppStore, LatestReadingOfReadingsEnteredOutOfOrder) {
    Fixture f;
    f.store->savePlant(plant("p1"));
    f.store->saveTank(tank("t1", "p1", "T1"));
    const auto at = [](int day, int hour) { return DateTime::local(2024, 3, day, hour); };
    // The order of this list is the order of entry: d3b and d5b repeat the times of d3a and d5 but
    // come later, so they must lose each tie.
    for (const auto& [id, time] : std::vector<std::pair<std::string, DateTime>>{{"d5", at(5, 8)},
                                                                                {"d3a", at(3, 8)},
                                                                                {"d7", at(7, 8)},
                                                                                {"d3b", at(3, 8)},
                                                                                {"d1", at(1, 8)},
                                                                                {"d5b", at(5, 8)}})
        f.store->addReading(reading(id, "t1", time));
    // A moment in March 2024 and the id of the reading in force then, with "none" for a null
    // result.
    struct Case {
        int day;
        int hour;
        std::string id;
    };
    // The limit is inclusive: at 08:00 on day 1 d1 already counts, while an hour earlier there is
    // nothing. On day 4 at 00:00 the reading in force is d3a from the day before, as d5 is still
    // to come.
    const std::vector<Case> cases = {{1, 7, "none"}, {1, 8, "d1"},  {2, 12, "d1"},
                                     {3, 8, "d3a"},  {4, 0, "d3a"}, {5, 8, "d5"},
                                     {6, 23, "d5"},  {7, 8, "d7"},  {9, 0, "d7"}};
    for (const Case& c : cases) {
        const Reading* found = f.store->latestReading("t1", at(c.day, c.hour));
        EXPECT_EQ(found ? found->id : "none", c.id) << "day " << c.day << " hour " << c.hour;
    }
    // A long list in order with two readings entered late, one at a time already taken.
    f.store->saveTank(tank("t2", "p1", "T2"));
    // Entered in time order, in1 to in20, so that the late entries below have to find their place
    // in the middle of a long list.
    for (int day = 1; day <= 20; ++day)
        f.store->addReading(reading("in" + std::to_string(day), "t2", at(day, 8)));
    f.store->addReading(reading("late5", "t2", at(5, 8)));
    f.store->addReading(reading("late3", "t2", at(3, 12)));
    // in5 and late5 are both at 08:00 on day 5, and in5 was entered first.
    EXPECT_EQ(f.store->latestReading("t2", at(5, 9))->id, "in5");
    // late3, at 12:00 on day 3, is newer than in3 at 08:00, and in4 only starts at 08:00 on day 4.
    // At 11:00 on day 3, in the next check, late3 is not yet in force.
    EXPECT_EQ(f.store->latestReading("t2", at(4, 0))->id, "late3");
    EXPECT_EQ(f.store->latestReading("t2", at(3, 11))->id, "in3");
    EXPECT_EQ(f.store->latestReading("t2")->id, "in20");

    // A correction that moves the latest reading before the others.
    Reading moved = *f.store->readingById("t1", "d7");
    // d7 goes from day 7 to day 2, between d1 and d3a. The newest is then d5, and d7 takes over
    // from d1 for times shortly after its new place, so both the old and the new position have to
    // be brought up to date.
    moved.at = at(2, 8);
    f.store->updateReading(moved);
    EXPECT_EQ(f.store->latestReading("t1")->id, "d5");
    EXPECT_EQ(f.store->latestReading("t1", at(2, 9))->id, "d7");
}

TEST(AppStore, EachChangeAnnouncesOnceThenWritesItsKeysInOneBatch) {
    Fixture f;
    int announcements = 0;
    std::size_t batchesAtAnnouncement = 0;
    // Notes how many batches the backend had at the moment of the announcement, which is how the
    // order of announcing and writing is observed.
    f.store->addListener([&] {
        ++announcements;
        batchesAtAnnouncement = f.backend->batches.size();
    });
    // Runs one change and expects one announcement and one batch with these keys in this order. A
    // leading minus marks a key that is removed instead of written.
    auto expectChange = [&](auto&& change, std::vector<std::string> keys) {
        const int before = announcements;
        const std::size_t batches = f.backend->batches.size();
        change();
        EXPECT_EQ(announcements, before + 1);
        EXPECT_EQ(batchesAtAnnouncement, batches); // announced before writing
        // Asserted before lastKeys() is looked at, since without a new batch that would describe
        // an earlier change. The assertion leaves only this lambda, so the test goes on with the
        // next change.
        ASSERT_EQ(f.backend->batches.size(), batches + 1);
        EXPECT_EQ(f.backend->lastKeys(), keys);
    };

    // The settings are written too, because the first plant also becomes the active one.
    expectChange([&] { f.store->savePlant(plant("p1")); }, {"kv1.plants", "kv1.settings"});
    expectChange([&] { f.store->saveTank(tank("t1", "p1", "T1")); }, {"kv1.tanks"});
    expectChange([&] { f.store->saveTank(tank("t2", "p1", "T2")); }, {"kv1.tanks"});
    const Reading a = reading("a", "t1", DateTime::local(2024, 1, 1, 8));
    const Reading b = reading("b", "t1", DateTime::local(2024, 1, 1, 9), 15000);
    // Nothing has been corrected yet, so the tank has no versions to write and their key is
    // removed along with the write of the readings.
    expectChange([&] { f.store->addReading(a); }, {"kv1.readings.t1", "-kv1.versions.t1"});
    expectChange(
        [&] {
            Reading corrected = a;
            // The first correction of the tank: from here on it has a kept version, and its
            // versions text is written instead of removed.
            corrected.dip = 12;
            f.store->updateReading(corrected);
        },
        {"kv1.readings.t1", "kv1.versions.t1"});
    // Brings in reading b and tags both readings, so the tank's texts change together with the
    // receipts. One batch keeps a receipt from being stored without its readings.
    expectChange([&] { f.store->saveReceipt(receipt("r1", "a", "b"), b, a); },
                 {"kv1.readings.t1", "kv1.versions.t1", "kv1.receipts"});
    // The readings are written again because their receipt tags are cleared.
    expectChange([&] { f.store->deleteReceipt(*f.store->receiptById("r1")); },
                 {"kv1.readings.t1", "kv1.versions.t1", "kv1.receipts"});
    expectChange([&] { f.store->updateSettings([](AppSettings& s) { s.themeMode = "dark"; }); },
                 {"kv1.settings"});
    // t2 is in no receipt, so the receipts text is left alone, unlike when t1 is deleted further
    // down.
    expectChange([&] { f.store->deleteTank("t2"); },
                 {"kv1.tanks", "-kv1.readings.t2", "-kv1.versions.t2"});
    // Gives t1 a receipt again, so that deleting the tank later has one to take along.
    expectChange([&] { f.store->saveReceipt(receipt("r2", "a", "b"), b, a); },
                 {"kv1.readings.t1", "kv1.versions.t1", "kv1.receipts"});
    // The last reading with versions leaves: so does the tank's versions text.
    expectChange([&] { f.store->deleteReading(a, "typed twice"); },
                 {"kv1.readings.t1", "-kv1.versions.t1", "kv1.deleted.t1"});
    // A tank goes with everything it held, its deleted readings too.
    expectChange(
        [&] { f.store->deleteTank("t1"); },
        {"kv1.tanks", "kv1.receipts", "-kv1.readings.t1", "-kv1.versions.t1", "-kv1.deleted.t1"});
    EXPECT_TRUE(f.store->deletedReadingsOf("t1").empty());
    EXPECT_TRUE(f.store->receipts().empty());
}

TEST(AppStore, ReceiptTagsFollowTheReceiptsThatNameAReading) {
    Fixture f;
    f.store->savePlant(plant("p1"));
    f.store->saveTank(tank("t1", "p1", "T1"));
    const Reading round = reading("round", "t1", DateTime::local(2024, 1, 1, 8));
    const Reading after1 = reading("after1", "t1", DateTime::local(2024, 1, 1, 10), 15000);
    const Reading after2 = reading("after2", "t1", DateTime::local(2024, 1, 1, 12), 18000);
    f.store->addReading(round);
    // after1 was not added before: saveReceipt() stores the readings it is given as well as the
    // receipt.
    f.store->saveReceipt(receipt("r1", "round", "after1"), after1, round);
    EXPECT_EQ(f.store->readingById("t1", "round")->tag, "receipt-before");
    EXPECT_EQ(f.store->readingById("t1", "after1")->tag, "receipt-after");
    EXPECT_EQ(f.store->receiptOfReading(*f.store->readingById("t1", "after1"))->id, "r1");

    // A second receipt from the same before reading keeps its tag.
    Reading before2 = *f.store->readingById("t1", "round");
    // before2 is read back from the store, so it already carries the tag that r1 gave it.
    f.store->saveReceipt(receipt("r2", "round", "after2"), after2, before2);
    f.store->deleteReceipt(*f.store->receiptById("r1"));
    EXPECT_EQ(f.store->readingById("t1", "round")->tag, "receipt-before"); // r2 still names it
    // No receipt names after1 any more, so its tag goes, while the reading itself stays.
    EXPECT_EQ(f.store->readingById("t1", "after1")->tag, "");
    f.store->deleteReceipt(*f.store->receiptById("r2"));
    EXPECT_EQ(f.store->readingById("t1", "round")->tag, "");
    EXPECT_EQ(f.store->readingCount(), 3u); // the readings stay
}

// Newest first by the after reading: one whose after reading is gone counts from its creation,
// one whose after reading lost its tag is still found, equal times keep the saved order, and
// other sites' receipts stay out.
TEST(AppStore, ActiveReceiptsNewestFirstByTheirAfterReading) {
    Fixture f;
    f.store->savePlant(plant("p1"));
    f.store->savePlant(plant("p2"));
    ASSERT_EQ(f.store->activePlant()->id, "p1");
    f.store->saveTank(tank("t1", "p1", "T1"));
    f.store->saveTank(tank("t2", "p1", "T2"));
    f.store->saveTank(tank("t3", "p2", "T3"));
    const auto day = [](int d) { return DateTime::local(2024, 1, d, 10); };
    // Saves a receipt whose readings are named after it: rA gets rAb and, an hour later, rAa on
    // the given day. Each createdAt is the same, so the order can come only from the after
    // readings until one of these is changed.
    const auto save = [&](const std::string& id, const std::string& tankId, int afterDay) {
        Receipt r = records::receipt(id, tankId == "t3" ? "p2" : "p1", tankId, id + "b", id + "a");
        r.createdAt = day(1); // entered before any of them was dipped
        f.store->saveReceipt(r, reading(id + "a", tankId, day(afterDay)),
                             reading(id + "b", tankId, day(afterDay).addMicros(-3'600'000'000)));
    };
    save("rA", "t1", 5);
    save("rB", "t2", 7);
    save("rC", "t1", 2);
    save("rD", "t2", 8);
    save("rE", "t1", 5);
    // The newest of all, but at site p2, so it would head the list if other sites were let in.
    save("rF", "t3", 9);
    // rC's after reading deleted: dated by its creation, moved later.
    Receipt c = *f.store->receiptById("rC");
    // Day 6 lies between rB on day 7 and rA on day 5, so the place of rC shows that its creation
    // time was used and not its old after reading of day 2.
    c.createdAt = day(6);
    // Done while both readings still exist, since the call has to be given them.
    f.store->saveReceipt(c, *f.store->readingById("t1", "rCa"), *f.store->readingById("t1", "rCb"));
    f.store->deleteReading(*f.store->readingById("t1", "rCa"));
    // rD's after reading without its tag.
    Reading untagged = *f.store->readingById("t2", "rDa");
    // The receipt still names this reading by id, so finding it must not depend on the tag.
    untagged.tag.clear();
    f.store->updateReading(untagged);
    // Makes sure that updateReading() kept the empty tag. Had it been put back, the order below
    // would prove nothing about untagged readings.
    ASSERT_EQ(f.store->readingById("t2", "rDa")->tag, "");

    std::vector<std::string> order;
    for (const Receipt* r : f.store->activeReceipts())
        order.push_back(r->id);
    // By day: rD 8, rB 7, rC 6 from its creation, then rA and rE both on 5, where rA was saved
    // first.
    EXPECT_EQ(order, (std::vector<std::string>{"rD", "rB", "rC", "rA", "rE"}));
}

TEST(AppStore, SuggestsTheNextFormNumberPerKind) {
    Fixture f;
    f.store->savePlant(plant("p1"));
    EXPECT_EQ(f.store->suggestFormNo(ReceiptKind::receipt), "");
    int second = 0;
    // Saves a receipt without real readings, as only its kind, number and creation time matter
    // here. Each is created one second after the one before, so which is the latest is never a
    // tie.
    auto add = [&](std::string id, ReceiptKind kind, std::string formNo) {
        Receipt r = receipt(std::move(id), "", "", kind);
        r.formNo = std::move(formNo);
        r.createdAt = DateTime::fromMicros(1'700'000'000'000'000 + ++second * 1'000'000LL);
        f.store->saveReceipt(r, Reading{}, Reading{});
    };
    add("r1", ReceiptKind::receipt, "");
    // A receipt without a form number gives nothing to count on from, the same as no receipt at
    // all.
    EXPECT_EQ(f.store->suggestFormNo(ReceiptKind::receipt), "");
    add("r2", ReceiptKind::receipt, "FD/0099");
    add("r3", ReceiptKind::transfer, "T-9");
    add("r4", ReceiptKind::receipt, "");
    // r4 is newer but has no number and r3 is of the other kind, so the suggestion comes from r2.
    // The digits at the end go from 0099 to 0100 with their width and the text before them kept.
    EXPECT_EQ(f.store->suggestFormNo(ReceiptKind::receipt), "FD/0100");
    // T-9 has no leading zero to use up, so the number grows by a digit.
    EXPECT_EQ(f.store->suggestFormNo(ReceiptKind::transfer), "T-10");
}

TEST(AppStore, LoadStopsAtTheFirstDamagedKeyAndKeepsACopy) {
    Fixture good;
    good.store->savePlant(plant("p1"));
    good.store->saveTank(tank("t1", "p1", "T1"));
    good.store->addReading(reading("a", "t1", DateTime::local(2024, 1, 1)));
    // Names the one reading as both before and after, which is enough to have a receipt in the
    // stored data.
    Receipt r = receipt("r1", "a", "a");
    good.store->saveReceipt(r, *good.store->readingById("t1", "a"),
                            *good.store->readingById("t1", "a"));
    // A copy of a whole, readable profile, from which each damaged one below is made by changing a
    // single key.
    const auto stored = good.backend->texts;

    {
        auto damaged = stored;
        // Cut off in the middle of a record. Plants are read before tanks and stay, while readings
        // and receipts come after and are not loaded even though their own texts are whole.
        damaged["kv1.tanks"] = "[{\"id\":\"t1\"";
        Fixture f(damaged);
        EXPECT_EQ(f.store->plants().size(), 1u);
        EXPECT_TRUE(f.store->tanks().empty());
        EXPECT_EQ(f.store->readingCount(), 0u);
        EXPECT_TRUE(f.store->receipts().empty());
        EXPECT_EQ(
            std::count(f.backend->readsLog.begin(), f.backend->readsLog.end(), "kv1.receipts"),
            0); // never read
        ASSERT_EQ(f.log.size(), 1u);
        EXPECT_TRUE(f.log[0].starts_with("Korvane: could not read saved data: ")) << f.log[0];
        ASSERT_TRUE(f.store->loadProblem());
        EXPECT_EQ(f.store->loadProblem()->copyLocation, "/copies/recovery");
        EXPECT_EQ(f.backend->copy, damaged); // everything as it was, before any write

        // Saving now replaces the tank list, but the copy still holds the unread tanks.
        f.store->saveTank(tank("t9", "p1", "New"));
        EXPECT_EQ(f.backend->copy.at("kv1.tanks"), damaged.at("kv1.tanks"));
    }
    {
        auto missingReadings = stored;
        // A missing key counts as an empty list and not as damage: loading goes on to the receipts
        // and nothing is logged.
        missingReadings.erase("kv1.readings.t1");
        Fixture f(missingReadings);
        EXPECT_TRUE(f.store->readingsOf("t1").empty());
        EXPECT_EQ(f.store->receipts().size(), 1u);
        EXPECT_TRUE(f.log.empty());
    }

    // Each key damaged in turn: what was read before it stays, the rest keeps its start value.
    const struct {
        // Each row names the key to damage, the text to put there and what must still be loaded.
        // Going down the rows the counts fill up one by one, which pins the order of reading:
        // settings, plants, tanks, readings, receipts, then the rest. Some texts are valid JSON
        // with a wrong type or shape, which has to count as damage too.
        const char* key;
        const char* text;
        bool settings;
        std::size_t plants, tanks, readings, receipts;
        bool undo;
    } cases[] = {
        {"kv1.settings", "{\"setupDone\":\"yes\"}", false, 0, 0, 0, 0, false},
        {"kv1.plants", "{}", true, 0, 0, 0, 0, false},
        {"kv1.tanks", "[{\"id\":7}]", true, 1, 0, 0, 0, false},
        {"kv1.readings.t1", "[{\"id\":\"x\",\"dip\":\"deep\"}]", true, 1, 1, 0, 0, false},
        {"kv1.receipts", "[1]", true, 1, 1, 1, 0, false},
        {"kv1.safety", "{\"format\":\"other\"}", true, 1, 1, 1, 1, false},
        // Deleted readings are read after everything in use.
        {"kv1.deleted.t1", "[{\"id\":3}]", true, 1, 1, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto damaged = stored;
        // Also adds a key that the whole profile lacks, such as kv1.deleted.t1, since no reading
        // was deleted there.
        damaged[c.key] = c.text;
        Fixture f(damaged);
        // Saving the first plant set activePlantId, so having a value shows that the stored
        // settings were read and not the defaults.
        EXPECT_EQ(f.store->settings().activePlantId.has_value(), c.settings);
        EXPECT_EQ(f.store->plants().size(), c.plants);
        EXPECT_EQ(f.store->tanks().size(), c.tanks);
        EXPECT_EQ(f.store->readingCount(), c.readings);
        EXPECT_EQ(f.store->receipts().size(), c.receipts);
        EXPECT_EQ(f.store->lastRestoreAt().has_value(), c.undo);
        ASSERT_EQ(f.log.size(), 1u);
        EXPECT_NE(f.log[0].find(c.key), std::string::npos) << f.log[0]; // says which key
        EXPECT_EQ(f.backend->copy, damaged);
    }
}

// A backend whose data cannot be changed a key at a time gets everything the store holds, so
// that what was read and shown is kept with the change.
// Reading in the background ends as open() does, damage and all: every query waits for the
// whole load (and starts one held until asked), and closing the store before the load ends, or
// before a held one starts, stops it.
TEST(AppStore, OpenedInBackgroundItReadsAsOpenDoes) {
    Fixture good;
    good.store->savePlant(plant("p1"));
    for (const char* id : {"t1", "t2", "t3"}) {
        good.store->saveTank(tank(id, "p1", id));
        good.store->addReading(reading(std::string("a") + id, id, DateTime::local(2024, 1, 1)));
    }
    good.store->saveReceipt(receipt("r1", "at1", "at1"), *good.store->readingById("t1", "at1"),
                            *good.store->readingById("t1", "at1"));
    // Each entry is a set of keys to overwrite, and the empty one leaves the data whole. The
    // damage sits at different stages of the load, once in the middle of the tanks' readings, so
    // that background reading has to stop where open() does.
    const std::map<std::string, std::string> cases[] = {
        {},
        {{"kv1.readings.t2", "[{\"id\":\"x\",\"dip\":\"deep\"}]"}},
        {{"kv1.receipts", "[1]"}},
        {{"kv1.deleted.t3", "[{\"id\":3}]"}},
        {{"kv1.tanks", "[{\"id\":7}]"}},
    };
    // True starts the load by itself, and false leaves it held until the first query.
    for (const bool startAtOnce : {true, false})
        for (const auto& damage : cases) {
            auto texts = good.backend->texts;
            for (const auto& [key, text] : damage)
                texts[key] = text;
            SCOPED_TRACE((damage.empty() ? "whole" : damage.begin()->first) +
                         (startAtOnce ? ", at once" : ", when asked"));
            // The reference: the same texts opened in the ordinary way. Its log is complete before
            // the next seam takes over, so the lines of the two loads do not mix.
            Fixture whole(texts);
            std::vector<std::string> log;
            const SeamScope logged =
                diagnosticLogSeam().replace([&](const std::string& line) { log.push_back(line); });
            auto owned = std::make_unique<FakeBackend>();
            owned->texts = texts;
            // Stays valid after the move below, which hands over the pointer and leaves the object
            // where it is.
            FakeBackend& backend = *owned;
            // Declared after the log and its seam, so that the store is closed first and a load
            // can still log until then.
            auto store = AppStore::openInBackground(std::move(owned));
            if (startAtOnce)
                store->startReading();
            else if (store->readsInBackground()) {
                // Time enough for a load started by mistake to finish and be noticed. This is
                // checked only if the store does read in the background.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                EXPECT_FALSE(store->loadFinished()); // nothing asked for the readings yet
            }
            // The first query, which starts a held load and waits for its end. It has to come
            // before the comparisons of the log and the copy below, which do not wait by
            // themselves.
            EXPECT_EQ(store->readingCount(), whole.store->readingCount());
            EXPECT_TRUE(store->loadFinished());
            for (const char* id : {"t1", "t2", "t3"})
                EXPECT_TRUE(std::ranges::equal(store->readingsAsEntered(id),
                                               whole.store->readingsAsEntered(id)));
            EXPECT_EQ(store->receipts().size(), whole.store->receipts().size());
            EXPECT_EQ(store->loadProblem().has_value(), whole.store->loadProblem().has_value());
            // The same lines in the same order, so damage is reported once and in the same words
            // either way.
            EXPECT_EQ(log, whole.log);
            EXPECT_EQ(backend.copy, whole.backend->copy);
        }

    // Closes each store without asking it anything: odd rounds with a load just started, even
    // rounds with one still held. There is nothing to compare, and the test passes if closing
    // neither hangs nor crashes. The repeats vary how far a started load has come.
    for (int i = 0; i < 20; ++i) {
        auto owned = std::make_unique<FakeBackend>();
        owned->texts = good.backend->texts;
        auto store = AppStore::openInBackground(std::move(owned));
        if (i % 2)
            store->startReading();
    }
}

TEST(AppStore, ABackendThatReplacesEverythingGetsEverything) {
    Fixture good;
    good.store->savePlant(plant("p1"));
    good.store->saveTank(tank("t1", "p1", "T1"));
    good.store->addReading(reading("a", "t1", DateTime::local(2024, 1, 1)));
    auto damaged = good.backend->texts;
    damaged["kv1.receipts"] = "[1]"; // read last: everything else loads
    // A key the store does not know, there to see whether it outlives the replacement.
    damaged["kv1.other"] = "not read";

    Fixture f(damaged);
    // The damaged receipts must have been noticed, or the write below would not start from a
    // partly loaded store.
    ASSERT_TRUE(f.store->loadProblem());
    f.backend->replaceOnNextWrite = true;
    f.store->saveTank(tank("t2", "p1", "T2"));
    // Everything held comes first, and the change's own key follows at the end, which is why
    // kv1.tanks appears twice. Tanks without versions have that key removed, and t2 is included
    // although it has no readings.
    EXPECT_EQ(f.backend->lastKeys(),
              (std::vector<std::string>{"kv1.settings", "kv1.plants", "kv1.tanks", "kv1.receipts",
                                        "kv1.readings.t1", "-kv1.versions.t1", "kv1.readings.t2",
                                        "-kv1.versions.t2", "kv1.tanks"}));
    // Starts from the whole profile, so the comparison also shows that kv1.other is gone. The
    // unread receipts become an empty list, because that is what the store holds.
    auto expected = good.backend->texts;
    expected["kv1.tanks"] = recordsJson(f.store->tanks());
    expected["kv1.receipts"] = "[]";
    expected["kv1.readings.t2"] = "[]";
    EXPECT_EQ(f.backend->texts, expected);

    // Once replaced, a change writes its own keys again.
    f.store->deleteReading(*f.store->readingById("t1", "a"));
    EXPECT_EQ(f.backend->lastKeys(),
              (std::vector<std::string>{"kv1.readings.t1", "-kv1.versions.t1", "kv1.deleted.t1"}));
}

TEST(AppStore, WithoutACopyOfUnreadDataNothingIsWritten) {
    FakeBackend* backend = nullptr;
    // Built by hand and not with Fixture, because failPreserve has to be set before open() tries
    // to make the copy.
    auto owned = std::make_unique<FakeBackend>();
    owned->texts["kv1.settings"] = "not json";
    owned->failPreserve = true;
    backend = owned.get();
    std::unique_ptr<AppStore> store;
    {
        const SeamScope quiet = diagnosticLogSeam().replace([](const std::string&) {});
        store = AppStore::open(std::move(owned));
    }
    ASSERT_TRUE(store->loadProblem());
    // An empty location is how a load problem says that no copy was made.
    EXPECT_EQ(store->loadProblem()->copyLocation, "");
    // A write now could replace the only remaining text of the settings, so the store refuses it
    // before the backend is touched.
    EXPECT_THROW(store->savePlant(plant("p1")), StorageError);
    EXPECT_TRUE(store->plants().empty()); // refused, so not shown as saved either
    EXPECT_EQ(backend->texts.at("kv1.settings"), "not json");
}

// A refused write leaves memory as it was before the change: as a new start over the same
// backend reads it. The next successful write of the same keys stores nothing of the refused
// change, and trying the change again stores it once.
TEST(AppStore, ARefusedWriteLeavesMemoryAsStored) {
    // A fixed time, because two sites are compared text for text below and anything stamped with
    // the current time, such as the moment a version was replaced, has to match.
    const SeamScope clock =
        Clock::seam().replace([] { return DateTime::local(2024, 6, 1, 12, 0, 0); });
    const auto at = [](int hour) { return DateTime::local(2024, 5, 1, hour); };

    // One plant with no site chosen; tank t1 with a receipt between dips a and b and a round dip
    // c, corrected once; tank t2 with one dip.
    struct Site {
        // Declared before the store, whose initializer takes ownership of it. The other order
        // would hand over a pointer that is not set yet.
        FakeBackend* backend = new FakeBackend;
        std::unique_ptr<AppStore> store = AppStore::open(std::unique_ptr<StorageBackend>(backend));
        explicit Site(const std::function<DateTime(int)>& at) {
            store->savePlant(plant("p1"));
            // With no site chosen, saving a new plant makes that one active. The refused write
            // then has two things to take back, the plant and the settings.
            store->updateSettings([](AppSettings& s) { s.activePlantId.reset(); });
            store->saveTank(tank("t1", "p1", "T1"));
            store->saveTank(tank("t2", "p1", "T2"));
            const Reading a = reading("a", "t1", at(8));
            const Reading b = reading("b", "t1", at(10), 15000);
            store->saveReceipt(receipt("r1", "a", "b"), b, a);
            store->addReading(reading("c", "t1", at(12), 14000));
            Reading corrected = *store->readingById("t1", "c");
            // Gives c a kept version, so that undoing a second correction must bring back the
            // first one and not an empty history.
            corrected.temp = 16;
            store->updateReading(corrected);
            store->addReading(reading("e", "t2", at(9), 5000));
        }
    };
    // Everything memory holds, as a new start would read it back.
    const auto memory = [](const AppStore& store) {
        // One string for the whole state, so that a single comparison catches a leftover in any
        // exported list. Whether a restore took place is added separately.
        return store.exportBackup() + (store.lastRestoreAt() ? "restored" : "");
    };
    const auto reopened = [&](const FakeBackend& backend) {
        // Opens a copy of the texts, so the look at what is stored leaves the site's own backend
        // untouched.
        auto copy = std::make_unique<FakeBackend>();
        copy->texts = backend.texts;
        return memory(*AppStore::open(std::move(copy)));
    };
    // A successful write of every key the changes below touch, each from what memory holds.
    const auto writeEverything = [&](AppStore& store) {
        // Passes copies here and below instead of references into the lists that the call is about
        // to change.
        store.savePlant(Plant(*store.activePlant()));
        store.saveTank(Tank(*store.tankById("t1")));
        store.addReading(reading("later1", "t1", at(20)));
        store.addReading(reading("later2", "t2", at(20)));
        store.saveReceipt(records::receipt("r9", "p1", "t2", "later2", "x9"),
                          reading("x9", "t2", at(21), 9000),
                          Reading(*store.readingById("t2", "later2")));
        store.addReading(reading("later3", "t1", at(22)));
        // Added only to be deleted, so that the text of deleted readings is written as well.
        store.deleteReading(Reading(*store.readingById("t1", "later3")), "typed twice");
    };

    // Each change runs on a fresh site. They range from a single key to several at once, such as a
    // tank with its receipt, where undoing part of it would show.
    const struct {
        const char* name;
        std::function<void(AppStore&)> change;
    } changes[] = {
        {"savePlant, an edit",
         [](AppStore& s) {
             Plant p = *s.activePlant();
             // Changes a copy, because the store's own records may be altered only through its
             // calls.
             p.name = "Renamed";
             s.savePlant(p);
         }},
        {"savePlant, a new plant that becomes the active one",
         [](AppStore& s) { s.savePlant(plant("p2")); }},
        {"saveTank, an edit",
         [](AppStore& s) {
             Tank t = *s.tankById("t1");
             t.name = "Renamed";
             t.deadStockMt = 3;
             s.saveTank(t);
         }},
        {"saveTank, a new tank", [](AppStore& s) { s.saveTank(tank("t3", "p1", "T3")); }},
        {"deleteTank, with a receipt", [](AppStore& s) { s.deleteTank("t1"); }},
        {"deleteTank, without receipts", [](AppStore& s) { s.deleteTank("t2"); }},
        {"addReading", [&](AppStore& s) { s.addReading(reading("d", "t1", at(14), 13000)); }},
        {"updateReading",
         [](AppStore& s) {
             Reading r = *s.readingById("t1", "a");
             r.vol = 11000;
             r.dip = 1100;
             r.editedAt = Clock::now();
             r.editReason = "misread";
             s.updateReading(r);
         }},
        {"updateReading, a second correction",
         [](AppStore& s) {
             Reading r = *s.readingById("t1", "c");
             r.dens = 900;
             r.editReason = "re-tested";
             s.updateReading(r);
         }},
        {"deleteReading, of a receipt",
         [](AppStore& s) { s.deleteReading(*s.readingById("t1", "b"), "wrong tank"); }},
        {"saveReceipt, a new one from a round dip",
         [&](AppStore& s) {
             // c is a round dip with a kept version and gets a receipt tag, while d is new.
             // Undoing this means clearing a tag, dropping a reading and dropping a receipt.
             s.saveReceipt(receipt("r2", "c", "d"), reading("d", "t1", at(14), 18000),
                           *s.readingById("t1", "c"));
         }},
        {"saveReceipt, an edit",
         [](AppStore& s) {
             Receipt r = *s.receiptById("r1");
             r.supplier = "Other";
             s.saveReceipt(r, *s.readingById("t1", "b"), *s.readingById("t1", "a"));
         }},
        {"deleteReceipt", [](AppStore& s) { s.deleteReceipt(*s.receiptById("r1")); }},
        {"updateSettings",
         [](AppStore& s) { s.updateSettings([](AppSettings& x) { x.themeMode = "dark"; }); }},
        {"markBackedUp", [](AppStore& s) { s.markBackedUp(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        Site site(at);
        const std::string before = memory(*site.store);
        const auto storedBefore = site.backend->texts;
        std::vector<std::string> heard;
        // Takes the whole state at each announcement, which also requires that the store can be
        // queried from inside a listener.
        site.store->addListener([&] { heard.push_back(memory(*site.store)); });

        site.backend->failNextApply = true;
        EXPECT_THROW(c.change(*site.store), StorageError);
        EXPECT_EQ(site.backend->texts, storedBefore);
        // The announcement comes before the write, so listeners have already shown the change when
        // the backend refuses it. The second one lets them show the old state again.
        ASSERT_EQ(heard.size(), 2u); // the change, then its undoing
        EXPECT_NE(heard[0], before);
        EXPECT_EQ(heard[1], before);
        EXPECT_EQ(memory(*site.store), before);
        // Compares with a new start and not only with the earlier memory, so that memory and
        // backend are known to agree after the refusal.
        EXPECT_EQ(memory(*site.store), reopened(*site.backend));

        // Against a site that never saw the refused change.
        Site twin(at);
        // Writes each key from memory on both sites. A trace of the refused change that the memory
        // comparison cannot see would be stored here and make the texts differ.
        writeEverything(*site.store);
        writeEverything(*twin.store);
        EXPECT_EQ(site.backend->texts, twin.backend->texts);

        // Tried again on both, the change must give equal texts. If the refused attempt had left a
        // record or a version behind, this site would have it twice.
        c.change(*site.store);
        c.change(*twin.store);
        EXPECT_EQ(site.backend->texts, twin.backend->texts);
        EXPECT_EQ(memory(*site.store), reopened(*site.backend));
    }
}

// A correction keeps what it replaced and a deletion keeps the reading, with when and why; a new
// start reads them back, and nothing a caller passes changes or drops a kept version.
TEST(AppStore, CorrectionsAndDeletionsKeepWhatTheyReplaced) {
    DateTime now = DateTime::local(2024, 6, 1, 12);
    // Holds now by reference, so assigning to the variable later in the test moves the clock.
    const SeamScope clock = Clock::seam().replace([&] { return now; });
    Fixture f;
    f.store->savePlant(plant("p1"));
    f.store->saveTank(tank("t1", "p1", "T1"));
    const Reading original = reading("a", "t1", DateTime::local(2024, 5, 1, 8), 10000);
    f.store->addReading(original);

    Reading first = original;
    first.vol = 11000;
    // The time and reason given with a correction describe the reading it replaces, so they turn
    // up in version 0 together with the original values.
    first.editedAt = DateTime::local(2024, 5, 1, 9);
    first.editReason = "misread";
    f.store->updateReading(first);
    Reading second = *f.store->readingById("t1", "a");
    second.temp = 20;
    second.editedAt.reset(); // replaced now
    second.editReason = "";
    // A caller may pass a reading without its history. The store has to keep what it has, so this
    // must not drop version 0.
    second.versions = {};
    f.store->updateReading(second);
    f.store->updateReading(*f.store->readingById("t1", "a")); // no change, no version
    // A receipt saved again with copies that lack them keeps them all the same.
    Reading copy = *f.store->readingById("t1", "a");
    copy.versions = {};
    // Saving the receipt tags the reading, but a tag is not a correction: the count of versions
    // below is still 2.
    f.store->saveReceipt(receipt("r1", "a", "a"), copy, copy);

    // A reference into the store, so it is of use only until the reading is deleted further down.
    const Reading& stored = *f.store->readingById("t1", "a");
    // The long readings text holds the readings in force only; the versions have a text of
    // their own, which a correction adds to.
    EXPECT_EQ(f.backend->texts.at("kv1.readings.t1").find("versions"), std::string::npos);
    EXPECT_NE(f.backend->texts.at("kv1.versions.t1").find("misread"), std::string::npos);
    ASSERT_EQ(stored.versions.size(), 2u);
    const auto versions = stored.versions.all();
    EXPECT_EQ(versions[0].reading, original);
    EXPECT_EQ(versions[0].replacedAt, DateTime::local(2024, 5, 1, 9));
    EXPECT_EQ(versions[0].reason, "misread");
    // first was passed without versions, and the kept one equals it: a version holds the values
    // alone and not the history before them.
    EXPECT_EQ(versions[1].reading, first);
    EXPECT_EQ(versions[1].replacedAt, now);
    EXPECT_EQ(versions[1].reason, "");
    EXPECT_FALSE(versions[0].deleted || versions[1].deleted);
    EXPECT_EQ(stored.temp, 20);

    now = DateTime::local(2024, 6, 2, 7);
    // Copied before the deletion, after which stored must not be used.
    Reading last = stored;
    f.store->deleteReading(stored, "wrong tank");
    EXPECT_EQ(f.store->readingById("t1", "a"), nullptr);
    ASSERT_EQ(f.store->deletedReadingsOf("t1").size(), 1u);
    const Reading& deleted = f.store->deletedReadingsOf("t1")[0];
    // Two from the corrections and one from the deletion, which keeps the final values as the last
    // version. corrections() leaves that last one out and gives 2.
    ASSERT_EQ(deleted.versions.size(), 3u);
    EXPECT_TRUE(deleted.deleted());
    EXPECT_EQ(deleted.versions.back().replacedAt, now);
    EXPECT_EQ(deleted.versions.back().reason, "wrong tank");
    // Cleared for the comparison, as a kept reading carries no versions of its own.
    last.versions = {};
    EXPECT_EQ(deleted.versions.back().reading, last);
    EXPECT_EQ(deleted.corrections(), 2u);
    f.store->deleteReading(reading("gone", "t1", now)); // not there: nothing to keep
    EXPECT_EQ(f.store->deletedReadingsOf("t1").size(), 1u);

    Fixture reopened(f.backend->texts);
    EXPECT_EQ(reopened.store->exportBackup(), f.store->exportBackup());
    // Compared in full, so the versions and their times and reasons have to come through writing
    // and reading unchanged.
    EXPECT_EQ(reopened.store->deletedReadingsOf("t1")[0], deleted);
}

// Data saved when the versions were kept inside the readings text reads with them, and the
// next write of the tank moves them to their own text without losing one.
TEST(AppStore, VersionsKeptInsideTheReadingsTextAreReadAndMoved) {
    Reading corrected = reading("a", "t1", DateTime::local(2024, 5, 1, 8), 11000);
    Reading earlier = reading("a", "t1", DateTime::local(2024, 5, 1, 8), 10000);
    // The values replaced, when, why, and false because this was a correction and not a deletion.
    corrected.versions.push_back({earlier, DateTime::local(2024, 5, 2, 9), "misread", false});
    // Written straight into the backend to get the old layout, with the versions inside the
    // reading. The settings key is missing, which is no load problem.
    Fixture f({{"kv1.plants", recordsJson(std::vector{plant("p1")})},
               {"kv1.tanks", recordsJson(std::vector{tank("t1", "p1", "T1")})},
               {"kv1.readings.t1", recordsJson(std::vector{corrected})}});
    ASSERT_FALSE(f.store->loadProblem());
    EXPECT_EQ(*f.store->readingById("t1", "a"), corrected);

    // Adds a different reading, so that a is moved only because the tank's texts are written as a
    // whole and not because it was changed.
    f.store->addReading(reading("b", "t1", DateTime::local(2024, 5, 3, 8)));
    EXPECT_EQ(f.backend->texts.at("kv1.readings.t1").find("versions"), std::string::npos);
    Fixture reopened(f.backend->texts);
    const auto all = f.store->readingsAsEntered("t1");
    // Compares both readings in the order of entry, so the move must neither lose a version nor
    // reorder the list.
    EXPECT_TRUE(std::ranges::equal(reopened.store->readingsAsEntered("t1"), all));
    EXPECT_EQ(*reopened.store->readingById("t1", "a"), corrected);
}

TEST(AppStore, BackupIsDueAWeekAfterTheLastOne) {
    Fixture f;
    f.store->savePlant(plant("p1"));
    f.store->saveTank(tank("t1", "p1", "T1"));
    f.store->addReading(reading("a", "t1", DateTime::local(2024, 1, 1)));
    EXPECT_TRUE(f.store->backupDue()); // readings, never backed up

    const DateTime backedUp = DateTime::local(2024, 5, 1, 10);
    {
        // Lasts only for markBackedUp(), which takes its time from the clock. Each case below sets
        // a clock of its own.
        const SeamScope clock = Clock::seam().replace([&] { return backedUp; });
        f.store->markBackedUp();
    }
    // In microseconds, the unit that addMicros() takes.
    constexpr std::int64_t hour = 3'600'000'000LL;
    const struct {
        // The time since the backup. A negative one means that the clock was set back, which must
        // not make a backup due. The limit is inclusive: 6 days and 23 hours is not due, exactly 7
        // days is.
        std::int64_t after;
        bool due;
    } cases[] = {
        {-hour, false}, {0, false}, {6 * 24 * hour + 23 * hour, false}, {7 * 24 * hour, true}};
    for (const auto& c : cases) {
        const SeamScope clock = Clock::seam().replace([&] { return backedUp.addMicros(c.after); });
        EXPECT_EQ(f.store->backupDue(), c.due) << c.after / hour << " hours";
    }
}

} // namespace
} // namespace korvane
