#include "cli/publish_schema.h"

#include "cli/publish_schema_sql.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {
namespace {

constexpr std::string_view kMigrationMark = "\n-- migration ";

// The migrations of the schema file in order: the text after each "-- migration N" line up to
// the next one. Migration N brings the schema to version N.
std::vector<std::string_view> migrations() {
    std::vector<std::string_view> list;
    std::string_view rest = kPublishSchemaSql;
    std::size_t at = rest.find(kMigrationMark);
    while (at != std::string_view::npos) {
        rest.remove_prefix(at + kMigrationMark.size());
        const std::size_t body = rest.find('\n') + 1; // past the mark's line
        const std::size_t next = rest.find(kMigrationMark);
        list.push_back(rest.substr(body, next == std::string_view::npos ? next : next - body));
        at = next;
    }
    return list;
}

int knownVersion() {
    return static_cast<int>(migrations().size());
}

// 0 when the database has no schema of ours yet.
int storedVersion(PgConnection& db) {
    const PgResult exists = db.query("SELECT to_regclass('korvane.schema_version') IS NOT NULL");
    if (exists.text(0, 0) != "t")
        return 0;
    const PgResult version = db.query("SELECT max(version) FROM korvane.schema_version");
    if (version.isNull(0, 0))
        return 0;
    int number = 0;
    const auto text = version.text(0, 0);
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

std::string newerMessage(int stored) {
    return "the database's schema is version " + std::to_string(stored) +
           ", newer than this korvane writes (" + std::to_string(knownVersion()) +
           "); publish with a newer korvane";
}

} // namespace

int initSchema(PgConnection& db) {
    db.run("BEGIN");
    // Two first runs at once would both find no schema and both create it.
    db.run("SELECT pg_advisory_xact_lock(7370217)");
    const int stored = storedVersion(db);
    const auto steps = migrations();
    if (stored > static_cast<int>(steps.size()))
        throw IoError(newerMessage(stored));
    for (std::size_t i = static_cast<std::size_t>(stored); i < steps.size(); ++i)
        db.run(std::string(steps[i]));
    if (stored < static_cast<int>(steps.size())) {
        db.run("DELETE FROM korvane.schema_version");
        db.query("INSERT INTO korvane.schema_version (version) VALUES ($1)",
                 {std::to_string(steps.size())});
    }
    db.run("COMMIT");
    return static_cast<int>(steps.size());
}

void requireSchema(PgConnection& db) {
    const int stored = storedVersion(db);
    if (stored == knownVersion())
        return;
    if (stored == 0)
        throw IoError("the database has no korvane schema; create it first with 'korvane "
                      "publish --init-schema'");
    if (stored > knownVersion())
        throw IoError(newerMessage(stored));
    throw IoError("the database's schema is version " + std::to_string(stored) +
                  ", older than this korvane writes (" + std::to_string(knownVersion()) +
                  "); bring it up to date with 'korvane publish --init-schema'");
}

} // namespace korvane::cli
