#pragma once

// The head office's schema (publish_schema.sql, built into the program): its migrations and the
// check that a database has the version this program writes.

#include "cli/pg_connection.h"

namespace korvane::cli {

// Brings the database's schema up to the newest version this program knows, in one
// transaction, and returns that version. IoError when the database's schema is newer.
int initSchema(PgConnection& db);

// IoError unless the database's schema is the one this program writes. Runs inside the
// caller's transaction.
void requireSchema(PgConnection& db);

} // namespace korvane::cli
