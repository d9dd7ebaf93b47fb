// The visual FTP panel's speed against pyftpdlib on 127.0.0.1 (offscreen):
// a refresh of folders of 10,000 and 100,000 entries (from the call until
// the list is drawn), one re-sort of 100,000 entries by each key, and the
// upload of 1,000 files of 4 KB dropped on the panel against `loomz-ftp
// put` of the same tree (found beside this program).
//   ftp_panel_bench
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>

#include "ftp/client/FtpClient.h"
#include "ftp/gui/FtpListView.h"
#include "ftp/gui/VisualFTP.h"

namespace {

// Names are "f" plus a zero-padded six-digit index and a suffix cycling through kExt. For example,
// i = 9 gives f000009.css. With size 0 the files are empty.
void MakeFiles(const QString& dir, int n, int size) {
    QDir().mkpath(dir);
    static const char* const kExt[] = {".html", ".css", ".txt", ".png", ".xml", ".gif", "", ".zip"};
    const QByteArray bytes(size, 'x');
    for (int i = 0; i < n; ++i) {
        QFile f(dir + QStringLiteral("/f%1%2").arg(i, 6, 10, QChar(u'0')).arg(QLatin1String(kExt[i % 8])));
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write test files");
        if (size > 0) f.write(bytes);
    }
}

// Wall-clock seconds for one call of f, with nanosecond resolution.
double Seconds(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString script = QStringLiteral(KL_SOURCE_DIR "/testing/ftp_server.py");
    const QString loomzFtp = QCoreApplication::applicationDirPath() + QStringLiteral("/loomz-ftp");
    QTemporaryDir work;
    const QString root = work.path() + QStringLiteral("/root");
    std::cerr << "Preparing folders of 10,000 and 100,000 entries and 1,000 files of 4 KB ...\n";
    MakeFiles(root + QStringLiteral("/f10k"), 10000, 0);
    MakeFiles(root + QStringLiteral("/f100k"), 100000, 0);
    MakeFiles(work.path() + QStringLiteral("/up/site"), 1000, 4096);
    QDir().mkpath(root + QStringLiteral("/panel"));
    QDir().mkpath(root + QStringLiteral("/cli"));

    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"), {script, root});
    // The server script must print its port as its first line within 15 s. A non-numeric line
    // gives port 0 from toInt.
    if (!server.waitForReadyRead(15000)) return 1;
    const int port = server.readLine().trimmed().toInt();

    kl::TFtpClient client;
    client.Host = "127.0.0.1";
    client.Port = port;
    client.Username = "user";
    client.Password = "secret";
    kl::TKWVisualFTP panel;
    panel.SetFtp(&client);
    panel.FtpClientPrivileges = kl::TFtpPrivileges::All();
    // Every yes/no question is answered yes, so no dialog blocks the timed operations.
    panel.FtpOptionsBehaviour.Dialogs.AskYesNo = [](QWidget*, const QString&, bool) { return true; };
    panel.Loaded();
    panel.resize(900, 700);
    panel.show();
    if (!panel.Connect()) return 1;

    for (const char* dir : {"/f10k", "/f100k"}) {
        panel.ChangeDir(QString::fromLatin1(dir));
        // Each figure is the best of three tries. The bare listing is timed separately to show how
        // much of a refresh is spent drawing.
        double best = 1e9, list = 1e9;
        for (int i = 0; i < 3; ++i) {
            best = std::min(best, Seconds([&] {
                                panel.Refresh();
                                QApplication::processEvents();  // drawn
                            }));
            list = std::min(list, Seconds([&] { client.List(); }));
        }
        std::printf("refresh %-6s %7d entries: %.3f s (the listing alone: %.3f s)\n", dir,
                    panel.List()->Model().Count() - 1, best, list);
    }
    // Sorts the folder left current by the loop above (/f100k), once per column 0..3, timed once
    // each rather than best of three.
    for (int column = 0; column < 4; ++column) {
        const double s = Seconds([&] {
            panel.List()->ColumnClick(column);
            QApplication::processEvents();
        });
        std::printf("re-sort 100,000 by %-4s: %.3f s\n",
                    column == 0   ? "Name"
                    : column == 1 ? "Size"
                    : column == 2 ? "Date"
                                  : "Type",
                    s);
    }

    panel.ChangeDir(QStringLiteral("/panel"));
    // The panel's current folder is /panel, so the dropped tree lands in root/panel/site.
    const double dropped = Seconds([&] { panel.UploadDropped({work.path() + QStringLiteral("/up/site")}); });
    QProcess cli;
    const double put = Seconds([&] {
        cli.start(loomzFtp, {QStringLiteral("--user"), QStringLiteral("user"), QStringLiteral("--password"),
                             QStringLiteral("secret"), QStringLiteral("put"), QStringLiteral("127.0.0.1:%1").arg(port),
                             QStringLiteral("cli"), work.path() + QStringLiteral("/up/site")});
        // Allows the command up to 600 s.
        cli.waitForFinished(600000);
    });
    const bool cliOk = cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    // QDir::count includes "." and "..", so 1,000 uploaded files give 1002.
    const bool panelOk = QDir(root + QStringLiteral("/panel/site")).count() == 1002;
    std::printf(
        "upload 1,000 x 4 KB: panel drop %.2f s (%.0f files/s%s), loomz-ftp put %.2f s (%.0f files/s%s): %.2fx\n",
        dropped, 1000 / dropped, panelOk ? "" : ", INCOMPLETE", put, 1000 / put, cliOk ? "" : ", FAILED",
        put / dropped);
    panel.Disconnect();
    server.closeWriteChannel();
    server.waitForFinished(5000);
    return 0;
}
