// Tests that need a real project database: a fresh database file made from
// the schema (and a seed) in a test's temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "db/firebird/FbDatabase.h"
#include "testing/TempFolder.h"

namespace kl::test {

// Creates `<dir>/<name>` from the schema plus `seed` (SQL statements) and
// returns its path.
std::filesystem::path MakeDatabase(const TTempFolder& dir, std::string_view seed = {},
                                   std::string_view name = "test.gdb");

// Connection settings for a test database file.
TFbConnectParams ParamsFor(const std::filesystem::path& file, std::string charSet = "NONE");

// Number of rows `sql` returns as its first column (a count query).
int32_t Count(TFbDatabase& db, TFbTransaction& tr, std::string_view sql);

}  // namespace kl::test
