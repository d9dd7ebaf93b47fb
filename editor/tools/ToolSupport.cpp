/*
 * Builds a temporary program root with bin and db folders, and creates its database from the
 * schema and demo project SQL. MakeDemoRoot turns a failing construction into a message on stderr
 * and a null result. The remaining helpers show the main window and save a picture, reporting the
 * outcome.
 */
#include "editor/tools/ToolSupport.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <exception>
#include <iostream>

#include "db/DbScript.h"
#include "editor/MainWindow.h"

namespace kl::tools {

// FDatabase is built from Path(), which reads FDir, so FDir must be declared before FDatabase.
TDemoRoot::TDemoRoot() : FDatabase(Path() + "/db/KestLoomz.gdb") {
    QDir(FDir.path()).mkpath(QStringLiteral("bin"));
    QDir(FDir.path()).mkpath(QStringLiteral("db"));
    CreateDatabase(FDatabase, std::string(SchemaSql()) + "\n" + std::string(DemoProjectSql()));
}

std::unique_ptr<TDemoRoot> MakeDemoRoot() {
    try {
        return std::make_unique<TDemoRoot>();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return nullptr;
    }
}

void ShowMainWindow(TMainForm& window, int width, int height) {
    window.SetShowTipsOnShow(false);
    window.resize(width, height);
    window.show();
    // Five rounds of event processing let the shown window lay out and paint.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool SavePicture(const QPixmap& picture, const QString& file) {
    if (!picture.save(file)) {
        std::cerr << "cannot write " << file.toStdString() << '\n';
        return false;
    }
    std::cout << file.toStdString() << '\n';
    return true;
}

}  // namespace kl::tools
