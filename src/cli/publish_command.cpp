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

// INSERT ... ON CONFLICT ... DO UPDATE, changing a stored row only when some value differs, so
// that rewriting a row as it is leaves it untouched (no new row version, no trigger).
std::string upsertSql(const TableSpec& table, bool withHash) {
    std::vector<std::string_view> values = table.columns;
    if (withHash)
        values.push_back("row_hash");
    std::vector<std::string_view> all = keyColumns(table);
    const std::string conflict = joined(all);
    all.insert(all.end(), values.begin(), values.end());
    std::string sql =
        "INSERT INTO " + std::string(table.name) + " AS t (" + joined(all) + ") VALUES (";
    for (std::size_t i = 1; i <= all.size(); ++i)
        sql += (i > 1 ? ", $" : "$") + std::to_string(i);
    sql += ") ON CONFLICT (" + conflict + ") DO UPDATE SET ";
    for (std::size_t i = 0; i < values.size(); ++i)
        sql +=
            (i > 0 ? ", " : "") + std::string(values[i]) + " = excluded." + std::string(values[i]);
    sql += " WHERE (" + joined(values, "t.") + ") IS DISTINCT FROM (" +
           joined(values, "excluded.") + ")";
    return sql;
}

// The rows that must change in one table: those to write and the keys to delete.
struct TableChanges {
    std::vector<std::size_t> write; // indexes into the row set
    std::vector<std::string> remove;
};

// Which rows differ from the database's: the rows' hashes (which take in their keys) against
// the stored ones, both sorted, rather than key by key: on a large site the hundreds of thousands
// of readings are compared in a few milliseconds. Only the stored rows left over are asked for
// by key, to be deleted.
TableChanges compare(PgConnection& db, const RowSet& rows, const std::string& siteId) {
    const std::string table(rows.table->name);
    const PgResult stored =
        db.query("SELECT row_hash FROM " + table + " WHERE site_id = $1", {siteId});
    std::vector<std::int64_t> theirs(static_cast<std::size_t>(stored.rows()));
    for (int row = 0; row < stored.rows(); ++row) {
        const std::string_view text = stored.text(row, 0);
        std::from_chars(text.data(), text.data() + text.size(), theirs[std::size_t(row)]);
    }
    std::sort(theirs.begin(), theirs.end());
    std::vector<std::size_t> ours(rows.keys.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        ours[i] = i;
    std::sort(ours.begin(), ours.end(),
              [&](std::size_t a, std::size_t b) { return rows.hashes[a] < rows.hashes[b]; });

    TableChanges changes;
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

std::size_t write(PgConnection& db, const RowSet& rows, const std::vector<std::size_t>& indexes,
                  const std::string& siteId) {
    if (indexes.empty())
        return 0;
    const std::string name = "upsert_" + std::string(rows.table->name.substr(8));
    db.prepare(name, upsertSql(*rows.table, true));
    return db.runPrepared(name, indexes.size(), [&](std::size_t n) {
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
    const std::string name = "delete_" + std::string(table.name.substr(8));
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
        db.prepare("upsert_tank_days", upsertSql(tankDaysTable(), false));
        outcome.written += db.runPrepared("upsert_tank_days", days.size(), [&](std::size_t i) {
            std::vector<PgValue> row{siteId};
            row.insert(row.end(), days[i].begin(), days[i].end());
            return row;
        });
    }

    // Rows no longer in the data, children first; a tank's days go with it.
    for (std::size_t t = sets.size(); t-- > 1;)
        outcome.removed += remove(db, *sets[t].table, changes[t].remove, siteId);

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
    if (!parsed.positional.empty())
        throw UsageError("unexpected argument \"" + std::string(parsed.positional[0]) + "\"");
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
