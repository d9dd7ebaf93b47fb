// The Upload tab's scan of a large output folder: 20,000 files in 100
// folders, listed through the real main window on the demo database.
// Prints how long until the list is complete and the largest gap of a 10 ms
// timer meanwhile (how long the window was blocked). With "transfer": 1,000
// files of 4 KB sent by the tab's Transfer to pyftpdlib on 127.0.0.1,
// against `loomz-ftp put` of the same folder (found beside this program).
//   upload_scan_bench [files]
//   upload_scan_bench transfer
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/UploadTab.h"
#include "editor/dialogs/Prompts.h"
#include "editor/tools/ToolSupport.h"
#include "ftp/gui/FtpSettings.h"
#include "ftp/gui/VisualFTP.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool transfer = argc > 1 && QLatin1String(argv[1]) == QLatin1String("transfer");
    const int files = transfer ? 1000 : argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir config, remote;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const kl::tools::TDemoRoot root;
    kl::TEditorPrompts prompts = kl::DesktopPrompts();
    kl::Tdm1 dm(prompts, {root.Database().string(), false, root.BinFolder()});
    kl::TMainForm window(dm);
    kl::tools::ShowMainWindow(window, 1100, 720);

    const std::filesystem::path site = dm.CurrentProjectFolder();
    for (int i = 0; i < files; ++i) {
        const auto folder = site / ("folder" + std::to_string(i % 100));
        if (i < 100) std::filesystem::create_directories(folder);
        std::ofstream(folder / ("page" + std::to_string(i) + ".html"))
            << (transfer ? std::string(4096, 'x') : "<p>" + std::to_string(i) + "</p>\n");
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
    if (tab.lvwUpload()->topLevelItemCount() != files) return 1;
    if (!transfer) return 0;

    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KL_SOURCE_DIR "/testing/ftp_server.py"), remote.path()});
    if (!server.waitForReadyRead(15000)) return 1;
    const int port = server.readLine().trimmed().toInt();
    QDir(remote.path()).mkpath(QStringLiteral("tab"));
    QDir(remote.path()).mkpath(QStringLiteral("cli"));
    kl::WriteFtpSettings({QStringLiteral("127.0.0.1:%1").arg(port), "user", "secret", "tab"});
    tab.PasswordPrompt = [](const QString&, const QString& current) { return std::optional<QString>(current); };
    window.ActConnect()->trigger();
    QElapsedTimer t;
    t.start();
    window.ActUpload()->trigger();
    const double sent = double(t.nsecsElapsed()) / 1e9;
    const bool tabOk =
        !tab.KWVisualFTP1()->Connected() && QDir(remote.path() + QStringLiteral("/tab/folder0")).count() == 12;
    QProcess cli;
    t.restart();
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/loomz-ftp"),
              {QStringLiteral("--user"), QStringLiteral("user"), QStringLiteral("--password"), QStringLiteral("secret"),
               QStringLiteral("put"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("cli"),
               QDir::cleanPath(QString::fromStdString(site.string()))});
    cli.waitForFinished(600000);
    const double put = double(t.nsecsElapsed()) / 1e9;
    const bool cliOk = cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    if (!cliOk) std::cerr << cli.readAllStandardError().toStdString();
    std::printf(
        "transfer 1,000 x 4 KB: Upload tab %.2f s (%.0f files/s%s), loomz-ftp put %.2f s (%.0f files/s%s): %.2fx\n",
        sent, 1000 / sent, tabOk ? "" : ", INCOMPLETE", put, 1000 / put, cliOk ? "" : ", FAILED", put / sent);
    server.closeWriteChannel();
    server.waitForFinished(5000);
    return tabOk && cliOk ? 0 : 1;
}
