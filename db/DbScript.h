// Running SQL scripts and creating project databases, for the database tool,
// the demo and tests that seed projects with plain SQL.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/firebird/FbDatabase.h"

namespace kl {

// Splits a script into statements at ";" outside string literals, quoted
// identifiers and comments. Empty statements are dropped; a "SET TERM x ;"
// line changes the terminator (for triggers or procedures). Statements keep
// their bytes (CR LF and bytes 0x80-0xFF inside literals stay as written).
[[nodiscard]] std::vector<std::string> SplitSqlScript(std::string_view script);

// Runs every statement of `script` on `database`. Schema statements (CREATE,
// ALTER, DROP, RECREATE, SET GENERATOR, ...) are committed one by one so the
// next statements see them; data statements run in one transaction committed
// at the end or at a "COMMIT" statement. On a failure the pending data is
// rolled back and EKestError carries Firebird's message and the statement's
// number and first line.
void ExecuteScript(TFbDatabase& database, std::string_view script);

// Creates a database file at `path` and runs `script` in it (the schema, and
// optionally seed data after it). Throws EKestError when the file exists or
// anything fails; a half-made file is removed.
void CreateDatabase(const std::filesystem::path& path, std::string_view script);

// Creates a database on a server (params.Provider fpServer; the server path,
// user and password in `params`) with the same settings as a file made by
// the overload above, and runs `script` in it. On a failure of the script
// the half-made database is dropped again. Throws EKestError.
void CreateDatabase(TFbConnectParams params, std::string_view script);

// The project database schema (db/schema.sql, compiled in).
[[nodiscard]] std::string_view SchemaSql();
// The demo project's seed (db/demo/demo.sql, compiled in); its project id is 1.
[[nodiscard]] std::string_view DemoProjectSql();

}  // namespace kl
