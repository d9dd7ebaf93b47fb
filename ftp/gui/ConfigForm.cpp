#include "ftp/gui/ConfigForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "ftp/gui/FtpSettings.h"

namespace kl {

namespace {

QString OrDefault(const QString& stored, const char* fallback) {
    return stored.isEmpty() ? QString::fromLatin1(fallback) : stored;
}

}  // namespace

TConfigForm::TConfigForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Configuration"));
    setObjectName(QStringLiteral("ConfigForm"));
    const auto edit = [this](const char* name, const QString& hint) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        return e;
    };
    FLogin = edit("dbeLogin", tr("FTP server account name"));
    FPass = edit("dbePass", tr("FTP account password"));
    FPass->setEchoMode(QLineEdit::Password);
    FServer = edit("dbeServer", tr("FTP server address"));
    FRemoteFolder = edit("dbeRemoteFolder", tr("Initial directory (e.g. upload/)"));

    const TFtpSettings stored = ReadFtpSettings();
    FLogin->setText(OrDefault(stored.Login, "user"));
    FPass->setText(OrDefault(stored.Password, "tinbrake"));
    FServer->setText(OrDefault(stored.Server, "host"));
    FRemoteFolder->setText(stored.Folder);

    FNotice = new QLabel(tr("The password is stored unencrypted in %1. Leave it empty to be asked at every connect.")
                             .arg(SettingsFile()),
                         this);
    FNotice->setObjectName(QStringLiteral("PasswordNotice"));
    FNotice->setWordWrap(true);
    QFont small = FNotice->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    FNotice->setFont(small);

    auto* form = new QFormLayout;
    form->addRow(tr("FTP account"), FLogin);
    form->addRow(tr("Password"), FPass);
    form->addRow(QString(), FNotice);
    form->addRow(tr("Server address"), FServer);
    form->addRow(tr("Remote folder"), FRemoteFolder);

    auto* buttons = new QDialogButtonBox(this);
    FCancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    FOk = buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    FOk->setDefault(true);
    FCancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);

    setTabOrder(FLogin, FPass);
    setTabOrder(FPass, FServer);
    setTabOrder(FServer, FRemoteFolder);
    setTabOrder(FRemoteFolder, FOk);
    setTabOrder(FOk, FCancel);
    FLogin->setFocus();
    // A fixed window (room for the notice under the password).
    resize(322, 184);
    setFixedSize(QSize(322, qMax(184, sizeHint().height())));
}

bool SaveSettings(const TConfigForm& form) {
    return WriteFtpSettings(
        {form.dbeServer()->text(), form.dbeLogin()->text(), form.dbePass()->text(), form.dbeRemoteFolder()->text()});
}

bool ShowConfigDialog(QWidget* parent, const std::function<void(const QString&)>& showError) {
    const auto form = std::make_unique<TConfigForm>(parent);
    if (form->exec() != QDialog::Accepted) return false;
    if (SaveSettings(*form)) return true;
    if (showError) showError(TConfigForm::tr("The settings could not be written to %1.").arg(SettingsFile()));
    return false;
}

}  // namespace kl
