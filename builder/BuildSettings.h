// TKWLoomzBuilder: the settings of one build, and the factory made from them.
#pragma once

#include "builder/BuilderInterfaces.h"

namespace kl {

// Holds one run's settings in plain setters and getters. The converter, database and transaction
// pointers are stored as given and never owned, so each must stay alive while the factory made by
// CreateFactory reads them.
class TKWLoomzBuilder : public ILoomzBuilder {
public:
    TKWLoomzBuilder() = default;
    ~TKWLoomzBuilder() override;

    void SetConverter(IBuilderConverter* converter) override { FConverter = converter; }
    [[nodiscard]] IBuilderConverter* Converter() const override { return FConverter; }
    // Returns a shared copy of the pointer, so a caller can keep the factory alive on its own; it
    // is empty until CreateFactory runs.
    [[nodiscard]] std::shared_ptr<IFactory> Factory() const override { return FFactory; }
    void SetProjectFolder(const std::string& folder) override { FProjectFolder = folder; }
    [[nodiscard]] std::string ProjectFolder() const override;
    void SetProjectId(int32_t id) override { FProjectId = id; }
    [[nodiscard]] int32_t ProjectId() const override { return FProjectId; }
    void SetDatabase(TFbDatabase* database) override { FDatabase = database; }
    [[nodiscard]] TFbDatabase* Database() const override { return FDatabase; }
    void SetTransaction(TFbTransaction* transaction) override { FTransaction = transaction; }
    [[nodiscard]] TFbTransaction* Transaction() const override { return FTransaction; }
    void CreateFactory() override;
    void ReleaseModel() override;

private:
    IBuilderConverter* FConverter = nullptr;
    std::shared_ptr<IFactory> FFactory;
    TFbDatabase* FDatabase = nullptr;
    // Stays 0 until SetProjectId, and no id is checked here.
    int32_t FProjectId = 0;
    std::string FProjectFolder;
    TFbTransaction* FTransaction = nullptr;
};

}  // namespace kl
