#include "cli/pg_connection.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <libpq-fe.h>
#include <string>

namespace korvane::cli {
namespace {

// libpq's messages run over several lines ("ERROR: ...\nLINE 1: ...", "server closed the
// connection unexpectedly\n\tThis probably means ..."): the first says what happened. Runs of
// white space become one space.
std::string oneLine(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    std::string line;
    bool space = false;
    for (const char c : text) {
        if (c == '\r' || c == '\t' || c == ' ') {
            space = !line.empty();
            continue;
        }
        if (space)
            line += ' ';
        space = false;
        line += c;
    }
    return printable(line);
}

// Parameters as libpq takes them: pointers to zero-terminated texts, null for NULL.
std::vector<const char*> pointers(const std::vector<PgValue>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgValue& value : params)
        values.push_back(value ? value->c_str() : nullptr);
    return values;
}

// Statements queued before their answers are read: enough to save round trips, few enough that
// the answers waiting on the server never fill its send buffer while we are still sending.
constexpr std::size_t kPipelineBatch = 500;

} // namespace

PgResult::PgResult(pg_result* result) : result_(result) {}
PgResult::~PgResult() {
    PQclear(result_);
}
PgResult::PgResult(PgResult&& other) noexcept : result_(other.result_) {
    other.result_ = nullptr;
}
int PgResult::rows() const {
    return PQntuples(result_);
}
bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}
std::string_view PgResult::text(int row, int column) const {
    return {PQgetvalue(result_, row, column),
            static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

PgConnection::PgConnection(const std::string& conninfo) {
    // The connection string comes last so that what it says wins over these defaults.
    const std::array<const char*, 4> keywords{"connect_timeout", "fallback_application_name",
                                              "dbname", nullptr};
    const std::array<const char*, 4> values{"15", "korvane publish", conninfo.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (conn_ == nullptr)
        throw IoError("cannot connect to the database: out of memory");
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string message =
            "cannot connect to the database: " + oneLine(PQerrorMessage(conn_));
        PQfinish(conn_);
        throw IoError(message);
    }
}

PgConnection::~PgConnection() {
    // Closing a connection inside a transaction rolls it back on the server.
    PQfinish(conn_);
}

void PgConnection::fail(std::string_view what) const {
    std::string message = "the database refused ";
    message += what;
    message += ": ";
    message += oneLine(PQerrorMessage(conn_));
    if (PQstatus(conn_) == CONNECTION_BAD)
        message = "the connection to the database was lost (" + oneLine(PQerrorMessage(conn_)) +
                  "); nothing of this publish was kept";
    throw IoError(message);
}

void PgConnection::expectOk(pg_result* result, std::string_view what) const {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        PQclear(result);
        return;
    }
    PQclear(result);
    fail(what);
}

void PgConnection::run(const std::string& sql) {
    expectOk(PQexec(conn_, sql.c_str()), "a statement");
}

PgResult PgConnection::query(const std::string& sql, const std::vector<PgValue>& params) {
    const auto values = pointers(params);
    pg_result* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        PQclear(result);
        fail("a query");
    }
    return PgResult(result);
}

void PgConnection::prepare(const std::string& name, const std::string& sql) {
    expectOk(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr), "a statement");
}

std::size_t
PgConnection::runPrepared(const std::string& name, std::size_t count,
                          const std::function<std::vector<PgValue>(std::size_t)>& paramsOf) {
    std::size_t changed = 0;
    if (PQenterPipelineMode(conn_) != 1)
        fail("pipelined statements");
    for (std::size_t start = 0; start < count; start += kPipelineBatch) {
        const std::size_t end = std::min(count, start + kPipelineBatch);
        for (std::size_t i = start; i < end; ++i) {
            const std::vector<PgValue> params = paramsOf(i);
            const auto values = pointers(params);
            if (PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                    values.data(), nullptr, nullptr, 0) != 1)
                fail("a statement");
        }
        if (PQpipelineSync(conn_) != 1)
            fail("a statement");
        // One result and a null per statement, then the sync's result. After an error the
        // rest of the batch comes back aborted; the first error is the one reported.
        std::string error;
        for (;;) {
            pg_result* result = PQgetResult(conn_);
            if (result == nullptr) {
                if (PQstatus(conn_) == CONNECTION_BAD)
                    fail("a statement");
                continue;
            }
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(result);
                break;
            }
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
                changed += std::strtoull(PQcmdTuples(result), nullptr, 10);
            else if (error.empty() && status != PGRES_PIPELINE_ABORTED)
                error = oneLine(PQresultErrorMessage(result));
            PQclear(result);
            if (PQstatus(conn_) == CONNECTION_BAD)
                fail("a statement");
        }
        if (!error.empty()) {
            PQexitPipelineMode(conn_);
            throw IoError("the database refused a statement: " + error);
        }
    }
    if (PQexitPipelineMode(conn_) != 1)
        fail("pipelined statements");
    return changed;
}

} // namespace korvane::cli
