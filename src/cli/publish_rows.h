#pragma once

// What korvane publish writes about a site, as rows of the head office's tables: each row's key,
// a hash of its content and, only when asked, its values as text. Qt-free and without libpq,
// so that the rows can be checked apart from any database.

#include "data/store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// A column's value in the text form PostgreSQL reads, or NULL.
using FieldText = std::optional<std::string>;

// A table of the head office's schema: its key columns after site_id, then its other columns.
struct TableSpec {
    std::string_view name;
    std::vector<std::string_view> keys;
    std::vector<std::string_view> columns;
};

const TableSpec& sitesTable();
const TableSpec& tanksTable();
const TableSpec& readingsTable();
const TableSpec& readingVersionsTable();
const TableSpec& receiptsTable();
const TableSpec& tankDaysTable();

// The rows of one table for one site. Keys of several columns are joined by kKeySeparator. The
// hash takes in the key and changes whenever the values do; the values themselves are worked out
// only for the rows that must travel (computing the figures of every reading of a large site would
// cost more than the whole publish may take).
struct RowSet {
    static constexpr char kKeySeparator = '\x1f';

    const TableSpec* table = nullptr;
    std::vector<std::string> keys;
    std::vector<std::int64_t> hashes;
    // The key columns' values, then the other columns', of row `index`.
    std::function<std::vector<FieldText>(std::size_t index)> values;
    // For readings, the groups the rows fall in (see groupKey) and each row's group: a publish
    // compares the groups' digests first and then only the rows of the groups that differ.
    std::vector<std::string> groups;
    std::vector<std::uint32_t> groupOf;
    // For readings: the earliest time each row's states (in use and earlier) were taken at,
    // from which on a change to the row changes the daily stock.
    std::vector<DateTime> earliest;
};

// The site is the store's active plant: its id keys every row.
RowSet siteRows(const AppStore& store, const Plant& site);
RowSet tankRows(const AppStore& store, const Plant& site);
// Readings in use and deleted ones.
RowSet readingRows(const AppStore& store, const Plant& site);
RowSet readingVersionRows(const AppStore& store, const Plant& site);
RowSet receiptRows(const AppStore& store, const Plant& site);

// The day (noon, local time) of the earliest reading the site has, in use or deleted; nothing
// without readings.
std::optional<DateTime> firstReadingDay(const AppStore& store, const Plant& site);

// The stock of every tank on every day from `first` to `last` (both noon, local time), as
// stockOn counts it: the key and the values of each row.
std::vector<std::vector<FieldText>> tankDayRows(const AppStore& store, const DateTime& first,
                                                const DateTime& last);

// A reading's group: its tank's id and the month of its time, "TANKID\x1fYYYY-MM-01"; and the
// two back from it.
std::string groupKey(std::string_view tankId, const DateTime& at);
struct GroupParts {
    std::string tankId;
    std::string monthStart; // "YYYY-MM-01"
};
GroupParts splitGroupKey(std::string_view key);

// "YYYY-MM-DD" of a local day.
std::string dayText(const DateTime& day);

} // namespace korvane::cli
