// The Upload tab's scan of a large output folder: 20,000 files in 100
// folders, listed through the real main window on the demo database.
// Prints how long until the list is complete and the largest gap of a 10 ms
// timer meanwhile (how long the window was blocked).
//   upload_scan_bench [files]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "db/DbScript.h"
#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/UploadTab.h"
#include "editor/dialogs/Prompts.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("db"));
    const std::filesystem::path database = root.path().toStdString() + "/db/KestLoomz.gdb";
    kl::CreateDatabase(database, std::string(kl::SchemaSql()) + "\n" + std::string(kl::DemoProjectSql()));
    kl::TEditorPrompts prompts = kl::DesktopPrompts();
    kl::Tdm1 dm(prompts, {database.string(), false, root.path().toStdString() + "/bin/"});
    kl::TMainForm window(dm);
    window.SetShowTipsOnShow(false);
    window.resize(1100, 720);
    window.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();

    const std::filesystem::path site = dm.CurrentProjectFolder();
    for (int i = 0; i < files; ++i) {
        const auto folder = site / ("folder" + std::to_string(i % 100));
        if (i < 100) std::filesystem::create_directories(folder);
        std::ofstream(folder / ("page" + std::to_string(i) + ".html")) << "<p>" << i << "</p>\n";
    }
    kl::TUploadTab& tab = *window.Upload();
    window.MainTabs()->setCurrentWidget(&tab);

    QElapsedTimer clock, sinceTick;
    qint64 largestGap = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { largestGap = std::max(largestGap, sinceTick.restart()); });
    clock.start();
    sinceTick.start();
    tick.start();
    tab.RefreshUploadList();
    while (tab.Scanning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 done = clock.elapsed();
    largestGap = std::max(largestGap, sinceTick.elapsed());
    std::printf("%d files listed (%d entries) in %lld ms; largest gap of the 10 ms timer: %lld ms\n", files,
                tab.lvwUpload()->topLevelItemCount(), static_cast<long long>(done), static_cast<long long>(largestGap));
    return tab.lvwUpload()->topLevelItemCount() == files ? 0 : 1;
}
