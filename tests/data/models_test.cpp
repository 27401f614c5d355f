/*
 * Tests how stored records turn into JSON and back, and the small rules that live on them: labels,
 * form numbers, chart limits and new ids. The helpers wrap toJson and fromJson, so a test can
 * compare text with text or record with record. The sample functions return a fresh record by
 * value, which a test then changes step by step without touching another test. Reading is checked
 * from both sides: stored values that are quietly replaced by a default, and values that end in a
 * DataError with an exact message. Where a result depends on the time or a random number, the test
 * replaces that source through a seam first.
 */
#include "data/json.h"
#include "data/json_read.h"
#include "data/models.h"
#include "support/records.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

template <class Record>
std::string written(const Record& record) {
    JsonWriter out;
    record.toJson(out);
    return out.take();
}

// The parser is a local that outlives the call to fromJson. simdjson's DOM elements point into
// memory owned by their parser, so the record must be built before this function returns.
template <class Record>
Record read(const std::string& text) {
    simdjson::dom::parser parser;
    return Record::fromJson(json::parse(parser, text));
}

// Turns a failed read into its message, so that failures can be listed in a table as plain text.
// Just DataError is caught: another exception type escapes and fails the test under its own name.
// A read that succeeds yields a marker text that matches none of the expected messages.
template <class Record>
std::string failure(const std::string& text) {
    try {
        read<Record>(text);
    } catch (const DataError& error) {
        return error.what();
    }
    return "(no failure)";
}

// Goes from record to text to record and on to text again. A failure in here is reported with the
// JSON through SCOPED_TRACE, since one test calls this many times with changing records.
template <class Record>
void expectRoundTrip(const Record& record) {
    const std::string text = written(record);
    SCOPED_TRACE(text);
    // A failure prints both records as JSON, so the field that differs can be read off.
    EXPECT_EQ(read<Record>(text), record);
    // Comparing the texts too would show a difference that the record's own == passes over.
    EXPECT_EQ(written(read<Record>(text)), text);
}

// Records with every field set, with awkward values where they matter.
ChartData sampleChart() {
    ChartData chart;
    // The last volume is tiny and lies below the one before it. It tests how small numbers are
    // written, and it is also what the volume limits are checked against further down.
    chart.points = {{0, 0}, {10, 152.25}, {20, 310.5}, {30, 1e-7}};
    chart.fraction = {1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5};
    chart.fractionThresholdMm = 10;
    chart.sourceName = "Tank 3 \"main\".csv";
    // One microsecond past 03:00 on the day when Central European clocks jump from 02:00 to 03:00.
    // A conversion that shifts the hour or drops microseconds would not give this time back.
    chart.importedAt = DateTime::local(2024, 3, 31, 3, 0, 0, 1);
    return chart;
}

// The negative sort order shows that the sign survives. The capacity and the chart are optional,
// and the tests reset them to get the unset forms.
Tank sampleTank() {
    Tank tank;
    tank.id = "lx9q2k3m4n5p";
    tank.plantId = "p1";
    tank.name = "HFO Tank 3";
    tank.capacityMt = 1250.5;
    tank.deadStockMt = 12.25;
    tank.sortOrder = -2;
    tank.chart = sampleChart();
    return tank;
}

// The creation time carries 250 microseconds, which milliseconds alone could not hold. No edit
// time is set, so the record counts as not corrected until a test sets one.
Reading sampleReading() {
    Reading reading;
    reading.id = "r1";
    reading.tankId = "t1";
    reading.at = DateTime::local(2024, 5, 1, 8, 30);
    reading.dip = 1234;
    reading.temp = 28.5;
    reading.dens = 991.3;
    reading.vol = 45678;
    reading.wcfOff = 0.0011;
    reading.createdAt = DateTime::local(2024, 5, 1, 8, 31, 5, 250);
    reading.editReason = "";
    reading.tag = std::string(kTagReceiptBefore);
    return reading;
}

Receipt sampleReceipt() {
    Receipt receipt;
    receipt.id = "c1";
    receipt.plantId = "p1";
    receipt.tankId = "t1";
    receipt.before = "r1";
    receipt.after = "r2";
    receipt.kind = ReceiptKind::transfer;
    // The texts of this receipt hold a non-ASCII letter, a tab and a line break, which differ in
    // how JSON has to write them.
    receipt.supplier = "Nordöl GmbH";
    receipt.carrier = "Truck\t7";
    receipt.reference = "DN-55";
    receipt.formNo = "FD/0099";
    receipt.note = "line 1\nline 2";
    // 02:30 on this day occurs twice in Central European time, and 999'999 is the largest
    // microsecond part, so rounding up would change the second.
    receipt.createdAt = DateTime::local(2024, 10, 27, 2, 30, 0, 999'999);
    return receipt;
}

// Pins the stored text character by character, including the order of keys. Fractional fields keep
// a decimal part even when whole (45678.0), while dip and sortOrder are bare integers. Times get
// three decimals when they fall on a whole millisecond and six otherwise, as in 08:30:00.000 and
// 08:31:05.000250.
TEST(RecordJson, ExactTextInKeyOrder) {
    Plant plant;
    plant.id = "p1";
    plant.name = "Nordöl";
    plant.site = "Harbour";
    plant.address = "Quay 4";
    EXPECT_EQ(written(plant), R"({"id":"p1","name":"Nordöl","site":"Harbour","address":"Quay 4",)"
                              R"("wcfOffset":0.0011,"receiptTitle":"RECEIPT REPORT"})");

    // Cut down to two points and one fraction value to keep the expected text short.
    Tank tank = sampleTank();
    tank.chart->points.resize(2);
    tank.chart->fraction = {1.5};
    EXPECT_EQ(written(tank),
              R"({"id":"lx9q2k3m4n5p","plantId":"p1","name":"HFO Tank 3","capacityMt":1250.5,)"
              R"("deadStockMt":12.25,"sortOrder":-2,"chart":{"points":[[0.0,0.0],[10.0,152.25]],)"
              R"("fraction":[1.5],"threshold":10.0,"source":"Tank 3 \"main\".csv",)"
              R"("importedAt":"2024-03-31T03:00:00.000001"}})");
    // An unset optional value keeps its key and is written as null; the key is not left out.
    tank.capacityMt.reset();
    tank.chart.reset();
    EXPECT_EQ(written(tank),
              R"({"id":"lx9q2k3m4n5p","plantId":"p1","name":"HFO Tank 3",)"
              R"("capacityMt":null,"deadStockMt":12.25,"sortOrder":-2,"chart":null})");

    // With no earlier versions the key "versions" is absent altogether, unlike the unset optional
    // values, which appear as null.
    Reading reading = sampleReading();
    EXPECT_EQ(
        written(reading),
        R"({"id":"r1","tankId":"t1","at":"2024-05-01T08:30:00.000","dip":1234,"temp":28.5,)"
        R"("dens":991.3,"vol":45678.0,"wcfOff":0.0011,"created":"2024-05-01T08:31:05.000250",)"
        R"("edited":null,"reason":"","tag":"receipt-before"})");
    // Earlier versions follow the reading's own keys, each a reading with three keys more.
    ReadingVersion version;
    // The copy is taken while the reading has no versions yet, so the version's own JSON holds no
    // nested "versions" list.
    version.reading = reading;
    // A dip other than the current 1234 makes it visible which of the two states is written where.
    version.reading.dip = 1243;
    version.replacedAt = DateTime::local(2024, 5, 1, 9);
    version.reason = "Dip misread";
    reading.versions.push_back(version);
    EXPECT_EQ(
        written(reading),
        R"({"id":"r1","tankId":"t1","at":"2024-05-01T08:30:00.000","dip":1234,"temp":28.5,)"
        R"("dens":991.3,"vol":45678.0,"wcfOff":0.0011,"created":"2024-05-01T08:31:05.000250",)"
        R"("edited":null,"reason":"","tag":"receipt-before","versions":[{"id":"r1","tankId":"t1",)"
        R"("at":"2024-05-01T08:30:00.000","dip":1243,"temp":28.5,"dens":991.3,"vol":45678.0,)"
        R"("wcfOff":0.0011,"created":"2024-05-01T08:31:05.000250","edited":null,"reason":"",)"
        R"("tag":"receipt-before","replaced":"2024-05-01T09:00:00.000",)"
        R"("replaceReason":"Dip misread","deleted":false}]})");

    // The expected text is a raw string, so \t and \n in it are a backslash and a letter: the
    // writer has to escape control characters, while ö stays as it is.
    EXPECT_EQ(written(sampleReceipt()),
              R"({"id":"c1","plantId":"p1","tankId":"t1","before":"r1","after":"r2",)"
              R"("kind":"transfer","supplier":"Nordöl GmbH","carrier":"Truck\t7",)"
              R"("reference":"DN-55","formNo":"FD/0099","supplierMt":null,)"
              R"("note":"line 1\nline 2","created":"2024-10-27T02:30:00.999999"})");

    AppSettings settings;
    EXPECT_EQ(written(settings), R"({"setupDone":false,"themeMode":"system","densityUnit":"kgM3",)"
                                 R"("activePlantId":null,"lastBackupAt":null})");
}

TEST(RecordJson, EveryRecordReadsBackTheSame) {
    Plant plant;
    plant.id = "p1";
    plant.name = "Nordöl \\ \"Süd\"";
    plant.site = "Harbour";
    plant.address = "Quay 4\n20457 Hamburg";
    plant.wcfOffset = 0.0012;
    plant.receiptTitle = "DELIVERY NOTE";
    expectRoundTrip(plant);

    Tank tank = sampleTank();
    expectRoundTrip(tank);
    tank.capacityMt.reset();
    tank.chart->fractionThresholdMm.reset();
    tank.chart->fraction.clear();
    // The largest 64-bit integer has no exact double; the nearest one is 1 higher. It comes back
    // unchanged only if it is read as an integer throughout.
    tank.sortOrder = std::numeric_limits<std::int64_t>::max();
    expectRoundTrip(tank);
    tank.chart.reset();
    expectRoundTrip(tank);

    Reading reading = sampleReading();
    expectRoundTrip(reading);
    reading.at = DateTime::local(2024, 10, 27, 2, 59, 59, 999'999); // in the repeated hour
    reading.editedAt = DateTime::local(2024, 3, 31, 3, 0, 0, 7);
    reading.editReason = "Dip misread, 1243 → 1234";
    reading.temp = -0.1;
    // This sum is 0.30000000000000004 as a double, not 0.3, so it needs all 17 significant digits
    // to read back equal.
    reading.dens = 0.1 + 0.2;
    reading.vol = 1e21;
    expectRoundTrip(reading);
    ReadingVersion corrected;
    corrected.reading = sampleReading();
    corrected.replacedAt = DateTime::local(2024, 5, 2, 1, 2, 3, 4);
    corrected.reason = "Temperature \"28,5\" read as 285";
    reading.versions.push_back(corrected);
    // Starts as a copy of the correction and differs in its edit time, reason and deletion mark.
    // Its edit time is the moment of that correction, as the state being deleted is the one the
    // correction made.
    ReadingVersion deleted = corrected;
    deleted.reading.editedAt = corrected.replacedAt;
    deleted.reason = "";
    deleted.deleted = true;
    reading.versions.push_back(deleted);
    expectRoundTrip(reading);

    Receipt receipt = sampleReceipt();
    expectRoundTrip(receipt);
    receipt.kind = ReceiptKind::receipt;
    receipt.supplierMt = 15.6;
    expectRoundTrip(receipt);

    AppSettings settings;
    expectRoundTrip(settings);
    settings.setupDone = true;
    settings.themeMode = "dark";
    settings.densityUnit = DensityUnit::gCm3;
    settings.activePlantId = "p1";
    settings.lastBackupAt = DateTime::local(2025, 1, 2, 3, 4, 5, 678'901);
    expectRoundTrip(settings);
    // An empty id is a set value and must not come back as unset, which is stored as null.
    settings.activePlantId = "";
    expectRoundTrip(settings);
}

// How often a reading was corrected: its kept versions (a deletion is none), and one more when
// its oldest known state was itself a correction made before versions were kept.
TEST(ReadingVersions, CorrectionsCountWhatIsKnown) {
    // Builds one earlier state. The first flag says that this state was itself the result of a
    // correction, the second that it was kept because of a deletion.
    const auto version = [](bool edited, bool deleted) {
        ReadingVersion v;
        v.reading = sampleReading();
        if (edited)
            v.reading.editedAt = DateTime::local(2024, 5, 1, 9);
        v.deleted = deleted;
        return v;
    };
    // Versions run from oldest to newest, and without versions the reading itself is the oldest
    // state. "Corrected twice" has two versions and an unedited first one: 2 + 0 = 2. "A kept and
    // an earlier correction" has one version that is already edited: 1 + 1 = 2. In "deleted after
    // one correction" the deletion does not count: 1 + 0 = 1.
    const struct {
        const char* name;
        bool editedNow;
        std::vector<ReadingVersion> versions;
        std::size_t corrections;
        bool deleted;
    } cases[] = {
        {"never corrected", false, {}, 0, false},
        {"corrected before versions were kept", true, {}, 1, false},
        {"corrected twice", true, {version(false, false), version(true, false)}, 2, false},
        {"a kept and an earlier correction", true, {version(true, false)}, 2, false},
        {"deleted after one correction",
         true,
         {version(false, false), version(true, true)},
         1,
         true},
        {"deleted, never corrected", false, {version(false, true)}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reading reading = sampleReading();
        if (c.editedNow)
            reading.editedAt = DateTime::local(2024, 5, 2);
        for (const ReadingVersion& v : c.versions)
            reading.versions.push_back(v);
        EXPECT_EQ(reading.corrections(), c.corrections);
        EXPECT_EQ(reading.deleted(), c.deleted);
        // Copies are deep: what one copy gains the other does not.
        Reading copy = reading;
        copy.versions.push_back(version(false, false));
        EXPECT_EQ(reading.versions.size(), c.versions.size());
        // The two differ in their versions alone, so this also shows that versions take part in
        // the comparison.
        EXPECT_NE(copy, reading);
    }
}

TEST(RecordJson, DefaultsOfMissingAndUnreadableValues) {
    const DateTime now = DateTime::local(2024, 6, 1, 12, 0, 0, 42);
    // The scope object is named so that it lives until the test ends; a temporary would be
    // destroyed at the end of this statement. With the clock fixed, "defaults to now" can be
    // checked for equality.
    const SeamScope clock = Clock::seam().replace([now] { return now; });

    // An id alone is enough to read a reading. A missing measuring time becomes the fixed date
    // 2000-01-01, while a missing creation time becomes the current time.
    const Reading bare = read<Reading>(R"({"id":"r1"})");
    EXPECT_EQ(bare.tankId, "");
    EXPECT_EQ(bare.at, DateTime::local(2000, 1, 1));
    EXPECT_EQ(bare.dip, 0);
    EXPECT_EQ(bare.wcfOff, 0.0011);
    EXPECT_EQ(bare.createdAt, now);
    EXPECT_EQ(bare.editedAt, std::nullopt);

    // Text that is no valid time counts as missing, and a fractional dip is cut, not rounded:
    // 1234.9 gives 1234. The text "15" as temperature gives 0 here, whereas text in dip fails the
    // read.
    const Reading odd = read<Reading>(R"({"id":"r1","at":"1.5.2024","dip":1234.9,"temp":"15",)"
                                      R"("wcfOff":null,"created":"","edited":"soon","tag":null})");
    EXPECT_EQ(odd.at, DateTime::local(2000, 1, 1));
    EXPECT_EQ(odd.dip, 1234);
    EXPECT_EQ(odd.temp, 0);
    EXPECT_EQ(odd.wcfOff, 0.0011);
    EXPECT_EQ(odd.createdAt, now);
    EXPECT_EQ(odd.editedAt, std::nullopt);
    EXPECT_EQ(odd.tag, "");

    const Plant plant = read<Plant>(R"({"id":"p1","wcfOffset":"0.002"})");
    EXPECT_EQ(plant.wcfOffset, 0.0011);
    EXPECT_EQ(plant.receiptTitle, "RECEIPT REPORT");

    // An empty chart object still gives a chart, with no points and the current time as its import
    // time. That differs from having no chart, which the loop below checks.
    const Tank tank = read<Tank>(R"({"id":"t1","capacityMt":null,"sortOrder":3.99,"chart":{}})");
    EXPECT_EQ(tank.capacityMt, std::nullopt);
    EXPECT_EQ(tank.deadStockMt, 0);
    EXPECT_EQ(tank.sortOrder, 3);
    ASSERT_TRUE(tank.chart);
    EXPECT_TRUE(tank.chart->points.empty());
    EXPECT_EQ(tank.chart->importedAt, now);
    // A chart that is not an object is dropped without failing the read, so the rest of the tank
    // stays usable.
    for (const char* chart : {"[]", R"("chart")", "1", "null", "true"})
        EXPECT_FALSE(read<Tank>(std::string(R"({"id":"t1","chart":)") + chart + "}").chart)
            << chart;

    // Entries of "fraction" that are no numbers are left out, so later ones move up: five entries
    // become {1, 3.5}. A point is kept even if its volume is unusable, and a third element in it
    // does no harm.
    const ChartData chart = read<ChartData>(
        R"({"points":[[0,"x"],[10,null,99]],"fraction":[1,"2",null,3.5,[4]],"threshold":"10",)"
        R"("importedAt":"2023-02-01T10:00:00.000"})");
    // ASSERT, as the next lines index into the points and would run past the end of a shorter
    // list.
    ASSERT_EQ(chart.points.size(), 2u);
    EXPECT_EQ(chart.points[0].volume, 0); // a point's value that is no number counts as 0
    EXPECT_EQ(chart.points[1].dip, 10);
    EXPECT_EQ(chart.fraction, (std::vector<double>{1, 3.5}));
    EXPECT_EQ(chart.fractionThresholdMm, std::nullopt);
    EXPECT_EQ(chart.importedAt, DateTime::local(2023, 2, 1, 10));

    const Receipt receipt = read<Receipt>(R"({"id":"c1","supplierMt":"15.6"})");
    EXPECT_EQ(receipt.kind, ReceiptKind::receipt);
    EXPECT_EQ(receipt.supplierMt, std::nullopt);
    EXPECT_EQ(receipt.createdAt, now);

    const AppSettings settings = read<AppSettings>(R"({"themeMode":null})");
    EXPECT_FALSE(settings.setupDone);
    EXPECT_EQ(settings.themeMode, "system");
    EXPECT_EQ(settings.densityUnit, DensityUnit::kgM3);
    EXPECT_EQ(settings.activePlantId, std::nullopt);
    EXPECT_EQ(settings.lastBackupAt, std::nullopt);
    EXPECT_FALSE(read<AppSettings>(R"({"setupDone":null})").setupDone);
}

TEST(RecordJson, StoredNamesAndTitlesAreNormalised) {
    // The stored value is pasted into the JSON as it stands, so texts bring their own quotes and
    // null is a real null. The title is trimmed first, no-break spaces included. A blank one, or
    // "form-d" in either case, then becomes the default, while near matches such as "FORM-D2" are
    // kept.
    const struct {
        const char* stored;
        const char* title;
    } titles[] = {
        {R"("form-d")", "RECEIPT REPORT"},
        {R"("  Form-D ")", "RECEIPT REPORT"},
        {R"("  ")", "RECEIPT REPORT"},
        {"null", "RECEIPT REPORT"},
        {R"(" Delivery\u00a0")", "Delivery"},
        {R"("FORM-D2")", "FORM-D2"},
        {R"("Form D")", "Form D"},
    };
    for (const auto& c : titles)
        EXPECT_EQ(
            read<Plant>(std::string(R"({"id":"p","receiptTitle":)") + c.stored + "}").receiptTitle,
            c.title)
            << c.stored;

    // Names of kinds are matched exactly, with no trimming or change of case. What does not match,
    // even a number, reads as a receipt and does not fail.
    const struct {
        const char* stored;
        ReceiptKind kind;
    } kinds[] = {{R"("transfer")", ReceiptKind::transfer},
                 {R"("Transfer")", ReceiptKind::receipt},
                 {R"("transfer ")", ReceiptKind::receipt},
                 {"1", ReceiptKind::receipt},
                 {R"("receipt")", ReceiptKind::receipt}};
    for (const auto& c : kinds)
        EXPECT_EQ(read<Receipt>(std::string(R"({"id":"c","kind":)") + c.stored + "}").kind, c.kind)
            << c.stored;

    // Same rule as for kinds, with kgM3 as the fallback.
    const struct {
        const char* stored;
        DensityUnit unit;
    } units[] = {{R"("gCm3")", DensityUnit::gCm3},
                 {R"("gcm3")", DensityUnit::kgM3},
                 {R"("kgM3")", DensityUnit::kgM3},
                 {"2", DensityUnit::kgM3}};
    for (const auto& c : units)
        EXPECT_EQ(read<AppSettings>(std::string(R"({"densityUnit":)") + c.stored + "}").densityUnit,
                  c.unit)
            << c.stored;
}

TEST(RecordJson, ValuesOfTheWrongTypeFailTheRead) {
    // Each row names an instance of failure for its record type, which fits a plain function
    // pointer, so one table covers several types. A message names the innermost record: a bad
    // point inside a tank is reported as ChartData, a bad version as ReadingVersion. The dip 1e19
    // is out of range because 64 bits with sign end near 9.22e18.
    const struct {
        std::string (*read)(const std::string&);
        const char* json;
        const char* message;
    } cases[] = {
        {failure<Plant>, R"({"name":"x"})", R"(Plant "id": missing)"},
        {failure<Plant>, R"({"id":null})", R"(Plant "id": expected text)"},
        {failure<Tank>, R"({"id":7})", R"(Tank "id": expected text)"},
        {failure<Reading>, R"([{"id":"r1"}])", "Reading: expected an object"},
        {failure<Plant>, R"({"id":"p","name":1})", R"(Plant "name": expected text)"},
        {failure<Receipt>, R"({"id":"c","note":false})", R"(Receipt "note": expected text)"},
        {failure<Reading>, R"({"id":"r","dip":"12"})", R"(Reading "dip": expected a number)"},
        {failure<Reading>, R"({"id":"r","dip":1e19})", R"(Reading "dip": number out of range)"},
        {failure<Reading>, R"({"id":"r","at":20240501})", R"(Reading "at": expected text)"},
        {failure<Reading>, R"({"id":"r","versions":{}})",
         R"(Reading "versions": expected an array)"},
        {failure<Reading>, R"({"id":"r","versions":[{"dip":1}]})",
         R"(ReadingVersion "id": missing)"},
        {failure<Reading>, R"({"id":"r","versions":[{"id":"r","deleted":1}]})",
         R"(ReadingVersion "deleted": expected true, false or null)"},
        {failure<Tank>, R"({"id":"t","sortOrder":true})", R"(Tank "sortOrder": expected a number)"},
        {failure<Tank>, R"({"id":"t","chart":{"points":[5]}})",
         R"(ChartData "points": expected [dip, volume] arrays)"},
        {failure<Tank>, R"({"id":"t","chart":{"points":[[5]]}})",
         R"(ChartData "points": a point needs a dip and a volume)"},
        {failure<ChartData>, R"({"points":"none"})", R"(ChartData "points": expected an array)"},
        {failure<ChartData>, R"({"fraction":{}})", R"(ChartData "fraction": expected an array)"},
        {failure<AppSettings>, R"({"setupDone":"yes"})",
         R"(AppSettings "setupDone": expected true, false or null)"},
        {failure<AppSettings>, R"({"setupDone":0})",
         R"(AppSettings "setupDone": expected true, false or null)"},
        {failure<AppSettings>, R"({"activePlantId":5})",
         R"(AppSettings "activePlantId": expected text)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.json), c.message) << c.json;
}

TEST(FormNumber, NextFollowsTheLastRunOfDigits) {
    // The text is trimmed, its last run of ASCII digits is raised by one, and what surrounds the
    // run stays. Leading zeros keep the width: 0099 is 99, plus one is 100, padded to four digits
    // gives 0100. A run without spare zeros grows, as 99 to 100. An empty result means that there
    // is no next number. Whether a run is too large depends on its value, not its length.
    const struct {
        const char* formNo;
        const char* next;
    } cases[] = {
        {"FD/0099", "FD/0100"},
        {"A-9", "A-10"},
        {"R12x", "R13x"},
        {"2024/7", "2024/8"},
        {"  FD/0099  ", "FD/0100"},
        {"\u00a0No. 41\u3000", "No. 42"},
        {"0", "1"},
        {"99", "100"},
        {"x0000", "x0001"},
        {"A1B2C", "A1B3C"},
        {"5 copies", "6 copies"},
        {"FD/1٣", "FD/2٣"}, // only ASCII digits count
        {"", ""},
        {"FORM-D", ""},
        {"   ", ""},
        {"first\nline 7", ""}, // a line break before the digits: no match
        {"line 7\nnext", "line 8\nnext"},
        {"9223372036854775806", "9223372036854775807"},
        {"N9223372036854775807", ""},                                 // no successor in 64 bits
        {"N9223372036854775808", ""},                                 // 19 digits beyond 64 bits
        {"N12345678901234567890", ""},                                // 20 digits
        {"N0000000000000000000000041", "N0000000000000000000000042"}, // long, but small
    };
    // The input is printed in quotes because some rows differ just in their blanks.
    for (const auto& c : cases)
        EXPECT_EQ(nextFormNo(c.formNo), c.next) << '"' << c.formNo << '"';
}

TEST(RecordLabels, HeaderLabelAndPartyLabel) {
    // Site and name are trimmed and joined, and a blank part is left out. If they are equal apart
    // from case, the site's spelling stands alone: "NORDÖL" and "Nordöl" give "NORDÖL". The
    // comparison has to cope with letters beyond ASCII, as the Cyrillic row shows.
    const struct {
        const char* site;
        const char* name;
        const char* label;
    } cases[] = {
        {"", "", "Korvane Pro"},
        {"  ", " \t", "Korvane Pro"},
        {"", " Nordöl ", "Nordöl"},
        {" Harbour ", "", "Harbour"},
        {"Harbour", "Nordöl", "Harbour · Nordöl"},
        {"NORDÖL", "Nordöl", "NORDÖL"},
        {"ÇAYIRLI", "çayırlı", "ÇAYIRLI · çayırlı"}, // dotless ı is no i
        {"ДЕПО", "Депо", "ДЕПО"},
    };
    for (const auto& c : cases) {
        Plant plant;
        plant.site = c.site;
        plant.name = c.name;
        EXPECT_EQ(plant.headerLabel(), c.label) << c.site << " / " << c.name;
    }

    // A new receipt has the kind receipt, so its other party is the supplier; for a transfer it is
    // the receiver.
    Receipt receipt;
    EXPECT_EQ(receipt.partyLabel(), "Supplier");
    receipt.kind = ReceiptKind::transfer;
    EXPECT_EQ(receipt.partyLabel(), "Receiver");
}

TEST(TankChartOfRecords, VolumeStepAndLimits) {
    Tank tank;
    EXPECT_FALSE(tank.tankChart());
    EXPECT_EQ(tank.volumeAt(100).error, "No calibration chart for this tank.");
    // A chart without points can be obtained as a chart, yet asking it for a volume gives the same
    // message as having none.
    tank.chart = ChartData();
    EXPECT_TRUE(tank.tankChart());
    EXPECT_EQ(tank.volumeAt(100).error, "No calibration chart for this tank.");
    EXPECT_FALSE(tank.volumeAt(100).volume);

    tank.chart = sampleChart();
    EXPECT_EQ(tank.volumeAt(10).volume, 152.25);
    EXPECT_EQ(tank.volumeAt(10).error, "");
    // The chart ends at dip 30, so 31 has no volume. The caller gets a reason in the error text
    // instead of an extrapolated value.
    EXPECT_FALSE(tank.volumeAt(31).volume); // the chart's own refusal
    EXPECT_NE(tank.volumeAt(31).error, "");
    EXPECT_EQ(tank.tankChart()->fraction(), tank.chart->fraction);
    EXPECT_EQ(tank.tankChart()->fractionThresholdMm(), 10);
    EXPECT_EQ(tank.chart->minVolume(), 0);
    // The expected maximum is the volume of the last point, 1e-7, although the point at dip 20
    // holds 310.5.
    EXPECT_EQ(tank.chart->maxVolume(), 1e-7);

    // The step is the median of the gaps between neighbouring dips, and 0 with fewer than two
    // points. In the last row the sorted gaps are 2.5, 2.5, 2.5, 10, so the upper middle one is
    // 2.5 and the single wide gap has no effect. These gaps are exact as doubles, so comparing
    // with EXPECT_EQ works.
    const struct {
        std::vector<double> dips;
        double step;
    } steps[] = {
        {{}, 0},
        {{5}, 0},
        {{0, 10}, 10},
        {{0, 10, 20, 25}, 10},         // 5, 10, 10: the middle one
        {{0, 5, 15, 35, 45}, 10},      // 5, 10, 20, 10: the upper of the middle two
        {{0, 1, 2, 12, 22, 32}, 10},   // 1, 1, 10, 10, 10
        {{0, 2.5, 5, 7.5, 17.5}, 2.5}, // 2.5, 2.5, 2.5, 10
    };
    for (const auto& c : steps) {
        ChartData chart;
        for (const double dip : c.dips)
            chart.points.push_back({dip, dip * 10});
        EXPECT_EQ(chart.typicalStep(), c.step) << c.dips.size() << " points";
    }
}

TEST(Identifiers, TimeAndRandomNumberInBase36) {
    // The fixed time lasts for the whole test, while the random numbers are replaced just within
    // the two blocks below.
    const SeamScope clock =
        Clock::seam().replace([] { return DateTime::fromMicros(1'714'545'000'000'000); });
    {
        const SeamScope random = idRandomSeam().replace([] { return 0xFFFFFu; });
        EXPECT_EQ(newId(), "gvr73krcw0mh33"); // 1714545000000000 in base 36, then 2^20 - 1
    }
    {
        // 0x100005 has bit 20 set, which is cut off and leaves 5. The number is not padded, so the
        // id ends in a single digit after the ten of the time.
        const SeamScope random = idRandomSeam().replace([] { return 0x100005u; });
        EXPECT_EQ(newId(), "gvr73krcw05"); // only the 20 low bits count
    }

    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        const std::string id = newId();
        // Ten digits of time and at least one of the random number.
        EXPECT_GE(id.size(), 11u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
        ids.insert(id);
    }
    // Two equal draws out of 2^20 are unlikely but possible, so the test does not insist on 100
    // different ids.
    EXPECT_GT(ids.size(), 90u); // the same time, different random numbers
}

} // namespace
} // namespace korvane
