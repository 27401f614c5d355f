// korvane publish against a real PostgreSQL server (started for the run by pg_server.sh): each
// test publishes into a database of its own and reads back what the head office would read.

#include "../cli/run_process.h"
#include "data/storage.h"
#include "data/store.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

using test::Outcome;

// Goes to the program through its environment, so the connection strings the tests pass on the
// command line carry no password.
constexpr const char* kPassword = "PGPASSWORD=korvane-test";

// Reads the first line of the state file. If the file cannot be opened the result stays empty,
// which SetUp() reports as the server not running.
std::string serverFolder() {
    std::ifstream in(KORVANE_PG_STATE);
    std::string folder;
    std::getline(in, folder);
    return folder;
}

// A connection of the test's own, for setting up and reading back.
class Sql {
public:
    // A failed connection is recorded as a test failure without stopping the test, because a
    // constructor cannot use the ASSERT macros. Later statements on it then fail their own check
    // in rows().
    explicit Sql(const std::string& conninfo)
        : conn_(PQconnectdb((conninfo + " password=korvane-test").c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK)
            ADD_FAILURE() << PQerrorMessage(conn_);
    }
    ~Sql() { PQfinish(conn_); }
    // Two copies would each call PQfinish on the same connection.
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    // The rows of a statement, each field as text ("" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql,
                                               const std::vector<std::string>& params = {}) {
        // These pointers lead into the strings of params, which outlive the call below.
        std::vector<const char*> values;
        for (const auto& param : params)
            values.push_back(param.c_str());
        // With no parameter types given, the server infers them from the statement, so an
        // ambiguous one needs a cast such as $1::text[]. The final 0 asks for results as text.
        // This call takes a single statement, which is why callers send BEGIN and LOCK, or DROP
        // and CREATE, one at a time.
        PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(result);
        // Only an expectation: after a failed statement the result has no rows, so the loop is
        // skipped, the result is still freed and the caller gets an empty list.
        EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            << sql << ": " << PQerrorMessage(conn_);
        std::vector<std::vector<std::string>> out;
        for (int r = 0; r < PQntuples(result); ++r) {
            out.emplace_back();
            for (int c = 0; c < PQnfields(result); ++c)
                out.back().emplace_back(PQgetvalue(result, r, c));
        }
        // The fields were copied into strings above, since PQgetvalue's pointers end with the
        // result.
        PQclear(result);
        return out;
    }
    // The first field of the first row. An empty string can mean no row, a NULL or a failed
    // statement, so the tests compare with a definite value such as "0".
    std::string value(const std::string& sql, const std::vector<std::string>& params = {}) {
        const auto result = rows(sql, params);
        return result.empty() || result[0].empty() ? std::string() : result[0][0];
    }

private:
    PGconn* conn_;
};

// Gives each test an empty database named after it, and helpers that run the program against it.
// The schema is not made here: a test calls initSchema() before it publishes.
class Publish : public test::CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        folder_ = serverFolder();
        ASSERT_FALSE(folder_.empty()) << "the test server is not running";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // UnchangedDataChangesNoRow becomes t_unchangeddatachangesnorow. Lower case matters:
        // PostgreSQL folds the unquoted name in CREATE DATABASE, while dbname in a connection
        // string is taken as written. PostgreSQL also cuts names after 63 bytes, so test names
        // have to stay shorter than that.
        database_ = "t_" + std::string(info->name());
        for (char& c : database_)
            c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                            : '_';
        // A database can be created or dropped only from a connection to another one. The drop
        // clears what an earlier run on the same server left behind.
        Sql admin(conninfo("postgres"));
        admin.rows("DROP DATABASE IF EXISTS " + database_);
        admin.rows("CREATE DATABASE " + database_);
    }

    // libpq takes a host that is an absolute path as the folder of a Unix-domain socket, not as a
    // network name.
    std::string conninfo(const std::string& database) const {
        return "host=" + folder_ + " user=korvane_admin dbname=" + database;
    }
    std::string target() const { return conninfo(database_); }

    // Takes the environment by value so that the password can be added. A case that needs a
    // different password has to call korvane() itself.
    Outcome run(std::vector<std::string> args, std::vector<std::string> environment = {}) const {
        environment.push_back(kPassword);
        return korvane(args, {}, environment);
    }
    Outcome publish(const std::string& sourceOption, const std::string& source) const {
        return run({"publish", sourceOption, source, "--to", target()});
    }
    // The ASSERT leaves only this helper; the calling test is marked as failed but goes on.
    void initSchema() const {
        const Outcome outcome = run({"publish", "--init-schema", "--to", target()});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
    }
    // Makes a backup of three tanks over one year, with the seed telling one site's data from
    // another's. The expected tank counts in the tests rest on the 3 given here.
    std::string demo(const std::string& name, const std::string& seed) const {
        const std::string path = temp(name);
        const Outcome outcome =
            korvane({"demo", "--out", path, "--tanks", "3", "--years", "1", "--seed", seed});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return path;
    }

    // The site's total mass and usable mass of a day from `korvane stock --csv`.
    std::vector<std::string> stockTotals(const std::string& sourceOption, const std::string& source,
                                         const std::string& day) const {
        const Outcome outcome = korvane({"stock", sourceOption, source, "--date", day, "--csv"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // Without a "Site total" line rfind gives npos and substr throws, which fails the test.
        const std::string last = outcome.out.substr(outcome.out.rfind("Site total"));
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Only fields followed by a comma are kept: "a,b,c" gives a and b. The line therefore
        // needs at least eleven commas for field 10 to exist, and at() throws if it has fewer.
        // Quoted commas are not treated specially.
        for (std::size_t end; (end = last.find(',', start)) != std::string::npos; start = end + 1)
            fields.push_back(last.substr(start, end - start));
        return {fields.at(9), fields.at(10)};
    }
    // The same from the head office's view.
    std::vector<std::string> viewTotals(Sql& sql, const std::string& site, const std::string& day) {
        // The results are compared as text, so the rounding must give the three decimals the CSV
        // has; PostgreSQL rounds to a number of places only for numeric, hence the cast. An
        // aggregate without GROUP BY returns one row even when nothing matches, so at(0) holds and
        // the fields are then empty.
        return sql
            .rows("SELECT round(sum(mass_mt)::numeric, 3), round(sum(usable_mt)::numeric, "
                  "3) FROM korvane.daily_stock WHERE site_name = $1 AND day = $2",
                  {site, day})
            .at(0);
    }

    std::string folder_;
    std::string database_;
};

// Every table's rows with their row versions, to tell whether a publish touched any.
constexpr const char* kAllRows =
    "SELECT 's' || site_id || xmin FROM korvane.sites UNION ALL "
    "SELECT 't' || tank_id || xmin FROM korvane.tanks UNION ALL "
    "SELECT 'r' || reading_id || xmin FROM korvane.readings UNION ALL "
    "SELECT 'v' || reading_id || version || xmin FROM korvane.reading_versions UNION ALL "
    "SELECT 'c' || receipt_id || xmin FROM korvane.receipts UNION ALL "
    "SELECT 'd' || tank_id || day || xmin FROM korvane.tank_days ORDER BY 1";

TEST_F(Publish, TwoSitesInOneDatabaseGiveTheirOwnStockInTheViews) {
    const std::string first = demo("first.kvbak", "1");
    const std::string second = demo("second.kvbak", "2");
    initSchema();
    Sql sql(target());
    // The second site publishes as a user with no more rights than the README grants.
    const std::string user = database_ + "_site";
    // Roles belong to the whole server, so dropping the database in SetUp() does not remove one
    // left by an earlier run. It does remove the grants made in that database, which would
    // otherwise block this drop.
    sql.rows("DROP ROLE IF EXISTS " + user);
    sql.rows("CREATE ROLE " + user + " LOGIN PASSWORD 'korvane-test'");
    sql.rows("GRANT USAGE ON SCHEMA korvane TO " + user);
    // Covers only the tables and views that exist at this moment, so it has to come after
    // initSchema().
    sql.rows("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA korvane TO " + user);
    std::vector<std::string> sites;
    for (const std::string& backup : {first, second}) {
        // libpq uses the last value of a repeated keyword, so the added user replaces the
        // administrator in target(). The new role has the same password, which run() supplies.
        const std::string to = sites.empty() ? target() : target() + " user=" + user;
        const Outcome outcome = run({"publish", "--backup", backup, "--to", to});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        // Learns the name of the site just published: the names in the view less those already
        // known. The first pass excludes an empty array, the second an array holding the first
        // name, quoted so that spaces or commas in it do no harm.
        sites.push_back(sql.value("SELECT site_name FROM korvane.latest_stock EXCEPT "
                                  "SELECT unnest($1::text[])",
                                  {sites.empty() ? "{}" : "{\"" + sites[0] + "\"}"}));
    }
    // The views are filtered by site name, so equal names would add both sites' stock together.
    ASSERT_NE(sites[0], sites[1]);
    // A day with readings, one carried from the day before, and today (carried for days).
    const std::string today = sql.value("SELECT current_date::text");
    // c_str() keeps all three list elements of one type, const char*; each is then converted to a
    // string.
    for (const std::string day : {"2026-03-14", "2026-11-30", today.c_str()}) {
        SCOPED_TRACE(day);
        EXPECT_EQ(viewTotals(sql, sites[0], day), stockTotals("--backup", first, day));
        EXPECT_EQ(viewTotals(sql, sites[1], day), stockTotals("--backup", second, day));
    }
    // The latest view holds each tank once, on the last day published.
    EXPECT_EQ(sql.rows("SELECT site_name, count(*), min(day)::text FROM korvane.latest_stock "
                       "GROUP BY site_name ORDER BY site_name"),
              (std::vector<std::vector<std::string>>{{std::min(sites[0], sites[1]), "3", today},
                                                     {std::max(sites[0], sites[1]), "3", today}}));
}

TEST_F(Publish, UnchangedDataChangesNoRow) {
    const std::string backup = demo("site.kvbak", "3");
    initSchema();
    ASSERT_EQ(publish("--backup", backup).status, 0);
    Sql sql(target());
    // xmin is the transaction that wrote a row version. Even an update to the same values changes
    // it, so equal lists show that no row was rewritten, not merely that the values agree.
    const auto before = sql.rows(kAllRows);
    const Outcome again = publish("--backup", backup);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find(": 0 rows written, 0 removed"), std::string::npos) << again.out;
    EXPECT_EQ(sql.rows(kAllRows), before);
    // The log is left out of kAllRows because each publish adds a row to it, also one that changes
    // nothing else.
    EXPECT_EQ(sql.value("SELECT count(*) FROM korvane.publish_log"), "2");
}

// A correction of an old reading and a deletion, made in the data folder after a publish, reach
// the database with the reading's earlier state, and the days the reading was carried into are
// counted again.
TEST_F(Publish, CorrectionAndDeletionAreCarriedOver) {
    const std::string data = temp("data");
    ASSERT_EQ(korvane({"data", "import", demo("site.kvbak", "4"), "--data-dir", data}).status, 0);
    initSchema();
    ASSERT_EQ(publish("--data-dir", data).status, 0);

    std::string corrected, deleted, day;
    {
        // The enclosing block closes the store before the second publish reads the same folder.
        std::string whyNot;
        auto store = AppStore::open(PrefsBackend::open(data, &whyNot, "publish test"));
        const Tank* tank = store->activeTanks().front();
        const auto readings = store->readingsOf(tank->id);
        // A copy, so the edits below reach the store only through updateReading(). Readings 100
        // and 50 are different ones, so each gets a history of its own; at() throws if the demo
        // holds fewer.
        Reading reading = *readings.at(100);
        corrected = reading.id;
        // The first ten characters of the ISO form are the date, as in 2026-03-14.
        day = reading.at.toIso().substr(0, 10);
        reading.dip -= 10;
        reading.vol -= 900;
        reading.editedAt = Clock::now();
        reading.editReason = "Dip taken again";
        store->updateReading(reading);
        deleted = readings.at(50)->id;
        store->deleteReading(*store->readingById(tank->id, deleted), "Wrong tank");
    }
    const Outcome outcome = publish("--data-dir", data);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    Sql sql(target());
    EXPECT_EQ(sql.rows("SELECT edit_reason, deleted::text FROM korvane.readings WHERE "
                       "reading_id = $1",
                       {corrected}),
              (std::vector<std::vector<std::string>>{{"Dip taken again", "false"}}));
    // Each reading changed once after the first publish, so each has exactly one version, numbered
    // 1, with the reason for the change that replaced it. Sorting by reason puts the correction
    // before the deletion.
    EXPECT_EQ(sql.rows("SELECT version::text, reason, deleted::text FROM "
                       "korvane.reading_versions WHERE reading_id IN ($1, $2) ORDER BY reason",
                       {corrected, deleted}),
              (std::vector<std::vector<std::string>>{{"1", "Dip taken again", "false"},
                                                     {"1", "Wrong tank", "true"}}));
    // A deleted reading keeps its row, marked and with the reason, instead of vanishing from the
    // table.
    EXPECT_EQ(sql.value("SELECT delete_reason FROM korvane.readings WHERE reading_id = $1 AND "
                        "deleted",
                        {deleted}),
              "Wrong tank");
    // One site was published here, so DISTINCT leaves a single name.
    const std::string site = sql.value("SELECT DISTINCT site_name FROM korvane.daily_stock");
    for (const std::string& when : {day, std::string("2026-11-30")}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(viewTotals(sql, site, when), stockTotals("--data-dir", data, when));
    }
}

// The connection is cut while the publish waits for a table the test holds locked, after it
// wrote everything else: nothing of it may stay.
TEST_F(Publish, ConnectionLostMidwayLeavesNothing) {
    const std::string backup = demo("site.kvbak", "5");
    initSchema();
    Sql holder(target());
    // A table lock lasts until its transaction ends, so this connection has to stay inside one
    // while the publisher runs.
    holder.rows("BEGIN");
    // Conflicts with every other lock mode, so even a plain insert into the log waits. It must be
    // held before the thread starts, or the publish could finish first.
    holder.rows("LOCK TABLE korvane.publish_log IN ACCESS EXCLUSIVE MODE");
    Outcome outcome;
    // The thread writes outcome, so nothing may read it before join().
    std::thread publisher([&] { outcome = publish("--backup", backup); });
    // Another connection: within the holder's transaction the activity view would stay as first
    // seen.
    Sql watcher(target());
    std::string killed;
    // Polls for up to 600 times 50 ms, or 30 seconds. The query finds no row, and value() gives an
    // empty string, until the publisher is waiting for a lock; only then is its connection cut.
    for (int i = 0; i < 600 && killed != "true"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        killed = watcher.value("SELECT pg_terminate_backend(pid)::text FROM pg_stat_activity "
                               "WHERE application_name = 'korvane publish' AND wait_event_type = "
                               "'Lock'");
    }
    // Must come before join(): if the connection was never cut, the publisher would still be
    // waiting for this lock and join() would not return.
    holder.rows("ROLLBACK");
    publisher.join();
    // Checked only after join(), since returning with a thread still joinable would terminate the
    // whole test program.
    ASSERT_EQ(killed, "true") << outcome.err;
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("connection to the database was lost"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    Sql sql(target());
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
    EXPECT_EQ(sql.value("SELECT (SELECT count(*) FROM korvane.sites) + (SELECT count(*) FROM "
                        "korvane.readings) + (SELECT count(*) FROM korvane.tank_days)"),
              "0");
}

// Each failure: one line naming the cause, status 2, and nothing written.
TEST_F(Publish, FailuresAreOneLineAndWriteNothing) {
    const std::string backup = demo("site.kvbak", "6");
    initSchema();
    Sql sql(target());
    // args leaves out the leading "publish". An empty environment means the right password through
    // run(), setup is a statement to run first or null, and expected is a part of the error line.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        const char* setup;
        const char* expected;
    };
    const std::string unreachable = "host=" + temp("nowhere") + " dbname=x user=korvane_admin";
    // Order matters: the version 99 set by the fourth case is still there for the fifth. The "no
    // schema" case uses the server's own postgres database, where these tests create no schema.
    const std::vector<Case> cases = {
        {"wrong password",
         {"--backup", backup, "--to", target()},
         {"PGPASSWORD=not-the-password"},
         nullptr,
         "password authentication failed"},
        {"unreachable",
         {"--backup", backup, "--to", unreachable},
         {},
         nullptr,
         "cannot connect to the database"},
        {"no schema",
         {"--backup", backup, "--to", conninfo("postgres")},
         {},
         nullptr,
         "the database has no korvane schema"},
        {"newer schema",
         {"--backup", backup, "--to", target()},
         {},
         "UPDATE korvane.schema_version SET version = 99",
         "schema is version 99, newer than this korvane writes (1)"},
        {"newer schema, init",
         {"--init-schema", "--to", target()},
         {},
         nullptr,
         "schema is version 99, newer than this korvane writes (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup != nullptr)
            sql.rows(c.setup);
        std::vector<std::string> args{"publish"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A case with its own password skips run(), which would add the right one to the
        // environment as well.
        const Outcome outcome =
            c.environment.empty() ? run(args) : korvane(args, {}, c.environment);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.expected), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        // The right password must not show up in the message, whatever the cause of the failure.
        EXPECT_EQ(outcome.err.find("korvane-test"), std::string::npos);
    }
    EXPECT_EQ(sql.value("SELECT count(*) FROM korvane.readings"), "0");
    // Still 99, so --init-schema did not overwrite the newer version.
    EXPECT_EQ(sql.value("SELECT version::text FROM korvane.schema_version"), "99");
}

} // namespace
} // namespace korvane
