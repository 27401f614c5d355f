#pragma once

// A connection to PostgreSQL through libpq, as korvane publish uses it: statements with their
// values always passed as parameters, never written into the statement's text. Every failure
// is an IoError of one line.

#include "cli/command_line.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace korvane::cli {

// A parameter or a field: text, or SQL NULL.
using PgValue = std::optional<std::string>;

// One result: rows of fields in text form.
class PgResult {
public:
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PgResult& operator=(PgResult&&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    std::string_view text(int row, int column) const;

private:
    pg_result* result_;
};

class PgConnection {
public:
    // Connects with a libpq connection string or URI. The password comes only from libpq's
    // own sources (PGPASSWORD, the password file, passfile=). Messages name no part of
    // `conninfo`, which may hold a password.
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // A statement without parameters, or several separated by semicolons.
    void run(const std::string& sql);
    PgResult query(const std::string& sql, const std::vector<PgValue>& params = {});

    // A prepared statement run for many parameter lists at once, without waiting for each
    // answer: on a large site tens of thousands of rows travel in a few round trips. Returns the
    // number of rows the statements changed. The parameters of statement i (of `count`) are
    // asked for only when it is sent, so that they need not all be held at once.
    void prepare(const std::string& name, const std::string& sql);
    std::size_t runPrepared(const std::string& name, std::size_t count,
                            const std::function<std::vector<PgValue>(std::size_t)>& paramsOf);

private:
    [[noreturn]] void fail(std::string_view what) const;
    void expectOk(pg_result* result, std::string_view what) const;

    pg_conn* conn_ = nullptr;
};

} // namespace korvane::cli
