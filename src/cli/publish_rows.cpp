/*
 * Turns a site's data in the store into row sets, one builder per table, each pairing keys and
 * change hashes with a function that renders a row's values by index. The small site and tank
 * tables hash their finished values, while readings, versions and receipts hash the inputs their
 * figures come from and leave the figures until a row is asked for. Daily stock differs: its rows
 * are built in full, without hashes. Apart from the site's, the value functions refer to data held
 * by the store, so the store must outlive a row set and stay unchanged while it is in use.
 */
#include "cli/publish_rows.h"

#include "data/evaluation.h"
#include "engine/number_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace korvane::cli {
namespace {

// Names and values are matched by position alone, key columns first: a column moved in a table
// here must move in its builder too. This table has no key columns because a site has a single
// row.
const TableSpec kSites{"korvane.sites", {}, {"company", "name", "address", "wcf_offset"}};
const TableSpec kTanks{
    "korvane.tanks", {"tank_id"}, {"name", "capacity_mt", "dead_stock_mt", "sort_order"}};
// The last six columns are the ones appendFigures adds; the fifteen before them, counting
// reading_id, are listed in readingRows.
const TableSpec kReadings{
    "korvane.readings",
    {"reading_id"},
    {"tank_id",     "at",           "dip_mm",     "temp_c",        "density_kg_m3",
     "volume_l",    "wcf_offset",   "tag",        "created_at",    "edited_at",
     "edit_reason", "deleted",      "deleted_at", "delete_reason", "density15_kg_m3",
     "vcf",         "net_volume_l", "wcf",        "mass_mt",       "usable_mt"}};
const TableSpec kReadingVersions{"korvane.reading_versions",
                                 {"reading_id", "version"},
                                 {"at", "dip_mm", "temp_c", "density_kg_m3", "volume_l",
                                  "wcf_offset", "created_at", "edited_at", "edit_reason",
                                  "replaced_at", "reason", "deleted", "density15_kg_m3", "vcf",
                                  "net_volume_l", "wcf", "mass_mt", "usable_mt"}};
const TableSpec kReceipts{"korvane.receipts",
                          {"receipt_id"},
                          {"tank_id", "kind", "before_reading_id", "after_reading_id", "party",
                           "carrier", "reference", "form_no", "document_mt", "note", "created_at",
                           "quantity_mt", "difference_mt"}};
const TableSpec kTankDays{
    "korvane.tank_days", {"tank_id", "day"}, {"reading_id", "mass_mt", "usable_mt", "carried"}};

// FNV-1a over the bytes of each field, with a separator after each so that ("ab", "c") and
// ("a", "bc") differ. A hash only decides what travels; the server still compares the values.
class Hasher {
public:
    // The other overloads end up here, so each value gets one separator. Callers wrap a
    // std::string in a string_view because a bare one converts just as well to FieldText, which
    // would make the call ambiguous.
    Hasher& add(std::string_view bytes) {
        for (const char c : bytes)
            mix(static_cast<unsigned char>(c));
        mix(0x1f);
        return *this;
    }
    // The bit pattern is hashed, not the numeric value: 0.0 and -0.0 hash differently although
    // they compare equal, and a NaN can be hashed like any other value.
    Hasher& add(double value) { return add(std::bit_cast<std::uint64_t>(value)); }
    Hasher& add(std::int64_t value) { return add(static_cast<std::uint64_t>(value)); }
    Hasher& add(std::uint64_t value) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        return add(std::string_view(bytes, sizeof bytes));
    }
    Hasher& add(bool value) { return add(std::string_view(value ? "t" : "f")); }
    Hasher& add(const DateTime& value) { return add(value.micros()); }
    Hasher& add(const std::optional<DateTime>& value) {
        return value ? add(*value) : add(std::string_view("\x1e"));
    }
    // NULL and empty text must not hash alike: NULL mixes in 0x1e and then the separator 0x1f,
    // empty text the separator alone.
    Hasher& add(const FieldText& value) {
        return value ? add(std::string_view(*value)) : add(std::string_view("\x1e"));
    }
    // The cast keeps all 64 bits; a hash with its top bit set simply comes out negative.
    std::int64_t value() const { return static_cast<std::int64_t>(hash_); }

private:
    // The order, XOR and then multiply, is what makes this FNV-1a; swapping the two would change
    // the hashes. The product wraps modulo 2^64, which is well defined for unsigned integers.
    void mix(unsigned char byte) {
        hash_ ^= byte;
        hash_ *= 0x100000001b3ULL;
    }
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Figures as their shortest exact text: PostgreSQL reads back the very same double.
FieldText number(double value) {
    return shortestText(value);
}
FieldText number(std::optional<double> value) {
    return value ? number(*value) : std::nullopt;
}
FieldText whole(std::int64_t value) {
    return std::to_string(value);
}
FieldText text(std::string_view value) {
    return std::string(value);
}
FieldText flag(bool value) {
    return std::string(value ? "true" : "false");
}
FieldText time(const DateTime& value) {
    return value.toIso();
}
FieldText time(const std::optional<DateTime>& value) {
    return value ? time(*value) : std::nullopt;
}

// The rows' hashes from their values, for tables small enough to compute them all.
void hashValues(RowSet& rows) {
    // Keys and the value function must be in place before this runs, since it renders each row
    // through rows.values. A value added to a row's list therefore enters its hash with no further
    // change.
    rows.hashes.reserve(rows.keys.size());
    for (std::size_t i = 0; i < rows.keys.size(); ++i) {
        Hasher hasher;
        for (const FieldText& value : rows.values(i))
            hasher.add(value);
        rows.hashes.push_back(hasher.value());
    }
}

// The computed figures of a reading's state against its tank as it is now.
void appendFigures(std::vector<FieldText>& out, const Reading& reading, const Tank& tank) {
    const ReadingResult result = ReadingResult::of(reading, tank);
    out.push_back(number(result.density.density15));
    out.push_back(number(result.density.vcf));
    if (const auto& quantity = result.quantity) {
        out.push_back(number(quantity->netVolume));
        out.push_back(number(quantity->wcf));
        out.push_back(number(quantity->metricTons));
        out.push_back(number(result.usableMt()));
    } else {
        // Six values are added on either path, or the row would come out shorter than its table's
        // column list. Without a quantity the density and vcf are still given and the other four
        // figures are NULL.
        out.insert(out.end(), 4, std::nullopt);
    }
}

// What a reading's figures depend on, for the hash: the values entered and the tank's dead
// stock. Hashing these instead of the figures spares computing every reading at every publish.
Hasher& addEntered(Hasher& hasher, const Reading& reading, const Tank& tank) {
    // An input that comes to affect the figures must be added here as well, or a change to it
    // would leave the hash as it was and the row would not be seen to differ. Because the tank's
    // dead stock is included, editing it changes the hash of each reading and version of that
    // tank. The caller's hasher is returned so that more fields can be chained on.
    return hasher.add(reading.at)
        .add(reading.dip)
        .add(reading.temp)
        .add(reading.dens)
        .add(reading.vol)
        .add(reading.wcfOff)
        .add(reading.createdAt)
        .add(reading.editedAt)
        .add(std::string_view(reading.editReason))
        .add(tank.deadStockMt);
}

// Every reading of the site's tanks, in use or deleted, with its tank.
struct SiteReading {
    const Reading* reading;
    const Tank* tank;
};

std::vector<SiteReading> siteReadings(const AppStore& store, const Plant& site) {
    std::vector<SiteReading> all;
    // Tank by tank, the readings in use come before the deleted ones, so the whole list is not in
    // time order. A position in this list is the row index in readingRows.
    for (const Tank* tank : store.tanksOf(site.id)) {
        for (const Reading& reading : store.readingsAsEntered(tank->id))
            all.push_back({&reading, tank});
        for (const Reading& reading : store.deletedReadingsOf(tank->id))
            all.push_back({&reading, tank});
    }
    return all;
}

} // namespace

const TableSpec& sitesTable() {
    return kSites;
}
const TableSpec& tanksTable() {
    return kTanks;
}
const TableSpec& readingsTable() {
    return kReadings;
}
const TableSpec& readingVersionsTable() {
    return kReadingVersions;
}
const TableSpec& receiptsTable() {
    return kReceipts;
}
const TableSpec& tankDaysTable() {
    return kTankDays;
}

// Readings of tank T1 on 3 and 28 March 2024 both give "T1\x1f2024-03-01": the first eight
// characters of the ISO time, "2024-03-", and then "01". splitGroupKey depends on this layout.
std::string groupKey(std::string_view tankId, const DateTime& at) {
    std::string key(tankId);
    key += RowSet::kKeySeparator;
    key += at.toIso().substr(0, 8);
    key += "01";
    return key;
}

GroupParts splitGroupKey(std::string_view key) {
    // Searching from the end finds the separator groupKey put in, even if the tank id held one
    // itself, because the month text after it has none. The key must come from groupKey: without a
    // separator both parts would be the whole key.
    const std::size_t separator = key.rfind(RowSet::kKeySeparator);
    return {std::string(key.substr(0, separator)), std::string(key.substr(separator + 1))};
}

std::string dayText(const DateTime& day) {
    return day.toIso().substr(0, 10);
}

RowSet siteRows(const AppStore&, const Plant& site) {
    RowSet rows;
    rows.table = &kSites;
    // The one row has an empty key, matching the empty key list of kSites. The value function
    // ignores its index and holds its own copy of the site, so it does not depend on the caller's.
    rows.keys.push_back({});
    rows.values = [site](std::size_t) {
        return std::vector<FieldText>{text(site.name), text(site.site), text(site.address),
                                      number(site.wcfOffset)};
    };
    hashValues(rows);
    return rows;
}

RowSet tankRows(const AppStore& store, const Plant& site) {
    RowSet rows;
    rows.table = &kTanks;
    // The value function keeps this same list, so index i is the same tank in the keys, the hashes
    // and the values.
    std::vector<const Tank*> tanks = store.tanksOf(site.id);
    for (const Tank* tank : tanks)
        rows.keys.push_back(tank->id);
    rows.values = [tanks](std::size_t i) {
        const Tank& tank = *tanks[i];
        return std::vector<FieldText>{text(tank.id), text(tank.name), number(tank.capacityMt),
                                      number(tank.deadStockMt), whole(tank.sortOrder)};
    };
    hashValues(rows);
    return rows;
}

RowSet readingRows(const AppStore& store, const Plant& site) {
    RowSet rows;
    rows.table = &kReadings;
    const std::vector<SiteReading> all = siteReadings(store, site);
    // The loop adds one entry per reading to the keys, hashes, earliest times and group numbers,
    // in the order of `all`; skipping a reading in just one of them would shift the rows after it.
    rows.keys.reserve(all.size());
    rows.hashes.reserve(all.size());
    rows.earliest.reserve(all.size());
    rows.groupOf.reserve(all.size());
    // Readings come mostly in time order: most fall in the group of the one before.
    std::unordered_map<std::string, std::size_t> groupIndex;
    std::size_t lastGroup = 0;
    for (const auto& [reading, tank] : all) {
        rows.keys.push_back(reading->id);
        Hasher hasher;
        hasher.add(std::string_view(reading->id));
        addEntered(hasher, *reading, *tank)
            .add(std::string_view(tank->id))
            .add(std::string_view(reading->tag));
        DateTime earliest = reading->at;
        // A deleted reading's last version records when and why it was deleted, so there must be
        // at least one version here. The value function takes deleted_at and delete_reason from
        // the same place.
        if (reading->deleted()) {
            hasher.add(reading->versions.back().replacedAt)
                .add(std::string_view(reading->versions.back().reason));
        }
        hasher.add(reading->deleted());
        // A reading moved from 5 to 10 March affects the stock from the 5th on, so the times of
        // its former states count too: the result here is 5 March, not the 10th.
        for (const ReadingVersion& version : reading->versions.all())
            earliest = std::min(earliest, version.reading.at);
        rows.hashes.push_back(hasher.value());
        rows.earliest.push_back(earliest);
        std::string group = groupKey(tank->id, reading->at);
        // The empty test has to come first, because lastGroup starts at 0 and there is no group 0
        // yet. For readings in groups A, A, B, A the numbers are 0, 0, 1, 0: the second A is
        // settled by this comparison, the last one by the map.
        if (rows.groups.empty() || rows.groups[lastGroup] != group) {
            // The number offered is the position the group would take if appended, and it is kept
            // only when the group is new. The map copies the key, so the string can still be moved
            // into rows.groups afterwards.
            const auto found = groupIndex.try_emplace(group, rows.groups.size());
            if (found.second)
                rows.groups.push_back(std::move(group));
            lastGroup = found.first->second;
        }
        rows.groupOf.push_back(static_cast<std::uint32_t>(lastGroup));
    }
    // The list is copied into the function, but its entries are pointers: values are read from the
    // store when a row is asked for, not when the row set is built.
    rows.values = [all](std::size_t i) {
        const Reading& r = *all[i].reading;
        const bool deleted = r.deleted();
        std::vector<FieldText> out{text(r.id),
                                   text(all[i].tank->id),
                                   time(r.at),
                                   whole(r.dip),
                                   number(r.temp),
                                   number(r.dens),
                                   number(r.vol),
                                   number(r.wcfOff),
                                   text(r.tag),
                                   time(r.createdAt),
                                   time(r.editedAt),
                                   text(r.editReason),
                                   flag(deleted),
                                   deleted ? time(r.versions.back().replacedAt) : std::nullopt,
                                   deleted ? text(r.versions.back().reason) : std::nullopt};
        appendFigures(out, r, *all[i].tank);
        return out;
    };
    return rows;
}

RowSet readingVersionRows(const AppStore& store, const Plant& site) {
    struct Version {
        const ReadingVersion* version;
        const Tank* tank;
        std::size_t number; // 1 for the oldest
    };
    RowSet rows;
    rows.table = &kReadingVersions;
    std::vector<Version> all;
    for (const auto& [reading, tank] : siteReadings(store, site)) {
        const auto versions = reading->versions.all();
        for (std::size_t i = 0; i < versions.size(); ++i) {
            all.push_back({&versions[i], tank, i + 1});
            // The second version of reading R7 gets the key "R7\x1f2". The number is the position
            // in the history, so dropping an older version would renumber those after it.
            rows.keys.push_back(reading->id + RowSet::kKeySeparator + std::to_string(i + 1));
            Hasher hasher;
            hasher.add(std::string_view(rows.keys.back()));
            // The state hashed is the version's own, but the tank is the present one: the figures
            // of old states follow today's dead stock, just as appendFigures computes them below.
            addEntered(hasher, versions[i].reading, *tank)
                .add(versions[i].replacedAt)
                .add(std::string_view(versions[i].reason))
                .add(versions[i].deleted);
            rows.hashes.push_back(hasher.value());
        }
    }
    rows.values = [all](std::size_t i) {
        const ReadingVersion& v = *all[i].version;
        const Reading& r = v.reading;
        std::vector<FieldText> out{
            text(r.id),         whole(static_cast<std::int64_t>(all[i].number)),
            time(r.at),         whole(r.dip),
            number(r.temp),     number(r.dens),
            number(r.vol),      number(r.wcfOff),
            time(r.createdAt),  time(r.editedAt),
            text(r.editReason), time(v.replacedAt),
            text(v.reason),     flag(v.deleted)};
        appendFigures(out, r, *all[i].tank);
        return out;
    };
    return rows;
}

RowSet receiptRows(const AppStore& store, const Plant& site) {
    // A receipt's figures come from its readings: its hash takes in theirs instead of the
    // figures, whose working out (finding both readings of each of thousands of receipts) would
    // cost a large site more than the whole publish may take. Only tagged readings belong to
    // receipts.
    std::unordered_map<std::string_view, std::int64_t> readingHashes;
    // The map's keys are views of the readings' own ids, so no text is copied; they are needed
    // only while the hashes are being made.
    for (const Tank* tank : store.tanksOf(site.id))
        for (const Reading& reading : store.readingsAsEntered(tank->id))
            if (!reading.tag.empty()) {
                Hasher hasher;
                readingHashes.emplace(reading.id, addEntered(hasher, reading, *tank).value());
            }
    // An id not in the map, such as that of a deleted or untagged reading, counts as 0. Deleting a
    // receipt's reading thus changes the receipt's hash, and its figures are looked at again.
    const auto readingHash = [&](const std::string& id) {
        const auto it = readingHashes.find(id);
        return it == readingHashes.end() ? std::int64_t{0} : it->second;
    };

    RowSet rows;
    rows.table = &kReceipts;
    std::vector<const Receipt*> receipts;
    for (const Receipt& r : store.receipts()) {
        // A receipt whose tank is gone has nothing to be published against.
        if (r.plantId != site.id || store.tankById(r.tankId) == nullptr)
            continue;
        receipts.push_back(&r);
        rows.keys.push_back(r.id);
        Hasher hasher;
        for (const std::string* field : {&r.id, &r.tankId, &r.before, &r.after, &r.supplier,
                                         &r.carrier, &r.reference, &r.formNo, &r.note})
            hasher.add(std::string_view(*field));
        // NaN stands for a missing document weight, so a receipt without one does not hash like a
        // receipt with a weight of 0.
        hasher.add(receiptKindName(r.kind))
            .add(r.supplierMt ? *r.supplierMt : std::nan(""))
            .add(r.createdAt)
            .add(readingHash(r.before))
            .add(readingHash(r.after));
        rows.hashes.push_back(hasher.value());
    }
    // The store is captured by reference because receiptResult is called for each row asked for.
    // When it gives no result, quantity and difference are both NULL and the entered fields are
    // still written.
    rows.values = [receipts, &store](std::size_t i) {
        const Receipt& r = *receipts[i];
        const auto result = store.receiptResult(r);
        return std::vector<FieldText>{text(r.id),
                                      text(r.tankId),
                                      text(receiptKindName(r.kind)),
                                      text(r.before),
                                      text(r.after),
                                      text(r.supplier),
                                      text(r.carrier),
                                      text(r.reference),
                                      text(r.formNo),
                                      number(r.supplierMt),
                                      text(r.note),
                                      time(r.createdAt),
                                      number(result ? result->quantityMt() : std::nullopt),
                                      number(result ? result->differenceMt() : std::nullopt)};
    };
    return rows;
}

// The list is not in time order, so it is searched in full for the smallest time. A first reading
// at 23:40 on 2 March gives 2 March 12:00, which may be earlier or later than the reading itself.
std::optional<DateTime> firstReadingDay(const AppStore& store, const Plant& site) {
    std::optional<DateTime> first;
    for (const auto& [reading, tank] : siteReadings(store, site))
        if (!first || reading->at < *first)
            first = reading->at;
    if (!first)
        return std::nullopt;
    const LocalFields day = first->localFields();
    return DateTime::local(day.year, day.month, day.day, 12);
}

std::vector<std::vector<FieldText>> tankDayRows(const AppStore& store, const DateTime& first,
                                                const DateTime& last) {
    std::vector<std::vector<FieldText>> rows;
    const LocalFields start = first.localFields();
    for (int offset = 0;; ++offset) {
        // The day number may run past the end of the month, and DateTime::local is relied on to
        // carry it over: from 30 January, offset 3 asks for 33 January, meaning 2 February.
        // Counting from the start date each time keeps the days at local noon where adding 24
        // hours would drift at a clock change.
        const DateTime day = DateTime::local(start.year, start.month, start.day + offset, 12);
        // Comparing the start of the day keeps the last day in, whatever the hour of `last`. If
        // `last` is before the first day begins, there are no rows.
        if (day.startOfLocalDay() > last)
            break;
        const std::string dayString = dayText(day);
        for (const TankStock& stock : store.stockOn(day).stocks) {
            std::optional<double> mass, usable;
            // A stock without a result or quantity still gets its row, with NULL for both figures,
            // so each entry of stockOn yields one row per day.
            if (stock.result && stock.result->quantity) {
                mass = stock.result->quantity->metricTons;
                usable = stock.result->usableMt();
            }
            rows.push_back({text(stock.tank.id), dayString,
                            stock.reading ? text(stock.reading->id) : std::nullopt, number(mass),
                            number(usable), flag(stock.carriedForward)});
        }
    }
    return rows;
}

} // namespace korvane::cli
