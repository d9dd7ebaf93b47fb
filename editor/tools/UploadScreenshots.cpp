// Takes the README's screenshots of publishing (offscreen): the Upload tab
// after a build of the demo project, connected to a local test server, the
// settings window, and the question about a certificate nothing vouches for
// (a local FTPS server with a self-signed one).
//   upload_screenshots <output folder> <LoomzBuilder>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <filesystem>
#include <iostream>
#include <optional>

#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/UploadTab.h"
#include "editor/dialogs/Prompts.h"
#include "editor/tools/ToolSupport.h"
#include "ftp/gui/ConfigForm.h"
#include "ftp/gui/FtpSettings.h"
#include "ftp/gui/VisualFTP.h"
#include "testing/FtpServerFixture.h"

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: upload_screenshots <output folder> <LoomzBuilder>\n";
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const std::filesystem::path builder = std::filesystem::absolute(argv[2]);
    QDir().mkpath(out);
    QTemporaryDir config, remote;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The settings window as it looks without a keyring, whatever this desktop has.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestloomz-screenshots-bus");
    const auto root = kl::tools::MakeDemoRoot();
    if (!root) return 1;
    std::filesystem::create_symlink(builder, root->BinFolder() + "LoomzBuilder");
    // Something on the server, so the panel shows a listing.
    QDir(remote.path()).mkpath(QStringLiteral("images"));
    kl::test::WriteFile(remote.path().toStdString() + "/index.html", "<p>The site as it was.</p>\n");
    kl::test::ScriptServer server(kl::test::FtpServerScript(), {remote.path().toStdString()});
    kl::WriteFtpSettings({QStringLiteral("127.0.0.1:%1").arg(server.Port()), "user", "secret", "/"});
    std::filesystem::current_path(root->Path() + "/bin");

    kl::TEditorPrompts prompts = kl::DesktopPrompts();
    prompts.ShowError = [](const QString& text) { std::cerr << text.toStdString() << '\n'; };
    kl::Tdm1 dm(prompts, {root->Database().string(), false, root->BinFolder()});
    kl::TMainForm window(dm);
    kl::tools::ShowMainWindow(window, 1100, 720);
    if (!window.RunBuild(false)) return 1;
    kl::TUploadTab& tab = *window.Upload();
    QElapsedTimer t;
    t.start();
    while (tab.Scanning() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    tab.PasswordPrompt = [](const QString&, const QString& current) { return std::optional<QString>(current); };
    window.ActConnect()->trigger();
    window.MainTabs()->setCurrentWidget(&tab);
    Settle();
    if (!kl::tools::SavePicture(window.grab(), out + QStringLiteral("/upload.png"))) return 1;

    {
        kl::TConfigForm form(&window);
        form.show();
        Settle();
        if (!kl::tools::SavePicture(form.grab(), out + QStringLiteral("/settings.png"))) return 1;
    }
    tab.KWVisualFTP1()->Disconnect();

    QTemporaryDir certificates;
    kl::test::TestCertificate certificate;
    try {
        certificate = kl::test::MakeTestCertificate(certificates.path().toStdString());
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    kl::test::ScriptServer tls(kl::test::FtpServerScript(), {remote.path().toStdString(), "--tls",
                                                             certificate.Cert.string(), certificate.Key.string()});
    kl::WriteFtpSettings(
        {QStringLiteral("127.0.0.1:%1").arg(tls.Port()), "user", "secret", "/", kl::TFtpEncryption::feExplicitTls});
    tab.ConfigDialog = [] { return true; };  // as if saved: the next Connect reads the settings
    window.ActSettings()->trigger();
    bool shot = false;
    prompts.RunModal = [&](QDialog& dialog) {
        dialog.show();
        Settle();
        shot = kl::tools::SavePicture(dialog.grab(), out + QStringLiteral("/certificate.png"));
        return false;  // Cancel
    };
    window.ActConnect()->trigger();
    return shot ? 0 : 1;
}
