/*
 * Puts one visual FTP panel into a window for a given client, with every privilege and with the
 * password and error dialogs turned on. Closing asks the panel first. A refused close is repeated
 * through the panel's OnCloseReady callback once the running operation has ended.
 */
#include "ftp/gui/FtpPanelWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "ftp/client/FtpClient.h"
#include "ftp/gui/GuiText.h"
#include "ftp/gui/VisualFTP.h"

namespace kl {

TFtpPanelWindow::TFtpPanelWindow(TFtpClient& client, QWidget* parent)
    : QWidget(parent), FPanel(new TKWVisualFTP(this)) {
    setWindowTitle(QFmt("FTP: %s", {QString::fromStdString(client.Host)}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FPanel);
    FPanel->SetFtp(&client);
    FPanel->FtpClientPrivileges = TFtpPrivileges::All();
    FPanel->FtpOptionsBehaviour.ShowPasswordDialog = true;
    FPanel->FtpOptionsBehaviour.ShowErrorDialog = true;
    FPanel->OnCloseReady = [this] { close(); };
    resize(720, 480);
}

void TFtpPanelWindow::closeEvent(QCloseEvent* event) {
    // A running operation owns the connection: the window goes once it has
    // unwound (OnCloseReady), never under it.
    if (FPanel->QueryClose()) {
        event->accept();
        return;
    }
    event->ignore();
}

}  // namespace kl
