/*
 * Converts the plant, tank, chart, reading, receipt and settings records to stored JSON and back,
 * and holds the small calculations on them, the making of ids and the counting up of form numbers.
 * Each toJson writes a fixed order of keys; each fromJson walks the object once, takes the keys in
 * whatever order they come and skips those it does not know. Fallbacks that depend on what was
 * found, such as a missing time or id, are settled after the walk. A reading and its earlier
 * versions share one field writer and one reader, so both keep the same layout.
 */
#include "data/models.h"

#include "data/json.h"
#include "data/json_read.h"
#include "engine/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <mutex>
#include <random>

namespace korvane {

namespace {

// ---- Text helpers -----------------------------------------------------------------------------

// The lower-case form of the letters of Latin, Greek and Cyrillic script, enough to tell that
// "ÖLWERK" and "Ölwerk" name the same.
char32_t lowerCase(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    // These capitals stand 0x20 below their small letters: Ö, U+00D6, gives U+00F6. The two
    // exceptions are no capitals: U+00D7 is the multiplication sign and U+03A2 is unassigned.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c == 0x178)
        return 0xFF;
    // The accented Greek capitals lie at uneven distances from their small letters, so they need
    // steps of their own: U+0388 + 0x25 gives U+03AD, U+038E + 0x3F gives U+03CD.
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    // Latin Extended-A pairs capital and small letters, mostly capital on the even code point.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // The gaps between the ranges are deliberate borders: U+0130 and U+0131 (dotted capital and
    // dotless small i) and U+0138 have no partner next to them and must come back unchanged.
    const bool evenCapitals =
        (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    // Ł is U+0141, odd and in the first odd range, so it becomes U+0142. A small letter has the
    // other parity and falls through.
    if ((oddCapitals && c % 2 == 1) || (evenCapitals && c % 2 == 0))
        return c + 1;
    return c;
}

std::u32string lowerCaseText(std::string_view text) {
    std::u32string result;
    // Decodes one character per turn and cuts its bytes off the front of the local view; without
    // that cut the loop would read the same character for ever. The caller's text is not changed.
    while (const std::optional<Utf8Char> c = decodeUtf8(text, Malformed::replace)) {
        result += lowerCase(c->codePoint);
        text.remove_prefix(c->length);
    }
    return result;
}

// Folds the letters of `text` alone, so `upper` must be given in capitals already. Texts of
// different length compare as unequal, because both ends are passed to std::equal.
bool equalsAsciiUpperCase(std::string_view text, std::string_view upper) {
    return std::equal(text.begin(), text.end(), upper.begin(), upper.end(), [](char a, char b) {
        return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 0x20) : a) == b;
    });
}

std::string normalisedReceiptTitle(std::string_view stored) {
    // A title with nothing left after trimming, and "Form-D" in whatever mix of cases, both give
    // the default title; another title is kept in its trimmed form.
    const std::string_view title = trimText(stored);
    if (title.empty() || equalsAsciiUpperCase(title, "FORM-D"))
        return std::string(kDefaultReceiptTitle);
    return std::string(title);
}

void appendBase36(std::string& out, std::uint64_t value) {
    // The largest 64-bit value takes 13 digits in base 36, so 16 characters are enough and the
    // conversion cannot run out of room. Digits above 9 are small letters: 35 gives "z" and 36
    // gives "10".
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 36).ptr;
    out.append(buffer, end);
}

// ---- JSON helpers -----------------------------------------------------------------------------

void optionalValue(JsonWriter& out, const std::optional<double>& value) {
    if (value)
        out.value(*value);
    else
        out.null();
}

void optionalValue(JsonWriter& out, const std::optional<DateTime>& value) {
    if (value)
        out.value(*value);
    else
        out.null();
}

// A record to fill from JSON. Default construction reads the clock (and converts 1 January
// 2000 for a reading), and a large site loads some hundred thousand records at start; a copy
// of one made once is cheaper, and fromJson sets every time itself.
template <class Record>
Record blank() {
    // Built once for each record type, on the first call. Its clock times are therefore those of
    // that first call, so a fromJson that starts from blank() must overwrite each of them, or
    // every record would carry the same old time.
    static const Record prototype{};
    return prototype;
}

// Which of a record's keys a stored key is: its index, or the number of keys for one that the
// record does not know. Stored keys mostly come in the order that toJson writes them, so the
// key after the last one found is tried first.
template <std::size_t N>
class KeyMatcher {
public:
    explicit KeyMatcher(const std::array<std::string_view, N>& keys) : keys_(keys) {}

    // After "at" at index 2, next_ is 3 and a following "dip" is found with one comparison. A key
    // out of order costs a search from the start, after which the quick path resumes behind it. An
    // unknown key leaves next_ where it was, so the next known key can still match at once.
    std::size_t find(std::string_view key) {
        if (next_ < N && same(keys_[next_], key))
            return next_++;
        for (std::size_t i = 0; i < N; ++i) {
            if (same(keys_[i], key)) {
                next_ = i + 1;
                return i;
            }
        }
        return N;
    }

private:
    // Keys are a few characters long: comparing them in place beats a call to memcmp.
    static bool same(std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    // A reference, not a copy: the array must outlive the matcher, which a static table does.
    const std::array<std::string_view, N>& keys_;
    std::size_t next_ = 0;
};

// The id of a record: text, and required.
std::string requiredId(json::Element value, std::string_view record) {
    // Stricter than json::text, which reads null as an empty text: here null raises DataError like
    // a number would. An empty string is accepted.
    std::string_view id;
    if (value.get_string().get(id) != simdjson::SUCCESS)
        json::fail({record, "id"}, "expected text");
    return std::string(id);
}

// Called after the walk over the fields, since the id may stand anywhere in the object and its
// absence is known only at the end.
void requireId(bool found, std::string_view record) {
    if (!found)
        json::fail({record, "id"}, "missing");
}

// ---- newId's random source --------------------------------------------------------------------

// The default source: a generator seeded from the system once, on first use.
std::uint32_t systemRandom() {
    static std::mutex mutex;
    static std::optional<std::mt19937> engine;
    // Held for both the seeding and the draw: each draw changes the generator's state, so two
    // threads must not run it at the same time.
    std::lock_guard lock(mutex);
    if (!engine)
        engine.emplace(std::random_device{}());
    return static_cast<std::uint32_t>((*engine)());
}

} // namespace

// These names are stored in the settings, and AppSettings::fromJson compares with the gCm3 one. If
// that name changed, settings already stored with it would read as kgM3.
std::string_view densityUnitName(DensityUnit unit) {
    return unit == DensityUnit::gCm3 ? "gCm3" : "kgM3";
}

// Stored as a receipt's kind. Receipt::fromJson tests for the literal "transfer", so the two
// spellings must change together.
std::string_view receiptKindName(ReceiptKind kind) {
    return kind == ReceiptKind::transfer ? "transfer" : "receipt";
}

// ---- Plant ------------------------------------------------------------------------------------

std::string Plant::headerLabel() const {
    // With one part blank the other stands alone. When both name the same apart from case, as
    // "ÖLWERK" and "Ölwerk" do, the site's spelling is used once instead of showing the name
    // twice.
    const std::string_view s = trimText(site);
    const std::string_view n = trimText(name);
    if (s.empty() && n.empty())
        return "Korvane Pro";
    if (s.empty())
        return std::string(n);
    if (n.empty() || lowerCaseText(s) == lowerCaseText(n))
        return std::string(s);
    std::string label(s);
    label += " \u00B7 ";
    label += n;
    return label;
}

void Plant::toJson(JsonWriter& out) const {
    out.beginObject();
    out.key(JsonKey("id")).value(id);
    out.key(JsonKey("name")).value(name);
    out.key(JsonKey("site")).value(site);
    out.key(JsonKey("address")).value(address);
    out.key(JsonKey("wcfOffset")).value(wcfOffset);
    out.key(JsonKey("receiptTitle")).value(receiptTitle);
    out.endObject();
}

Plant Plant::fromJson(const simdjson::dom::element& element) {
    constexpr std::string_view kRecord = "Plant";
    Plant plant;
    bool hasId = false;
    // Kept apart from the record until the walk is over, so that a text without the key is
    // normalised too: the title is then empty and becomes the default.
    std::string title;
    for (const auto field : json::object(element, {kRecord, {}})) {
        const std::string_view key = field.key;
        if (key == "id") {
            plant.id = requiredId(field.value, kRecord);
            hasId = true;
        } else if (key == "name") {
            plant.name = json::text(field.value, {kRecord, key});
        } else if (key == "site") {
            plant.site = json::text(field.value, {kRecord, key});
        } else if (key == "address") {
            plant.address = json::text(field.value, {kRecord, key});
        } else if (key == "wcfOffset") {
            // Null or a value that is not a number falls back to the default offset instead of
            // failing the record, unlike the text fields, which raise DataError for a wrong type.
            plant.wcfOffset = json::number(field.value).value_or(kDefaultWcfOffset);
        } else if (key == "receiptTitle") {
            title = json::text(field.value, {kRecord, key});
        }
    }
    requireId(hasId, kRecord);
    // Older data names the report after its paper form; that title is no longer used.
    plant.receiptTitle = normalisedReceiptTitle(title);
    return plant;
}

// ---- ChartData --------------------------------------------------------------------------------

TankChart ChartData::toTankChart() const {
    return TankChart(points, fraction, fractionThresholdMm);
}

// The median distance between neighbouring dips, which a few odd gaps do not shift as they would a
// mean. Dips 0, 10, 20, 35, 85 give steps 10, 10, 15, 50; index 4 / 2 = 2 picks 15, the upper of
// the two middle ones. Fewer than two points have no step and give 0.
double ChartData::typicalStep() const {
    if (points.size() < 2)
        return 0;
    std::vector<double> steps;
    steps.reserve(points.size() - 1);
    for (std::size_t i = 1; i < points.size(); ++i)
        steps.push_back(points[i].dip - points[i - 1].dip);
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    // Puts just the middle element in its sorted place, which is all that is read, and so costs
    // less than a full sort.
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

void ChartData::toJson(JsonWriter& out) const {
    out.beginObject();
    // Each point is a bare pair, [dip, volume], without keys; the position alone tells the two
    // apart, so fromJson must read them in this order.
    out.key(JsonKey("points")).beginArray();
    for (const ChartPoint& point : points)
        out.beginArray().value(point.dip).value(point.volume).endArray();
    out.endArray();
    out.key(JsonKey("fraction")).beginArray();
    for (const double litres : fraction)
        out.value(litres);
    out.endArray();
    out.key(JsonKey("threshold"));
    optionalValue(out, fractionThresholdMm);
    out.key(JsonKey("source")).value(sourceName);
    out.key(JsonKey("importedAt")).value(importedAt);
    out.endObject();
}

ChartData ChartData::fromJson(const simdjson::dom::element& element) {
    constexpr std::string_view kRecord = "ChartData";
    ChartData chart = blank<ChartData>();
    std::optional<DateTime> importedAt;
    for (const auto field : json::object(element, {kRecord, {}})) {
        const std::string_view key = field.key;
        if (key == "points") {
            // Cleared first, so that a repeated key replaces the earlier points instead of adding
            // to them, and null leaves the chart without points.
            chart.points.clear();
            if (field.value.is_null())
                continue;
            const json::Array points = json::array(field.value, {kRecord, key});
            chart.points.reserve(points.size());
            for (const json::Element item : points) {
                json::Array pair;
                if (item.get_array().get(pair) != simdjson::SUCCESS)
                    json::fail({kRecord, key}, "expected [dip, volume] arrays");
                // A pair that ends before its second element raises DataError, while an element
                // that is there but is no number reads as 0. Elements after the second are
                // ignored.
                auto it = pair.begin();
                const auto end = pair.end();
                ChartPoint point;
                if (it == end)
                    json::fail({kRecord, key}, "a point needs a dip and a volume");
                point.dip = json::number(*it).value_or(0);
                if (++it == end)
                    json::fail({kRecord, key}, "a point needs a dip and a volume");
                point.volume = json::number(*it).value_or(0);
                chart.points.push_back(point);
            }
        } else if (key == "fraction") {
            chart.fraction.clear();
            if (field.value.is_null())
                continue;
            for (const json::Element item : json::array(field.value, {kRecord, key})) {
                // An entry that is no number is left out and the later ones move up: [1, null, 3]
                // reads as 1, 3. Points behave differently and keep their place with a 0.
                if (const auto litres = json::number(item))
                    chart.fraction.push_back(*litres);
            }
        } else if (key == "threshold") {
            chart.fractionThresholdMm = json::number(field.value);
        } else if (key == "source") {
            chart.sourceName = json::text(field.value, {kRecord, key});
        } else if (key == "importedAt") {
            importedAt = json::time(field.value, {kRecord, key});
        }
    }
    // Replaces the time copied from the prototype in every case: a missing, null or malformed time
    // counts as imported now.
    chart.importedAt = importedAt ? *importedAt : Clock::now();
    return chart;
}

// ---- Tank -------------------------------------------------------------------------------------

std::optional<TankChart> Tank::tankChart() const {
    if (!chart)
        return std::nullopt;
    return chart->toTankChart();
}

DipVolume Tank::volumeAt(double dip) const {
    // A chart without points counts as no chart here, although tankChart() still returns one for
    // it. The result then carries the message and no volume.
    if (!chart || chart->points.empty())
        return {"No calibration chart for this tank.", std::nullopt};
    // The TankChart is built anew on each call. To look up many dips, take tankChart() once and
    // ask that object instead.
    return chart->toTankChart().volumeAt(dip);
}

void Tank::toJson(JsonWriter& out) const {
    out.beginObject();
    out.key(JsonKey("id")).value(id);
    out.key(JsonKey("plantId")).value(plantId);
    out.key(JsonKey("name")).value(name);
    // An unknown capacity is written as null, not 0, and reads back as absent.
    out.key(JsonKey("capacityMt"));
    optionalValue(out, capacityMt);
    out.key(JsonKey("deadStockMt")).value(deadStockMt);
    out.key(JsonKey("sortOrder")).value(sortOrder);
    out.key(JsonKey("chart"));
    if (chart)
        chart->toJson(out);
    else
        out.null();
    out.endObject();
}

Tank Tank::fromJson(const simdjson::dom::element& element) {
    constexpr std::string_view kRecord = "Tank";
    Tank tank;
    bool hasId = false;
    for (const auto field : json::object(element, {kRecord, {}})) {
        const std::string_view key = field.key;
        if (key == "id") {
            tank.id = requiredId(field.value, kRecord);
            hasId = true;
        } else if (key == "plantId") {
            tank.plantId = json::text(field.value, {kRecord, key});
        } else if (key == "name") {
            tank.name = json::text(field.value, {kRecord, key});
        } else if (key == "capacityMt") {
            // The two masses are read leniently: a value that is no number leaves the capacity
            // absent and makes the dead stock 0. The sort order is strict, as json::integer raises
            // DataError for text or a number out of range, and cuts 3.7 to 3.
            tank.capacityMt = json::number(field.value);
        } else if (key == "deadStockMt") {
            tank.deadStockMt = json::number(field.value).value_or(0);
        } else if (key == "sortOrder") {
            tank.sortOrder = json::integer(field.value, {kRecord, key});
        } else if (key == "chart") {
            // Anything but an object counts as no chart.
            if (field.value.is_object())
                tank.chart = ChartData::fromJson(field.value);
            else
                tank.chart.reset();
        }
    }
    requireId(hasId, kRecord);
    return tank;
}

// ---- Reading ----------------------------------------------------------------------------------

ReadingVersions::ReadingVersions() noexcept = default;
// A version holds a Reading, and a Reading holds its ReadingVersions, so ReadingVersion cannot yet
// be complete where ReadingVersions is declared. The members that destroy or copy the list need
// the complete type and are defined here.
ReadingVersions::~ReadingVersions() = default;
ReadingVersions::ReadingVersions(ReadingVersions&& other) noexcept = default;
ReadingVersions& ReadingVersions::operator=(ReadingVersions&& other) noexcept = default;

// Copies the list itself, so that two readings never share versions. A source without a list gives
// a copy without one, which operator== relies on.
ReadingVersions::ReadingVersions(const ReadingVersions& other)
    : list_(other.list_ ? std::make_unique<std::vector<ReadingVersion>>(*other.list_) : nullptr) {}

// The new list is complete before list_ lets go of the old one, so an allocation that fails leaves
// this object as it was.
ReadingVersions& ReadingVersions::operator=(const ReadingVersions& other) {
    if (this != &other)
        list_ = other.list_ ? std::make_unique<std::vector<ReadingVersion>>(*other.list_) : nullptr;
    return *this;
}

std::size_t ReadingVersions::size() const {
    // No list means no versions: a reading that was never changed carries a null pointer and needs
    // no allocation.
    return list_ ? list_->size() : 0;
}

// The span looks into the list, so a later push_back or assignment to this object can leave it
// dangling.
std::span<const ReadingVersion> ReadingVersions::all() const {
    if (!list_)
        return {};
    return *list_;
}

const ReadingVersion& ReadingVersions::back() const {
    // There must be at least one version; callers check empty() first, as Reading::deleted does.
    return list_->back();
}

void ReadingVersions::push_back(ReadingVersion version) {
    // The list is made with the first version, and later ones go to the end, so the order is from
    // oldest to newest.
    if (!list_)
        list_ = std::make_unique<std::vector<ReadingVersion>>();
    list_->push_back(std::move(version));
}

bool ReadingVersions::operator==(const ReadingVersions& other) const {
    // An absent list equals just another absent one. That fits push_back, which makes a list when
    // it has a version to put in it.
    if (!list_ || !other.list_)
        return !list_ && !other.list_;
    return *list_ == *other.list_;
}

// A version marked deleted records a deletion, not a correction, and is not counted. An editedAt
// already set on the oldest reading stands for one correction from before the list begins. Three
// versions, one of them deleted, with an edited oldest reading, give 2 + 1 = 3.
std::size_t Reading::corrections() const {
    std::size_t count = 0;
    for (const ReadingVersion& version : versions.all())
        count += version.deleted ? 0 : 1;
    const Reading& oldest = versions.empty() ? *this : versions.all().front().reading;
    return count + (oldest.editedAt ? 1 : 0);
}

bool Reading::deleted() const {
    // The last version alone decides: an earlier one marked deleted does not count once another
    // version follows it. The test for empty comes first because back() needs a version.
    return !versions.empty() && versions.back().deleted;
}

namespace {

// The keys of a reading, without its versions: a version writes the same and adds its own.
void writeReadingFields(JsonWriter& out, const Reading& reading) {
    // Writes no brackets. The caller opens the object before and closes it after, and can add keys
    // of its own in between.
    out.key(JsonKey("id")).value(reading.id);
    out.key(JsonKey("tankId")).value(reading.tankId);
    out.key(JsonKey("at")).value(reading.at);
    out.key(JsonKey("dip")).value(reading.dip);
    out.key(JsonKey("temp")).value(reading.temp);
    out.key(JsonKey("dens")).value(reading.dens);
    out.key(JsonKey("vol")).value(reading.vol);
    out.key(JsonKey("wcfOff")).value(reading.wcfOff);
    out.key(JsonKey("created")).value(reading.createdAt);
    out.key(JsonKey("edited"));
    optionalValue(out, reading.editedAt);
    out.key(JsonKey("reason")).value(reading.editReason);
    out.key(JsonKey("tag")).value(reading.tag);
}

// Reads a reading, or with `version` given the reading of a version and the version's own keys.
Reading readReading(const simdjson::dom::element& element, ReadingVersion* version) {
    // Only the name in error messages differs here; further down, `version` also decides which of
    // the last four keys are read.
    const std::string_view kRecord = version ? "ReadingVersion" : "Reading";
    // The switch below works on positions in kKeys, so a new key must go into both lists at the
    // same place and into the array's size. Otherwise values would land in the wrong fields.
    enum Key {
        kId,
        kTankId,
        kAt,
        kDip,
        kTemp,
        kDens,
        kVol,
        kWcfOff,
        kCreated,
        kEdited,
        kReason,
        kTag,
        kVersions,
        kReplaced,
        kReplaceReason,
        kDeleted
    };
    // In the order toJson writes them; Key names their positions.
    static constexpr std::array<std::string_view, 16> kKeys = {
        "id",      "tankId", "at",     "dip", "temp",     "dens",     "vol",           "wcfOff",
        "created", "edited", "reason", "tag", "versions", "replaced", "replaceReason", "deleted"};

    // The copy brings along the prototype's times; `at` and `created` are collected separately,
    // and both fields are set after the loop.
    Reading reading = blank<Reading>();
    bool hasId = false;
    std::optional<DateTime> at;
    std::optional<DateTime> created;
    std::optional<DateTime> replaced;
    KeyMatcher keys(kKeys);
    for (const auto field : json::object(element, {kRecord, {}})) {
        const json::Where where{kRecord, field.key};
        switch (keys.find(field.key)) {
        case kId:
            reading.id = requiredId(field.value, kRecord);
            hasId = true;
            break;
        case kTankId:
            json::text(field.value, where, reading.tankId);
            break;
        case kAt:
            at = json::time(field.value, where);
            break;
        case kDip:
            // The dip is the one strict measurement: text or a number out of range raises
            // DataError, and 1234.9 is cut to 1234. Temperature, density and volume become 0 when
            // they are no number.
            reading.dip = json::integer(field.value, where);
            break;
        case kTemp:
            reading.temp = json::number(field.value).value_or(0);
            break;
        case kDens:
            reading.dens = json::number(field.value).value_or(0);
            break;
        case kVol:
            reading.vol = json::number(field.value).value_or(0);
            break;
        case kWcfOff:
            reading.wcfOff = json::number(field.value).value_or(kDefaultWcfOffset);
            break;
        case kCreated:
            created = json::time(field.value, where);
            break;
        case kEdited:
            reading.editedAt = json::time(field.value, where);
            break;
        case kReason:
            json::text(field.value, where, reading.editReason);
            break;
        case kTag:
            json::text(field.value, where, reading.tag);
            break;
        case kVersions:
            // Null counts as none. A version has no versions of its own.
            if (!version && !field.value.is_null()) {
                // Recursion ends after one level: ReadingVersion::fromJson comes back to this
                // function with `version` set, and the condition above then skips the key.
                for (const json::Element item : json::array(field.value, where))
                    reading.versions.push_back(ReadingVersion::fromJson(item));
            }
            break;
        case kReplaced:
            // This key and the two after it belong to a version; in a plain reading they are
            // passed over without a check of their type.
            if (version)
                replaced = json::time(field.value, where);
            break;
        case kReplaceReason:
            if (version)
                json::text(field.value, where, version->reason);
            break;
        case kDeleted:
            if (version)
                version->deleted = json::flag(field.value, where);
            break;
        default: // a key of a later version
            break;
        }
    }
    requireId(hasId, kRecord);
    // A reading without a usable time gets a fixed date, local 1 January 2000, whereas a missing
    // creation time becomes the present.
    reading.at = at ? *at : DateTime::local(2000, 1, 1);
    reading.createdAt = created ? *created : Clock::now();
    // Must follow the line that sets createdAt, which is the fallback when the version does not
    // say when it was replaced.
    if (version)
        version->replacedAt = replaced ? *replaced : reading.createdAt;
    return reading;
}

} // namespace

void Reading::toJson(JsonWriter& out) const {
    out.beginObject();
    writeReadingFields(out, *this);
    // The key is left out when there are no versions; the reader takes a missing key and null
    // alike as none.
    if (!versions.empty()) {
        out.key(JsonKey("versions")).beginArray();
        for (const ReadingVersion& version : versions.all())
            version.toJson(out);
        out.endArray();
    }
    out.endObject();
}

// Read back, this text gives a reading with an empty version list, so deleted() is false and
// corrections() counts at most one until the versions are added again.
void Reading::toJsonWithoutVersions(JsonWriter& out) const {
    out.beginObject();
    writeReadingFields(out, *this);
    out.endObject();
}

Reading Reading::fromJson(const simdjson::dom::element& element) {
    return readReading(element, nullptr);
}

void ReadingVersion::toJson(JsonWriter& out) const {
    out.beginObject();
    // Versions that this reading might itself hold are not written, in line with readReading,
    // which ignores them in a version.
    writeReadingFields(out, reading);
    out.key(JsonKey("replaced")).value(replacedAt);
    out.key(JsonKey("replaceReason")).value(reason);
    out.key(JsonKey("deleted")).value(deleted);
    out.endObject();
}

ReadingVersion ReadingVersion::fromJson(const simdjson::dom::element& element) {
    ReadingVersion version;
    // The call fills reason, deleted and replacedAt through the pointer and returns the reading.
    // Assigning the result touches the `reading` member alone, so what was set through the pointer
    // stays.
    version.reading = readReading(element, &version);
    return version;
}

// ---- Receipt ----------------------------------------------------------------------------------

std::string_view Receipt::partyLabel() const {
    return kind == ReceiptKind::transfer ? "Receiver" : "Supplier";
}

void Receipt::toJson(JsonWriter& out) const {
    out.beginObject();
    out.key(JsonKey("id")).value(id);
    out.key(JsonKey("plantId")).value(plantId);
    out.key(JsonKey("tankId")).value(tankId);
    out.key(JsonKey("before")).value(before);
    out.key(JsonKey("after")).value(after);
    out.key(JsonKey("kind")).value(receiptKindName(kind));
    out.key(JsonKey("supplier")).value(supplier);
    out.key(JsonKey("carrier")).value(carrier);
    out.key(JsonKey("reference")).value(reference);
    out.key(JsonKey("formNo")).value(formNo);
    out.key(JsonKey("supplierMt"));
    optionalValue(out, supplierMt);
    out.key(JsonKey("note")).value(note);
    out.key(JsonKey("created")).value(createdAt);
    out.endObject();
}

Receipt Receipt::fromJson(const simdjson::dom::element& element) {
    constexpr std::string_view kRecord = "Receipt";
    Receipt receipt = blank<Receipt>();
    bool hasId = false;
    std::optional<DateTime> created;
    for (const auto field : json::object(element, {kRecord, {}})) {
        const std::string_view key = field.key;
        if (key == "id") {
            receipt.id = requiredId(field.value, kRecord);
            hasId = true;
        } else if (key == "plantId") {
            receipt.plantId = json::text(field.value, {kRecord, key});
        } else if (key == "tankId") {
            receipt.tankId = json::text(field.value, {kRecord, key});
        } else if (key == "before") {
            receipt.before = json::text(field.value, {kRecord, key});
        } else if (key == "after") {
            receipt.after = json::text(field.value, {kRecord, key});
        } else if (key == "kind") {
            // Only the exact stored name means a transfer; anything else is a receipt.
            std::string_view kind;
            // Asked for directly instead of through json::text, so that a kind of the wrong type
            // counts as a receipt and does not fail the record.
            const bool isText = field.value.get_string().get(kind) == simdjson::SUCCESS;
            receipt.kind =
                isText && kind == "transfer" ? ReceiptKind::transfer : ReceiptKind::receipt;
        } else if (key == "supplier") {
            receipt.supplier = json::text(field.value, {kRecord, key});
        } else if (key == "carrier") {
            receipt.carrier = json::text(field.value, {kRecord, key});
        } else if (key == "reference") {
            receipt.reference = json::text(field.value, {kRecord, key});
        } else if (key == "formNo") {
            receipt.formNo = json::text(field.value, {kRecord, key});
        } else if (key == "supplierMt") {
            receipt.supplierMt = json::number(field.value);
        } else if (key == "note") {
            receipt.note = json::text(field.value, {kRecord, key});
        } else if (key == "created") {
            created = json::time(field.value, {kRecord, key});
        }
    }
    requireId(hasId, kRecord);
    // Overwrites the prototype's time. A receipt whose creation time is missing or malformed is
    // dated now.
    receipt.createdAt = created ? *created : Clock::now();
    return receipt;
}

// ---- AppSettings ------------------------------------------------------------------------------

void AppSettings::toJson(JsonWriter& out) const {
    out.beginObject();
    out.key(JsonKey("setupDone")).value(setupDone);
    out.key(JsonKey("themeMode")).value(themeMode);
    out.key(JsonKey("densityUnit")).value(densityUnitName(densityUnit));
    out.key(JsonKey("activePlantId"));
    if (activePlantId)
        out.value(*activePlantId);
    else
        out.null();
    out.key(JsonKey("lastBackupAt"));
    optionalValue(out, lastBackupAt);
    out.endObject();
}

AppSettings AppSettings::fromJson(const simdjson::dom::element& element) {
    constexpr std::string_view kRecord = "AppSettings";
    // Settings have no id and no required key: an empty object gives the defaults, though a value
    // that is no object still raises DataError.
    AppSettings settings;
    for (const auto field : json::object(element, {kRecord, {}})) {
        const std::string_view key = field.key;
        if (key == "setupDone") {
            settings.setupDone = json::flag(field.value, {kRecord, key});
        } else if (key == "themeMode") {
            // Null means "system". Other text is kept as it stands, without a check against known
            // modes, and a value that is not text raises DataError.
            settings.themeMode = json::optionalText(field.value, {kRecord, key}).value_or("system");
        } else if (key == "densityUnit") {
            // Stored by name; an unknown name (or none) is the default unit.
            std::string_view name;
            const bool isText = field.value.get_string().get(name) == simdjson::SUCCESS;
            // Compares with the name that toJson writes, so the stored spelling is kept in one
            // place.
            settings.densityUnit = isText && name == densityUnitName(DensityUnit::gCm3)
                                       ? DensityUnit::gCm3
                                       : DensityUnit::kgM3;
        } else if (key == "activePlantId") {
            settings.activePlantId = json::optionalText(field.value, {kRecord, key});
        } else if (key == "lastBackupAt") {
            settings.lastBackupAt = json::time(field.value, {kRecord, key});
        }
    }
    return settings;
}

// ---- Identifiers and form numbers -------------------------------------------------------------

std::string newId() {
    // An id is the time in microseconds followed directly by a random number, both in base 36.
    // Time 1000000 gives "lfls", and with the random number 35 the id is "lflsz". The random part
    // tells apart ids made in the same microsecond.
    const std::int64_t micros = Clock::now().micros();
    // Twenty bits take at most four digits in base 36, which keeps the id short.
    const std::uint32_t random = idRandomSeam()() & 0xFFFFF; // below 2^20
    std::string id;
    if (micros < 0)
        id += '-';
    // The sign is already written, so the magnitude follows. Subtracting as unsigned also works
    // for the smallest 64-bit value, which has no positive counterpart.
    appendBase36(id, micros < 0 ? 0 - static_cast<std::uint64_t>(micros)
                                : static_cast<std::uint64_t>(micros));
    appendBase36(id, random);
    return id;
}

Seam<std::uint32_t()>& idRandomSeam() {
    // One source for the whole program, made on the first call. Callers get a reference to it, so
    // a source put in its place is the one newId draws from.
    static Seam<std::uint32_t()> source(systemRandom);
    return source;
}

// Adds one to the last number in the text and keeps its width: "AB-0099/x" splits into "AB-",
// "0099" and "/x" and gives "AB-0100/x". Earlier numbers stay, so "A12B7" gives "A12B8". Without a
// digit the result is empty.
std::string nextFormNo(std::string_view formNo) {
    const std::string_view text = trimText(formNo);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    // Prefix, the last run of digits, and a suffix without digits.
    std::size_t runEnd = text.size();
    while (runEnd > 0 && !isDigit(text[runEnd - 1]))
        --runEnd;
    if (runEnd == 0)
        return {};
    std::size_t runStart = runEnd;
    while (runStart > 0 && isDigit(text[runStart - 1]))
        --runStart;
    const std::string_view prefix = text.substr(0, runStart);
    const std::string_view run = text.substr(runStart, runEnd - runStart);
    const std::string_view suffix = text.substr(runEnd);

    // The prefix is matched as a single line: a line break before the digits means no match.
    for (const std::string_view lineBreak : {"\n", "\r", "\u2028", "\u2029"}) {
        // Only the prefix is searched; a line break in the suffix is carried over into the result.
        if (prefix.find(lineBreak) != std::string_view::npos)
            return {};
    }

    std::int64_t value = 0;
    // The run holds digits alone, so no sign is read: in "-5" the minus belongs to the prefix and
    // the result is "-6". The test for the maximum below keeps value + 1 from overflowing.
    const auto parsed = std::from_chars(run.data(), run.data() + run.size(), value);
    if (parsed.ec != std::errc() || value == std::numeric_limits<std::int64_t>::max())
        return {}; // a number beyond 64 bits has no successor to suggest
    char digits[24];
    const auto digitsEnd = std::to_chars(digits, digits + sizeof digits, value + 1).ptr;
    const auto length = static_cast<std::size_t>(digitsEnd - digits);

    std::string next(prefix);
    // Restores the leading zeros lost in the conversion: 0099 becomes 100, three digits for a run
    // of four, so one zero goes in front. A number that outgrows its run, 9 to 10, gets none and
    // the text becomes longer.
    if (length < run.size())
        next.append(run.size() - length, '0');
    next.append(digits, length);
    next += suffix;
    return next;
}

} // namespace korvane
