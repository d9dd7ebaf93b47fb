/*
 * Runs SQL outside the prepared-statement path: ExecuteSql hands raw text to the attachment's
 * execute, and GenId reads the next generator value through a TFbQuery. Both take a connected
 * database and a transaction on it.
 */
#include <algorithm>

#include "db/SqlText.h"
#include "db/firebird/FbDatabase.h"
#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace fb;

void ExecuteSql(TFbDatabase& database, TFbTransaction& transaction, std::string_view sql) {
    ImplOf(database).Require();
    // Compares object addresses, so a transaction started on another TFbDatabase is refused even
    // if both point at the same file.
    if (&transaction.Database() != &database) {
        throw EKestError("The transaction belongs to another database");
    }
    // Copied into a std::string because execute needs a NUL-terminated buffer and a string_view
    // may not end in one.
    const std::string text(sql);
    TStatus st;
    // The four null pointers pass no input or output message, so the statement can take no
    // parameters and returns no row.
    ImplOf(database).FAttachment->execute(st.Get(), ImplOf(transaction).Require(), static_cast<unsigned>(text.size()),
                                          text.c_str(), static_cast<unsigned>(database.Params().Dialect), nullptr,
                                          nullptr, nullptr, nullptr);
    st.Check();
}

int32_t GenId(TFbDatabase& database, TFbTransaction& transaction, std::string_view generator) {
    // The name is pasted into the SQL unquoted, so only identifier characters pass; "GEN_ID"
    // passes, "G; drop" or "" throws.
    if (generator.empty() || !std::all_of(generator.begin(), generator.end(), [](char c) { return IsIdentChar(c); })) {
        throw EKestError("Invalid generator name \"" + std::string(generator) + "\"");
    }
    TFbQuery query(database, transaction, "select gen_id(" + std::string(generator) + ",1) from rdb$database");
    query.Execute();
    if (!query.Fetch()) throw EKestError("No value from generator " + std::string(generator));
    return query.AsInteger(0);
}

}  // namespace kl
