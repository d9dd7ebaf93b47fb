// Takes the README's screenshot of loomz-ftp-panel's window (offscreen),
// connected to the test server serving a small built site: details view,
// folders and files, the log.
//   ftp_panel_screenshot <output png>
#include <QApplication>
#include <QPixmap>
#include <iostream>

#include "ftp/client/FtpClient.h"
#include "ftp/gui/FtpGuiParts.h"
#include "ftp/gui/FtpListView.h"
#include "ftp/gui/FtpPanelWindow.h"
#include "ftp/gui/VisualFTP.h"
#include "testing/FtpServerFixture.h"
#include "testing/TempFolder.h"

int main(int argc, char* argv[]) {
    // The offscreen platform is set before QApplication is built, so the window can be grabbed
    // without a display; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: ftp_panel_screenshot <output png>\n";
        return 2;
    }
    kl::test::TTempFolder root;
    const struct {
        const char* Name;
        std::size_t Size;
    } kFiles[] = {
        {"index.html", 4210},    {"news.html", 12873}, {"about.html", 3391},      {"NEWS-atom.xml", 6120},
        {"NEWS.rdf.xml", 5874},  {"site.css", 2048},   {"images/logo.gif", 1536}, {"download/guide.pdf", 1263616},
        {"download/readme", 900}};
    // Each entry becomes a file of generated bytes with the given size, and a name with a slash
    // places it in a subfolder, so the listing shows both folders and files.
    for (const auto& f : kFiles) kl::test::WriteFile(root.Path() / f.Name, kl::test::TestBytes(f.Size));
    kl::test::ScriptServer server(kl::test::FtpServerScript(), {root.Path().string()});
    kl::TFtpClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.Username = "user";
    client.Password = "secret";
    kl::TFtpPanelWindow window(client);
    // Loaded runs before show and Connect, the same order the standalone panel program uses.
    window.Panel().Loaded();
    window.resize(760, 500);
    window.show();
    if (!window.Panel().Connect()) return 1;
    // Row 3 is selected so the picture shows a highlighted entry.
    window.Panel().List()->SelectRow(3);
    window.Panel().LogPanel()->Flush();
    // Pending events are handled before the grab, so the picture includes the listing and the
    // flushed log lines.
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "cannot write " << argv[1] << '\n';
        return 1;
    }
    window.Panel().Disconnect();
    return 0;
}
