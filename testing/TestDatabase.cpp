/*
 * Builds a throwaway database file from the schema script plus a test's seed SQL in a temporary
 * folder, gives connection settings for such a file, and reads one integer from a query's first
 * row.
 */
#include "testing/TestDatabase.h"

#include <string>
#include <system_error>

#include "common/KestError.h"
#include "db/DbScript.h"

namespace kl::test {

namespace fs = std::filesystem;

fs::path MakeDatabase(const TTempFolder& dir, std::string_view seed, std::string_view name) {
    const fs::path file = dir.Path() / std::string(name);
    std::string script(SchemaSql());
    // The newline keeps the seed's first statement from running onto the schema's last line.
    script += "\n";
    script += seed;
    CreateDatabase(file, script);
    return file;
}

TFbConnectParams ParamsFor(const fs::path& file, std::string charSet) {
    TFbConnectParams params;
    params.Database = file.string();
    params.CharSet = std::move(charSet);
    return params;
}

int32_t Count(TFbDatabase& db, TFbTransaction& tr, std::string_view sql) {
    TFbQuery query(db, tr, sql);
    query.Execute();
    // A query that returns no row throws instead of giving zero.
    if (!query.Fetch()) throw EKestError("no row from " + std::string(sql));
    return query.AsInteger(0);
}

}  // namespace kl::test
