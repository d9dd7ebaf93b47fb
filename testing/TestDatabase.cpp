#include "db/tests/DbTestUtil.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "common/KestError.h"
#include "db/DbScript.h"

namespace kl::test {

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "kl-db-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw EKestError("mkdtemp failed");
    FPath = pattern;
}

TTempDir::~TTempDir() {
    std::error_code error;
    fs::remove_all(FPath, error);
}

fs::path MakeDatabase(const TTempDir& dir, std::string_view seed, std::string_view name) {
    const fs::path file = dir.Path() / std::string(name);
    std::string script(SchemaSql());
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
    if (!query.Fetch()) throw EKestError("no row from " + std::string(sql));
    return query.AsInteger(0);
}

::testing::AssertionResult ThrowsErrorWith(const std::function<void()>& action,
                                           std::initializer_list<std::string_view> parts) {
    try {
        action();
    } catch (const EKestError& e) {
        const std::string_view message = e.what();
        for (const std::string_view part : parts) {
            if (message.find(part) == std::string_view::npos) {
                return ::testing::AssertionFailure()
                       << "the message lacks \"" << part << "\": " << message;
            }
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no EKestError was thrown";
}

}  // namespace kl::test
