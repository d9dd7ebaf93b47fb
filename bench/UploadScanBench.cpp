// The Upload tab's scan of a large output folder: 20,000 files in 100
// folders, listed through the real main window on the demo database.
// Prints how long until the list is complete and the largest gap of a 10 ms
// timer meanwhile (how long the window was blocked), and where gaps over
// 30 ms fell. With "transfer": 1,000
// files of 4 KB sent by the tab's Transfer to pyftpdlib on 127.0.0.1,
// against `loomz-ftp put` of the same folder (found beside this program).
//   upload_scan_bench [files]
//   upload_scan_bench transfer
#include <sys/resource.h>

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

namespace {

// User and system CPU time so far (RUSAGE_SELF, or the children waited for).
double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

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
    QString longGaps;  // where the window was held longest: "ms at ms (entries listed)"
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        if (gap > 30 && longGaps.size() < 400)
            longGaps += QStringLiteral(" %1 ms at %2 ms (%3);")
                            .arg(gap)
                            .arg(clock.elapsed())
                            .arg(tab.lvwUpload()->topLevelItemCount());
        largestGap = std::max(largestGap, gap);
    });
    clock.start();
    sinceTick.start();
    tick.start();
    tab.RefreshUploadList();
    while (tab.Scanning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 done = clock.elapsed();
    largestGap = std::max(largestGap, sinceTick.elapsed());
    std::printf("%d files listed (%d entries) in %lld ms; largest gap of the 10 ms timer: %lld ms\n", files,
                tab.lvwUpload()->topLevelItemCount(), static_cast<long long>(done), static_cast<long long>(largestGap));
    if (!longGaps.isEmpty()) std::printf("gaps over 30 ms:%s\n", qPrintable(longGaps));
    if (tab.lvwUpload()->topLevelItemCount() != files) return 1;
    if (!transfer) return 0;

    QProcess server;
    // KL_BENCH_SERVER_LOG=FILE keeps the server's command log (what each side sent).
    QStringList serverArgs{QStringLiteral(KL_SOURCE_DIR "/testing/ftp_server.py"), remote.path()};
    if (!qEnvironmentVariableIsEmpty("KL_BENCH_SERVER_LOG"))
        serverArgs << QStringLiteral("--log") << qEnvironmentVariable("KL_BENCH_SERVER_LOG");
    server.start(QStringLiteral("/usr/bin/python3"), serverArgs);
    if (!server.waitForReadyRead(15000)) return 1;
    const int port = server.readLine().trimmed().toInt();
    QDir(remote.path()).mkpath(QStringLiteral("tab"));
    kl::WriteFtpSettings({QStringLiteral("127.0.0.1:%1").arg(port), "user", "secret", "tab"});
    tab.PasswordPrompt = [](const QString&, const QString& current) { return std::optional<QString>(current); };
    window.ActConnect()->trigger();
    QElapsedTimer t;
    t.start();
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    window.ActUpload()->trigger();
    const double sent = double(t.nsecsElapsed()) / 1e9;
    const double tabCpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    const bool tabOk =
        !tab.KWVisualFTP1()->Connected() && QDir(remote.path() + QStringLiteral("/tab/folder0")).count() == 12;
    // loomz-ftp put as it runs by default (passive), and with the tab's active data connections.
    const auto runCli = [&](const QString& folder, bool active, bool& ok) {
        QDir(remote.path()).mkpath(folder);
        QStringList args{QStringLiteral("--user"), QStringLiteral("user"), QStringLiteral("--password"),
                         QStringLiteral("secret")};
        if (active) args << QStringLiteral("--active");
        args << QStringLiteral("put") << QStringLiteral("127.0.0.1:%1").arg(port) << folder
             << QDir::cleanPath(QString::fromStdString(site.string()));
        QProcess cli;
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
        cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/loomz-ftp"), args);
        cli.waitForFinished(600000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        std::printf("loomz-ftp%s put: %.2f s CPU\n", active ? " --active" : "",
                    CpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
        ok = cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
        if (!ok) std::cerr << cli.readAllStandardError().toStdString();
        return seconds;
    };
    std::printf("Upload tab: %.2f s CPU\n", tabCpu);
    bool cliOk = false;
    bool activeOk = false;
    const double put = runCli(QStringLiteral("cli"), false, cliOk);
    const double active = runCli(QStringLiteral("cli-active"), true, activeOk);
    std::printf(
        "transfer 1,000 x 4 KB: Upload tab %.2f s (%.0f files/s%s), loomz-ftp put %.2f s (%.0f files/s%s): %.2fx; "
        "loomz-ftp --active put %.2f s (%.0f files/s%s)\n",
        sent, 1000 / sent, tabOk ? "" : ", INCOMPLETE", put, 1000 / put, cliOk ? "" : ", FAILED", put / sent, active,
        1000 / active, activeOk ? "" : ", FAILED");
    cliOk = cliOk && activeOk;
    server.closeWriteChannel();
    server.waitForFinished(5000);
    return tabOk && cliOk ? 0 : 1;
}
