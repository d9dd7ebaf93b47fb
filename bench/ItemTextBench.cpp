// Item text editor in the real main window on a real database: ms per item
// switch (the current item changes and the editor shows the new text, laid
// out and painted) and per save (a change written to DATA_TEXT and posted),
// and MB/s, for generated texts of 2 KB, 20 KB and 1 MB and for each RTF file
// of the folders given on the command line. Run through bench/itemtext.sh
// (Release build).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench/GeneratedItemText.h"
#include "bench/NewDatabase.h"
#include "bench/OpenedEditor.h"
#include "db/firebird/FbDatabase.h"
#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/data/DataSet.h"
#include "editor/dialogs/Prompts.h"
#include "editor/views/DbRichEdit.h"
#include "editor/views/RichTextEdit.h"

namespace {

constexpr int kRestId = 1;  // a small item switched to between measurements

struct TCase {
    std::string Name;
    std::string Text;
    int Id = 0;
};

void Seed(const std::string& file, std::vector<TCase>& cases) {
    kl::bench::TNewDatabase project(file);
    kl::TFbDatabase& db = project.Db;
    kl::TFbTransaction& tr = project.Tr;
    project.Execute(
        "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (1, 'Bench', "
        "'http://example.org/')");
    kl::TFbQuery item(db, tr,
                      "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_FILE, DATA_TEXT) "
                      "VALUES (:ID, 1, :NAME, '', :TEXT)");
    item.SetInteger("ID", kRestId);
    item.SetText("NAME", "rest");
    item.SetText("TEXT", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 Rest.\\par}");
    item.Execute();
    int id = kRestId;
    for (TCase& c : cases) {
        c.Id = ++id;
        item.SetInteger("ID", c.Id);
        item.SetText("NAME", c.Name);
        item.SetText("TEXT", c.Text);
        item.Execute();
    }
    tr.Commit();
}

void Idle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

struct TFigures {
    double SwitchMs = 1e9;
    double SaveMs = 1e9;
    double PostMs = 1e9;  // of the save: the list's post (database write and commit)
};

// Best of a few runs: what the code costs, not what the machine's neighbours do.
TFigures Measure(kl::Tdm1& dm, kl::TKWJclDbRichEdit& editor, int id, std::size_t size) {
    const int runs = size > 500000 ? 3 : size > 50000 ? 5 : 15;
    kl::TDataSet* items = dm.QryEditItem();
    QTextEdit* text = editor.Editor();
    TFigures f;
    for (int r = 0; r < runs; ++r) {
        items->Locate("DATA_ID", kRestId);
        Idle();
        QElapsedTimer timer;
        timer.start();
        items->Locate("DATA_ID", id);
        QApplication::processEvents();
        (void)text->document()->size();
        text->viewport()->repaint();
        f.SwitchMs = std::min(f.SwitchMs, timer.nsecsElapsed() / 1e6);
        if (editor.Mode() == kl::TItemTextMode::tmLocked) continue;  // read-only: nothing to save

        // A change by the user at the end, then what a post costs.
        QTextCursor cursor(text->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("x"));
        Idle();
        timer.restart();
        bool written = editor.WriteChange();
        const double writeMs = timer.nsecsElapsed() / 1e6;
        written = written && items->Post();
        const double saveMs = timer.nsecsElapsed() / 1e6;
        if (saveMs < f.SaveMs) {
            f.SaveMs = saveMs;
            f.PostMs = saveMs - writeMs;
        }
        if (!written) std::cerr << "save failed for item " << id << '\n';
        // Without a history the item is loaded again next time, not shown
        // from the documents kept for coming back.
        text->document()->clearUndoRedoStacks();
    }
    return f;
}

void Print(const std::string& name, std::size_t bytes, const TFigures& f) {
    const double mb = static_cast<double>(bytes) / 1e6;
    if (f.SaveMs < 1e9)
        std::printf("%-40s %8zu B  switch %8.2f ms %6.1f MB/s  save %8.2f ms %6.1f MB/s (post %7.2f ms)\n",
                    name.substr(0, 40).c_str(), bytes, f.SwitchMs, mb / (f.SwitchMs / 1000), f.SaveMs,
                    mb / (f.SaveMs / 1000), f.PostMs);
    else
        std::printf("%-40s %8zu B  switch %8.2f ms %6.1f MB/s  (read-only)\n", name.substr(0, 40).c_str(), bytes,
                    f.SwitchMs, mb / (f.SwitchMs / 1000));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Font fallback notes of the offscreen platform are not figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    try {
        std::vector<TCase> cases;
        for (const std::size_t size :
             {std::size_t(2000), std::size_t(20000), std::size_t(200000), std::size_t(1000000)})
            cases.push_back({"generated " + std::to_string(size / 1000) + " KB", kl::bench::GeneratedItemText(size)});
        const std::size_t generated = cases.size();
        for (int a = 1; a < argc; ++a) {
            const QDir folder(QString::fromLocal8Bit(argv[a]));
            for (const QString& entry : folder.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
                QFile file(folder.filePath(entry));
                if (!file.open(QIODevice::ReadOnly)) continue;
                cases.push_back({entry.toStdString(), file.readAll().toStdString()});
            }
        }
        QTemporaryDir dir;
        const std::string file = dir.path().toStdString() + "/KestLoomz.gdb";
        Seed(file, cases);

        kl::TEditorPrompts prompts = kl::bench::BenchPrompts();
        prompts.AskYesNo = [](const QString&) { return false; };
        kl::bench::TOpenedEditor opened(file, prompts);
        kl::Tdm1& dm = opened.Dm;
        kl::TMainForm& window = opened.Window;
        window.MainTabs()->setCurrentIndex(3);
        window.LowerTabs(3)->setCurrentIndex(0);
        Idle();
        kl::TKWJclDbRichEdit& editor = *window.ItemTextEditor();

        TFigures total{0, 0, 0};
        std::size_t totalBytes = 0, savedBytes = 0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const TFigures f = Measure(dm, editor, cases[i].Id, cases[i].Text.size());
            Print(cases[i].Name, cases[i].Text.size(), f);
            if (i < generated) continue;
            total.SwitchMs += f.SwitchMs;
            totalBytes += cases[i].Text.size();
            if (f.SaveMs < 1e9) {
                total.SaveMs += f.SaveMs;
                savedBytes += cases[i].Text.size();
            }
        }
        if (cases.size() > generated) {
            const double n = static_cast<double>(cases.size() - generated);
            std::printf("corpus, %zu files: %zu B, switch %.2f ms in all %.1f MB/s; saved %zu B in %.2f ms %.1f MB/s\n",
                        cases.size() - generated, totalBytes, total.SwitchMs,
                        static_cast<double>(totalBytes) / 1e6 / (total.SwitchMs / 1000), savedBytes, total.SaveMs,
                        static_cast<double>(savedBytes) / 1e6 / (total.SaveMs / 1000));
            (void)n;
        }
        window.close();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
