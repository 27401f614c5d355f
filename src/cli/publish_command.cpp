// `korvane publish`: copies a site's records, their computed figures and its daily stock into the
// head office's PostgreSQL database, in one transaction. Each row is compared with what the
// database already holds (by a hash of its content), so that only what changed since the last
// publish travels and a publish of unchanged data changes no row.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/pg_connection.h"
#include "cli/publish_rows.h"
#include "cli/publish_schema.h"
#include "cli/store_source.h"
#include "data/store.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace korvane::cli {
namespace {

constexpr std::string_view kHelp =
    "Usage: korvane publish (--backup FILE | --data-dir DIR) --to CONNINFO [--since YYYY-MM-DD]\n"
    "       korvane publish --init-schema --to CONNINFO\n"
    "\n"
    "Copies the site's records into a PostgreSQL database, for a head office that follows\n"
    "several sites: the site, its tanks, every reading with what it held before each\n"
    "correction and the readings deleted, the receipts and transfers, all with the figures the\n"
    "program computes, and each tank's stock at the end of each day as the daily stock report\n"
    "counts it. Everything is written in one transaction: a publish that fails leaves the\n"
    "database as it was. Only what changed since the last publish is sent, and publishing the\n"
    "same data again changes no row. The head office reads the views korvane.daily_stock and\n"
    "korvane.latest_stock.\n"
    "\n"
    "  --backup FILE     the data of a Korvane Pro backup file (.kvbak)\n"
    "  --data-dir DIR    the data in Korvane Pro's data folder, which is only read, also while\n"
    "                    the program runs with it\n"
    "  --to CONNINFO     the database, as a PostgreSQL connection string\n"
    "                    (\"host=... dbname=... user=... sslmode=...\") or URI\n"
    "                    (\"postgresql://user@host/dbname\"); the password is never given here:\n"
    "                    it comes from PGPASSWORD, the password file (~/.pgpass, or\n"
    "                    %APPDATA%\\postgresql\\pgpass.conf on Windows) or a passfile= in "
    "CONNINFO\n"
    "  --since DAY       the first day whose stock is written (default: the last day published,\n"
    "                    or the site's first reading the first time); days that a corrected or\n"
    "                    deleted reading changes are written again in any case\n"
    "  --init-schema     create the tables and views in the database, or bring them up to this\n"
    "                    version; needs a user that may create them\n"
    "\n"
    "Exit status: 0 done; 1 FILE is not a backup this version can restore (the reason is\n"
    "shown); 2 bad arguments, unusable data, or a database that cannot be reached or refused\n"
    "the publish (nothing of it is then kept).\n";

constexpr std::array kOptions = {
    OptionSpec{"--backup", true}, OptionSpec{"--data-dir", true},     OptionSpec{"--to", true},
    OptionSpec{"--since", true},  OptionSpec{"--init-schema", false},
};

std::string joined(const std::vector<std::string_view>& names, std::string_view prefix = {}) {
    std::string text;
    for (const auto name : names) {
        if (!text.empty())
            text += ", ";
        text += prefix;
        text += name;
    }
    return text;
}

std::vector<std::string_view> keyColumns(const TableSpec& table) {
    std::vector<std::string_view> columns{"site_id"};
    columns.insert(columns.end(), table.keys.begin(), table.keys.end());
    return columns;
}

// INSERT of `rows` rows ... ON CONFLICT ... DO UPDATE, changing a stored row only when some value
// differs, so that rewriting a row as it is leaves it untouched (no new row version).
std::string upsertSql(const TableSpec& table, bool withHash, std::size_t rows) {
    std::vector<std::string_view> values = table.columns;
    if (withHash)
        values.push_back("row_hash");
    std::vector<std::string_view> all = keyColumns(table);
    const std::string conflict = joined(all);
    all.insert(all.end(), values.begin(), values.end());
    std::string sql =
        "INSERT INTO " + std::string(table.name) + " AS t (" + joined(all) + ") VALUES ";
    std::size_t param = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        sql += row > 0 ? ", (" : "(";
        for (std::size_t i = 0; i < all.size(); ++i)
            sql += (i > 0 ? ", $" : "$") + std::to_string(++param);
        sql += ")";
    }
    sql += " ON CONFLICT (" + conflict + ") DO UPDATE SET ";
    for (std::size_t i = 0; i < values.size(); ++i)
        sql +=
            (i > 0 ? ", " : "") + std::string(values[i]) + " = excluded." + std::string(values[i]);
    sql += " WHERE (" + joined(values, "t.") + ") IS DISTINCT FROM (" +
           joined(values, "excluded.") + ")";
    return sql;
}

// Writes `count` rows, the parameters of row i from rowOf(i), many rows to a statement: a
// statement per row would keep the server busy with statements rather than rows on the first
// publish of a large site.
std::size_t upsertRows(PgConnection& db, const TableSpec& table, bool withHash, std::size_t count,
                       const std::function<std::vector<PgValue>(std::size_t)>& rowOf) {
    constexpr std::size_t kParamsPerStatement = 5000; // PostgreSQL takes up to 65,535
    const std::size_t width = 1 + table.keys.size() + table.columns.size() + (withHash ? 1 : 0);
    const std::size_t perStatement = std::max<std::size_t>(1, kParamsPerStatement / width);
    const std::size_t full = count / perStatement;
    const std::size_t rest = count % perStatement;
    const std::string name = "upsert_" + std::string(table.name.substr(table.name.find('.') + 1));
    const auto statement = [&](std::size_t first, std::size_t rows) {
        std::vector<PgValue> params;
        params.reserve(rows * width);
        for (std::size_t i = first; i < first + rows; ++i)
            for (auto& value : rowOf(i))
                params.push_back(std::move(value));
        return params;
    };
    std::size_t changed = 0;
    if (full > 0) {
        db.prepare(name, upsertSql(table, withHash, perStatement));
        changed += db.runPrepared(
            name, full, [&](std::size_t n) { return statement(n * perStatement, perStatement); });
    }
    if (rest > 0) {
        db.prepare(name + "_rest", upsertSql(table, withHash, rest));
        changed += db.runPrepared(
            name + "_rest", 1, [&](std::size_t) { return statement(full * perStatement, rest); });
    }
    return changed;
}

// A group of rows (see RowSet::groups) as the database's digest table keeps it.
struct GroupDigest {
    std::int64_t rows = 0;
    std::uint64_t digest = 0; // the sum of the rows' hashes

    bool operator==(const GroupDigest&) const = default;
};

// The rows that must change in one table: those to write and the keys to delete; and for a
// grouped table the digests to store for the groups that changed and the groups now gone.
struct TableChanges {
    std::vector<std::size_t> write; // indexes into the row set
    std::vector<std::string> remove;
    std::vector<std::pair<std::string, GroupDigest>> digests;
    std::vector<std::string> goneGroups;
};

std::int64_t parseWhole(std::string_view text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void appendHashes(std::vector<std::int64_t>& out, const PgResult& result) {
    for (int row = 0; row < result.rows(); ++row)
        out.push_back(parseWhole(result.text(row, 0)));
}

// Beyond this many changed groups, all of a table's hashes are asked for at once.
constexpr std::size_t kMostGroupsOneByOne = 200;

// For a grouped table: the stored hashes of the groups whose digests differ from ours (or of all
// rows, when too many differ), and which of our rows are in question. Fills in the digests to
// store.
std::vector<std::int64_t> storedHashesOfChangedGroups(PgConnection& db, const RowSet& rows,
                                                      const std::string& siteId,
                                                      std::vector<std::size_t>& candidates,
                                                      TableChanges& changes) {
    const std::string table(rows.table->name);
    std::vector<GroupDigest> ours(rows.groups.size());
    for (std::size_t i = 0; i < rows.groupOf.size(); ++i) {
        GroupDigest& group = ours[rows.groupOf[i]];
        ++group.rows;
        group.digest += static_cast<std::uint64_t>(rows.hashes[i]);
    }
    const PgResult stored = db.query("SELECT group_key, row_count, digest FROM "
                                     "korvane.publish_digests WHERE site_id = $1 AND "
                                     "table_name = $2",
                                     {siteId, table});
    std::unordered_map<std::string_view, GroupDigest> theirs;
    for (int row = 0; row < stored.rows(); ++row)
        theirs.emplace(stored.text(row, 0),
                       GroupDigest{parseWhole(stored.text(row, 1)),
                                   static_cast<std::uint64_t>(parseWhole(stored.text(row, 2)))});
    std::vector<bool> changed(rows.groups.size(), false);
    for (std::size_t g = 0; g < rows.groups.size(); ++g) {
        const auto it = theirs.find(rows.groups[g]);
        changed[g] = it == theirs.end() || !(it->second == ours[g]);
        if (changed[g])
            changes.digests.emplace_back(rows.groups[g], ours[g]);
        if (it != theirs.end())
            theirs.erase(it);
    }
    for (const auto& [key, digest] : theirs)
        changes.goneGroups.emplace_back(key);

    std::vector<std::int64_t> hashes;
    if (changes.digests.size() + changes.goneGroups.size() > kMostGroupsOneByOne) {
        for (std::size_t i = 0; i < rows.groupOf.size(); ++i)
            candidates.push_back(i);
        appendHashes(hashes,
                     db.query("SELECT row_hash FROM " + table + " WHERE site_id = $1", {siteId}));
        return hashes;
    }
    for (std::size_t i = 0; i < rows.groupOf.size(); ++i)
        if (changed[rows.groupOf[i]])
            candidates.push_back(i);
    std::vector<std::string> asked = changes.goneGroups;
    for (const auto& [key, digest] : changes.digests)
        asked.push_back(key);
    for (const std::string& key : asked) {
        const GroupParts group = splitGroupKey(key);
        appendHashes(hashes, db.query("SELECT row_hash FROM " + table +
                                          " WHERE site_id = $1 AND tank_id = $2 AND at >= "
                                          "$3::timestamp AND at < $3::timestamp + interval "
                                          "'1 month'",
                                      {siteId, group.tankId, group.monthStart}));
    }
    return hashes;
}

// Which rows differ from the database's: the rows' hashes (which take in their keys) against
// the stored ones, both sorted, rather than key by key; for the readings, only those of the
// groups whose digests differ. Only the stored rows left over are asked for by key, to be
// deleted.
TableChanges compare(PgConnection& db, const RowSet& rows, const std::string& siteId) {
    const std::string table(rows.table->name);
    TableChanges changes;
    std::vector<std::size_t> ours;
    std::vector<std::int64_t> theirs;
    if (rows.groups.empty()) {
        appendHashes(theirs,
                     db.query("SELECT row_hash FROM " + table + " WHERE site_id = $1", {siteId}));
        ours.resize(rows.keys.size());
        for (std::size_t i = 0; i < ours.size(); ++i)
            ours[i] = i;
    } else {
        theirs = storedHashesOfChangedGroups(db, rows, siteId, ours, changes);
    }
    std::sort(theirs.begin(), theirs.end());
    std::sort(ours.begin(), ours.end(),
              [&](std::size_t a, std::size_t b) { return rows.hashes[a] < rows.hashes[b]; });

    std::string extra; // the stored hashes that no row has, as a PostgreSQL array
    auto their = theirs.begin();
    for (const std::size_t i : ours) {
        while (their != theirs.end() && *their < rows.hashes[i])
            extra += (extra.empty() ? "" : ",") + std::to_string(*their++);
        if (their != theirs.end() && *their == rows.hashes[i])
            ++their;
        else
            changes.write.push_back(i);
    }
    for (; their != theirs.end(); ++their)
        extra += (extra.empty() ? "" : ",") + std::to_string(*their);
    std::sort(changes.write.begin(), changes.write.end());
    if (extra.empty())
        return changes;

    const auto& keys = rows.table->keys;
    std::string sql = "SELECT ";
    for (std::size_t k = 0; k < keys.size(); ++k)
        sql += (k > 0 ? ", " : "") + std::string(keys[k]);
    sql += " FROM " + table + " WHERE site_id = $1 AND row_hash = ANY ($2::bigint[])";
    const PgResult gone = db.query(sql, {siteId, "{" + extra + "}"});
    // A row written anew left its old hash behind: it stays.
    std::unordered_set<std::string_view> written;
    for (const std::size_t i : changes.write)
        written.insert(rows.keys[i]);
    for (int row = 0; row < gone.rows(); ++row) {
        std::string key;
        for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
            if (k > 0)
                key += RowSet::kKeySeparator;
            key += gone.text(row, k);
        }
        if (!written.contains(key))
            changes.remove.push_back(std::move(key));
    }
    return changes;
}

// The digests of the groups that changed, as they are once this publish is in.
void storeDigests(PgConnection& db, const TableSpec& table, const TableChanges& changes,
                  const std::string& siteId) {
    const std::string name(table.name);
    if (!changes.digests.empty()) {
        db.prepare("store_digest",
                   "INSERT INTO korvane.publish_digests AS t (site_id, table_name, group_key, "
                   "row_count, digest) VALUES ($1, $2, $3, $4, $5) ON CONFLICT (site_id, "
                   "table_name, group_key) DO UPDATE SET row_count = excluded.row_count, digest "
                   "= excluded.digest");
        db.runPrepared("store_digest", changes.digests.size(), [&](std::size_t i) {
            const auto& [key, digest] = changes.digests[i];
            return std::vector<PgValue>{siteId, name, key, std::to_string(digest.rows),
                                        std::to_string(static_cast<std::int64_t>(digest.digest))};
        });
    }
    if (!changes.goneGroups.empty()) {
        db.prepare("drop_digest", "DELETE FROM korvane.publish_digests WHERE site_id = $1 AND "
                                  "table_name = $2 AND group_key = $3");
        db.runPrepared("drop_digest", changes.goneGroups.size(), [&](std::size_t i) {
            return std::vector<PgValue>{siteId, name, changes.goneGroups[i]};
        });
    }
}

std::size_t write(PgConnection& db, const RowSet& rows, const std::vector<std::size_t>& indexes,
                  const std::string& siteId) {
    return upsertRows(db, *rows.table, true, indexes.size(), [&](std::size_t n) {
        const std::size_t i = indexes[n];
        std::vector<PgValue> row{siteId};
        for (auto& value : rows.values(i))
            row.push_back(std::move(value));
        row.push_back(std::to_string(rows.hashes[i]));
        return row;
    });
}

std::size_t remove(PgConnection& db, const TableSpec& table, const std::vector<std::string>& keys,
                   const std::string& siteId) {
    if (keys.empty())
        return 0;
    std::string sql = "DELETE FROM " + std::string(table.name) + " WHERE site_id = $1";
    for (std::size_t k = 0; k < table.keys.size(); ++k)
        sql += " AND " + std::string(table.keys[k]) + " = $" + std::to_string(k + 2);
    const std::string name = "delete_" + std::string(table.name.substr(table.name.find('.') + 1));
    db.prepare(name, sql);
    return db.runPrepared(name, keys.size(), [&](std::size_t i) {
        const std::string& key = keys[i];
        std::vector<PgValue> row{siteId};
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = key.find(RowSet::kKeySeparator, start);
            row.push_back(key.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return row;
    });
}

// Noon of a day, the form the store's daily questions take.
DateTime noonOf(const DateTime& time) {
    const LocalFields day = time.localFields();
    return DateTime::local(day.year, day.month, day.day, 12);
}

std::optional<DateTime> lastPublishedDay(PgConnection& db, const std::string& siteId) {
    const PgResult result =
        db.query("SELECT max(day) FROM korvane.tank_days WHERE site_id = $1", {siteId});
    if (result.rows() == 0 || result.isNull(0, 0))
        return std::nullopt;
    const auto day = DateTime::parseIso(result.text(0, 0));
    return day ? std::optional(noonOf(*day)) : std::nullopt;
}

struct Outcome {
    std::size_t written = 0;
    std::size_t removed = 0;
    std::optional<DateTime> firstDay;
    DateTime lastDay;
};

Outcome publish(PgConnection& db, const AppStore& store, const Plant& site,
                std::optional<DateTime> since) {
    requireSchema(db);
    const std::string& siteId = site.id;
    // Two publishes of one site at once would each delete what the other writes.
    db.query("SELECT pg_advisory_xact_lock(hashtext($1))", {siteId});

    Outcome outcome;
    std::vector<RowSet> sets;
    sets.push_back(siteRows(store, site));
    sets.push_back(tankRows(store, site));
    sets.push_back(readingRows(store, site));
    sets.push_back(readingVersionRows(store, site));
    sets.push_back(receiptRows(store, site));
    std::vector<TableChanges> changes;
    for (const RowSet& rows : sets) {
        changes.push_back(compare(db, rows, siteId));
        outcome.written += write(db, rows, changes.back().write, siteId);
    }

    // The days whose stock is written: from the last one published (or --since), and from the
    // earliest day a changed reading held, since a correction changes every day it is carried
    // into. A changed tank (its dead stock) or a reading gone changes them all.
    const DateTime today = noonOf(Clock::now());
    const std::optional<DateTime> firstReading = firstReadingDay(store, site);
    std::optional<DateTime> first = since ? since : lastPublishedDay(db, siteId);
    const TableChanges& tanks = changes[1];
    const TableChanges& readings = changes[2];
    if (!first || !tanks.write.empty() || !tanks.remove.empty() || !readings.remove.empty())
        first = firstReading;
    for (const std::size_t i : readings.write)
        if (!first || sets[2].earliest[i] < *first)
            first = noonOf(sets[2].earliest[i]);
    outcome.lastDay = today;
    if (first && *first <= today) {
        outcome.firstDay = noonOf(*first);
        const auto days = tankDayRows(store, *outcome.firstDay, today);
        outcome.written += upsertRows(db, tankDaysTable(), false, days.size(), [&](std::size_t i) {
            std::vector<PgValue> row{siteId};
            row.insert(row.end(), days[i].begin(), days[i].end());
            return row;
        });
    }

    // Rows no longer in the data, children first; a tank's days go with it.
    for (std::size_t t = sets.size(); t-- > 1;)
        outcome.removed += remove(db, *sets[t].table, changes[t].remove, siteId);
    storeDigests(db, readingsTable(), changes[2], siteId);

    db.query("INSERT INTO korvane.publish_log (site_id, rows_changed) VALUES ($1, $2)",
             {siteId, std::to_string(outcome.written + outcome.removed)});
    return outcome;
}

std::string siteLabel(const Plant& site) {
    const std::string label = site.headerLabel();
    return printable(label.empty() ? std::string("the site") : label);
}

} // namespace

int runPublish(Args args) {
    if (asksForHelp(args))
        return printHelp(kHelp);
    const ParsedArgs parsed = parseArgs(args, kOptions);
    parsed.refusePositionalBeyond(0);
    const auto to = parsed.last("--to");
    if (!to || to->empty())
        throw UsageError("expected --to CONNINFO, the database to publish to");

    if (parsed.has("--init-schema")) {
        if (parsed.has("--backup") || parsed.has("--data-dir") || parsed.has("--since"))
            throw UsageError("--init-schema takes only --to");
        PgConnection db{std::string(*to)};
        const int version = initSchema(db);
        const std::string line =
            "The database's schema is at version " + std::to_string(version) + ".\n";
        std::fputs(line.c_str(), stdout);
        return kExitOk;
    }

    const std::optional<DateTime> since =
        parsed.last("--since") ? std::optional(dayArgument(*parsed.last("--since"))) : std::nullopt;
    const std::unique_ptr<AppStore> store = openStoreSource(parsed);
    const Plant* site = store->activePlant();
    if (site == nullptr)
        throw IoError("there is no site to publish: the data holds no site yet");

    PgConnection db{std::string(*to)};
    db.run("BEGIN");
    const Outcome outcome = publish(db, *store, *site, since);
    db.run("COMMIT");

    std::string line = "Published " + siteLabel(*site) + ": " + groupedCount(outcome.written) +
                       " rows written, " + groupedCount(outcome.removed) + " removed";
    if (outcome.firstDay)
        line += "; daily stock " + dayText(*outcome.firstDay) + " to " + dayText(outcome.lastDay);
    line += ".\n";
    std::fputs(line.c_str(), stdout);
    return kExitOk;
}

} // namespace korvane::cli
