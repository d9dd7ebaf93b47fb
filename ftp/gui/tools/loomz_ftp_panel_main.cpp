// loomz-ftp-panel HOST[:PORT] [--user U]: the visual FTP panel alone in a
// window, for trying it out. Log lines also go to standard error.
#include <QApplication>
#include <QTimer>
#include <iostream>

#include "ftp/client/FtpClient.h"
#include "ftp/gui/FtpPanelWindow.h"
#include "ftp/gui/PanelCommandLine.h"
#include "ftp/gui/VisualFTP.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kl::TFtpClient client;
    std::string error;
    if (!kl::ParsePanelCommandLine(QApplication::arguments(), client, error)) {
        std::cerr << error << "\nusage: loomz-ftp-panel HOST[:PORT] [--user USER]\n";
        return 2;
    }
    kl::TFtpPanelWindow window(client);
    kl::TKWVisualFTP& panel = window.Panel();
    panel.OnLogLine = [](kl::TLogLevel, const QString& line) { std::cerr << line.toStdString() << std::endl; };
    panel.Loaded();
    window.show();
    QTimer::singleShot(0, &panel, [&panel] { panel.Connect(); });
    app.exec();
    return 0;
}
