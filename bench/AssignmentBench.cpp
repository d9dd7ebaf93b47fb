// Assignment dialogs with many entries: a project of 10,000 web items, all
// of them in the collection "All" and none in "News". Measures, in the real
// main window (offscreen):
//   - "Manage Collection Items ..." on News: trigger to the dual list shown,
//     ">>" (10,000 entries across), OK to the write-back done (10,000
//     inserts in one transaction, views refreshed);
//   - "Link collection items ..." on All: trigger to the picker shown over
//     10,000 collection items.
//
// Build it in Release: cmake --build <build> --target editor_assignment_bench
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <iostream>
#include <string>

#include "bench/NewDatabase.h"
#include "bench/OpenedEditor.h"
#include "db/firebird/FbDatabase.h"
#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/dialogs/DBDualListDialog.h"
#include "editor/dialogs/EditItemLinks.h"
#include "editor/dialogs/Prompts.h"

namespace {

constexpr int kItems = 10000;

void Seed(const std::string& file) {
    kl::bench::TNewDatabase project(file);
    kl::TFbDatabase& db = project.Db;
    kl::TFbTransaction& tr = project.Tr;
    for (const char* sql : {
             "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) VALUES (1, 'Big')",
             "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME) VALUES (1, 1, 'index.html')",
             "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_NAME) VALUES (1, 1, 'All')",
             "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_NAME) VALUES (2, 1, 'News')",
         })
        project.Execute(sql);
    kl::TFbQuery item(db, tr, "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (:ID, 1, :NAME)");
    kl::TFbQuery member(db, tr, "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (1, :ID)");
    for (int i = 1; i <= kItems; ++i) {
        item.SetInteger("ID", i);
        item.SetText("NAME", "Item " + std::to_string(i));
        item.Execute();
        member.SetInteger("ID", i);
        member.Execute();
    }
    tr.Commit();
}

void Report(const char* what, qint64 ms, qint64 goal) {
    std::cout << what << ": " << ms << " ms (goal " << goal << " ms)" << (ms <= goal ? "" : "  OVER") << '\n';
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/KestLoomz.gdb";
    try {
        Seed(file);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    kl::bench::TOpenedEditor editor(file, kl::bench::BenchPrompts());
    kl::TEditorPrompts& prompts = editor.Prompts;
    kl::Tdm1& dm = editor.Dm;
    kl::TMainForm& window = editor.Window;

    QElapsedTimer clock;
    qint64 opened = 0, moved = 0, confirmed = 0;
    int status = 0;

    // The picker over every collection item ("All" is the current collection).
    qint64 loaded = 0;
    prompts.RunModal = [&](QDialog& dialog) {
        loaded = clock.elapsed();
        dialog.show();
        QApplication::processEvents();
        opened = clock.elapsed();
        std::cout << "picker rows: " << dynamic_cast<kl::TEditItemLinksForm&>(dialog).Grid()->model()->rowCount()
                  << '\n';
        return false;
    };
    clock.start();
    window.ActionAddItemLinks()->trigger();
    std::cout << "  of it rows read and grid prepared: " << loaded << " ms\n";
    Report("picker open, 10,000 collection items", opened, 500);
    status |= opened > 500;

    dm.QryEditCollection()->Locate("COLLECTION_ID", 2);
    QApplication::processEvents();
    prompts.RunModal = [&](QDialog& dialog) {
        auto& lists = dynamic_cast<kl::TDualListWindow&>(dialog);
        lists.show();
        QApplication::processEvents();
        opened = clock.elapsed();
        QElapsedTimer move;
        move.start();
        lists.MoveButton(kl::TListSide::lsSource, true)->click();
        QApplication::processEvents();
        moved = move.elapsed();
        std::cout << "entries moved: " << lists.Lists().List2().size() << '\n';
        confirmed = clock.elapsed();
        return true;
    };
    clock.start();
    window.ActionManageItems()->trigger();
    const qint64 written = clock.elapsed() - confirmed;
    Report("dual list open, 10,000 entries", opened, 500);
    Report("\">>\" with 10,000 entries", moved, 200);
    Report("write-back of 10,000 inserts and view refresh", written, 3000);
    std::cout << "collection items now: " << window.GridCollectionItems()->model()->rowCount() << '\n';
    status |= opened > 500 || moved > 200 || written > 3000;
    return status;
}
