#include "builder/BuildRun.h"

#include "builder/BuildSettings.h"
#include "builder/ConsoleLog.h"
#include "builder/ConverterAdapter.h"
#include "converter/Converter.h"
#include "db/ProjectFolders.h"

namespace kl {

TBDM::TBDM(const TConnectionSetting& setting) {
    TFbConnectParams params;
    params.Database = std::string(kDatabasePath);
    params.CharSet = "NONE";
    params.Role.clear();
    params.Dialect = 3;
    params.Provider = TFbProvider::fpEmbedded;
    FDatabase = std::make_unique<TFbDatabase>(ApplyConnection(setting, params));
}

TBDM::~TBDM() {
    // The builder and its factory refer to the connection and converter.
    FBuilder.reset();
    FTransaction.reset();
    FDatabase.reset();
}

void TBDM::Run(int32_t projectId, const std::string& folder) {
    FConverter = std::make_unique<TKWQuenbyXHTML>();
    ConfigureBuilderConverter(*FConverter);
    FConverterPort = std::make_unique<TQuenbyBuilderConverter>(*FConverter);

    LogStep("Connect");
    try {
        FDatabase->Connect();
    } catch (const EKestError& e) {
        throw EKestError(ConnectFailureText(FDatabase->Params().Database, e.what()));
    }
    // One read-only snapshot: the whole build sees one state of the project
    // while others go on editing through a server.
    FTransaction = std::make_unique<TFbTransaction>(*FDatabase, TFbTransactionKind::ftReadOnlySnapshot);

    FBuilder = std::make_unique<TKWLoomzBuilder>();
    FBuilder->SetConverter(FConverterPort.get());

    LogStep("Configure");
    FBuilder->SetDatabase(FDatabase.get());
    FBuilder->SetTransaction(FTransaction.get());
    FBuilder->SetProjectId(projectId);
    FBuilder->SetProjectFolder(folder);
    FBuilder->CreateFactory();

    LogStep("Load");
    FBuilder->Factory()->Load();

    LogStep("Build");
    FBuilder->Factory()->Build();

    FBuilder->ReleaseModel();
}

}  // namespace kl
