// Test support for the editor: a private folder laid out like an
// installation (bin/, db/KestLoomz.gdb, www/), a real project database made
// from the schema plus a small seed, and prompts that record what the
// editor asked or said and answer from the test.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/DataModule.h"
#include "editor/dialogs/Prompts.h"
#include "testing/TempFolder.h"

namespace kl::test {

// Answers the editor's questions and remembers everything it showed.
struct TRecordingPrompts {
    TRecordingPrompts();
    TEditorPrompts Prompts;
    bool Answer = true;  // for AskYesNo
    TReconcileAction ReconcileAnswer = TReconcileAction::raAbort;
    QString FileToChoose;
    std::vector<QString> Questions, Errors, Infos;
    std::vector<TReconcileInfo> Reconciles;
    std::vector<QUrl> Opened;
    bool CanOpen = true;  // whether OpenDocument finds a program
    int Beeps = 0;
    // Plays the user's part in a modal dialog (the real widget, shown
    // offscreen) and returns whether it was confirmed; none: cancelled.
    std::function<bool(QDialog&)> Modal;
    int ModalRuns = 0;
};

// Two projects: 1 "Demo Site" (home page 11, three pages, a NEWS collection
// with two items, one of them RTF with a Windows-1252 byte, one template,
// one snippet) and 2 "Other" with one page. Generators start at 100.
extern const char* const kSeedSql;

class TEditorFixture : public ::testing::Test {
protected:
    TEditorFixture();
    ~TEditorFixture() override;

    // Creates db/KestLoomz.gdb from the schema and `seed`.
    void MakeDatabase(std::string_view seed = kSeedSql);
    // Creates the data module on that database (program folder Root()/bin).
    Tdm1& Module();
    // Runs a count query on a connection of its own (closed again after).
    int32_t Count(std::string_view sql) const;
    // The first column of the first row as text (empty when no row).
    std::string Text(std::string_view sql) const;
    // Runs a statement on a connection of its own and commits it.
    void Exec(std::string_view sql) const;

    [[nodiscard]] const std::filesystem::path& Root() const { return FRoot; }
    [[nodiscard]] std::filesystem::path Bin() const { return FRoot / "bin"; }
    [[nodiscard]] std::filesystem::path DatabaseFile() const { return FRoot / "db" / "KestLoomz.gdb"; }

    TRecordingPrompts Recorder;
    std::unique_ptr<Tdm1> Dm;

private:
    TTempFolder FTemp;
    std::filesystem::path FRoot;
};

}  // namespace kl::test
