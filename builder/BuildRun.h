// TBDM: owns the database connection, its one read transaction, the
// converter and the builder component, and runs a build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/ConnectionSettings.h"
#include "db/firebird/FbDatabase.h"

namespace kl {

class TKWQuenbyXHTML;
class TQuenbyBuilderConverter;
class TKWLoomzBuilder;

class TBDM {
public:
    // Connection settings of the builder: ../db/KestLoomz.gdb relative to the
    // working folder, embedded engine, SYSDBA, dialect 3, character set NONE;
    // `setting` may name another file or a server database, user and role.
    explicit TBDM(const TConnectionSetting& setting = {});
    ~TBDM();
    TBDM(const TBDM&) = delete;
    TBDM& operator=(const TBDM&) = delete;

    // Configures the converter, connects, loads the project and builds it
    // into `folder`. Throws EKestError on a failure that ends the run (after
    // the builder logged what it logs).
    void Run(int32_t projectId, const std::string& folder);

    [[nodiscard]] TFbDatabase& JvUIBDataBase1() noexcept { return *FDatabase; }

private:
    std::unique_ptr<TFbDatabase> FDatabase;
    std::unique_ptr<TFbTransaction> FTransaction;
    std::unique_ptr<TKWQuenbyXHTML> FConverter;
    std::unique_ptr<TQuenbyBuilderConverter> FConverterPort;
    std::unique_ptr<TKWLoomzBuilder> FBuilder;
};

}  // namespace kl
