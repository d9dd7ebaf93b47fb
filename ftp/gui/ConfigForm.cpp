/*
 * Shows the FTP settings window filled from the stored settings and password, lets the user choose
 * plain or explicit TLS, and lets them mark the trusted certificate of the typed server for
 * forgetting. Forgetting is deferred: Forget only adds the server key to FForgotten and hides the
 * line, and SaveSettings clears those fingerprints after writing the settings, so Cancel leaves
 * them trusted. ShowConfigDialog runs the window modally, saves on Ok, and reports either a failed
 * write or a password that went to the file although the window promised the keyring.
 */
#include "ftp/gui/ConfigForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "ftp/gui/FtpPassword.h"
#include "ftp/gui/FtpSettings.h"

namespace kl {

namespace {

// An empty stored value gives the fallback: stored "" shows "user" for the login, while any
// non-empty value shows as it is.
QString OrDefault(const QString& stored, const char* fallback) {
    return stored.isEmpty() ? QString::fromLatin1(fallback) : stored;
}

}  // namespace

TConfigForm::TConfigForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Configuration"));
    setObjectName(QStringLiteral("ConfigForm"));
    // Each field gets the object name its accessor is named after, plus a tooltip, and is parented
    // to the dialog so Qt deletes it with the window.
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
    const TStoredPassword password = ReadFtpPassword();
    // Whether the keyring answered is taken from this read at open time; it picks the notice text
    // and later lets ShowConfigDialog see that the password fell back to the file.
    FKeyringAnswers = password.KeyringAnswers;
    FLogin->setText(OrDefault(stored.Login, "user"));
    FPass->setText(OrDefault(password.Password, "tinbrake"));
    FServer->setText(OrDefault(stored.Server, "host"));
    FRemoteFolder->setText(stored.Folder);

    FEncryption = new QComboBox(this);
    FEncryption->setObjectName(QStringLiteral("cbxEncryption"));
    FEncryption->setToolTip(tr("Explicit TLS encrypts the login, the commands and the files"));
    FEncryption->addItem(tr("None"), static_cast<int>(TFtpEncryption::feNone));
    FEncryption->addItem(tr("Explicit TLS (AUTH TLS)"), static_cast<int>(TFtpEncryption::feExplicitTls));
    // A value this program does not know shows as TLS: saving never drops to plain.
    FEncryption->setCurrentIndex(stored.Encryption == TFtpEncryption::feNone ? 0 : 1);

    FTrusted = new QLabel(this);
    FTrusted->setObjectName(QStringLiteral("TrustedCertificate"));
    FTrusted->setWordWrap(true);
    FTrusted->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FForget = new QPushButton(tr("Forget"), this);
    FForget->setObjectName(QStringLiteral("ForgetCertificate"));
    FForget->setToolTip(tr("Forget the certificate trusted for this server: the next connect asks again"));
    FForget->setAutoDefault(false);
    // Forget only records the key and refreshes the line, and nothing is erased before Ok;
    // pressing it again for the same key lists that key twice, and SaveSettings then clears it
    // twice.
    connect(FForget, &QPushButton::clicked, this, [this] {
        FForgotten.append(TypedServerKey());
        ShowTrustedCertificate();
    });
    // Every edit of the server field re-evaluates which fingerprint to show, so the trusted line
    // follows the address as it is typed.
    connect(FServer, &QLineEdit::textChanged, this, &TConfigForm::ShowTrustedCertificate);

    // The notice is chosen once, from the keyring answer at open time, and does not change while
    // the window is up.
    FNotice =
        new QLabel(password.KeyringAnswers
                       ? tr("The password is kept in the desktop keyring. Leave it empty to be asked at every connect.")
                       : tr("The password is stored unencrypted in %1. Leave it empty to be asked at every connect.")
                             .arg(SettingsFile()),
                   this);
    FNotice->setObjectName(QStringLiteral("PasswordNotice"));
    FNotice->setWordWrap(true);
    QFont small = FNotice->font();
    // The notice is drawn at 85% of the label's font size, for example 10 pt becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    FNotice->setFont(small);

    auto* form = new QFormLayout;
    form->addRow(tr("FTP account"), FLogin);
    form->addRow(tr("Password"), FPass);
    form->addRow(QString(), FNotice);
    form->addRow(tr("Server address"), FServer);
    form->addRow(tr("Remote folder"), FRemoteFolder);
    form->addRow(tr("Encryption"), FEncryption);
    auto* trusted = new QHBoxLayout;
    trusted->addWidget(FTrusted, 1);
    trusted->addWidget(FForget);
    form->addRow(QString(), trusted);
    // This runs once the label and button exist, so the trusted line starts visible only when the
    // typed server already has a stored fingerprint.
    ShowTrustedCertificate();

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
    setTabOrder(FRemoteFolder, FEncryption);
    setTabOrder(FEncryption, FOk);
    setTabOrder(FOk, FCancel);
    FLogin->setFocus();
    // A fixed window (room for the notice under the password).
    resize(322, 184);
    // The width is fixed at 322; the height is 184 or the layout's own height when the wrapped
    // notice needs more.
    setFixedSize(QSize(322, qMax(184, sizeHint().height())));
}

// An address that does not parse gives an empty key, which ShowTrustedCertificate treats as
// nothing to show.
QString TConfigForm::TypedServerKey() const {
    const auto address = ParseServerAddress(FServer->text());
    return address ? ServerKey(address->Host, address->Port) : QString();
}

void TConfigForm::ShowTrustedCertificate() {
    const QString key = TypedServerKey();
    // A key marked as forgotten shows as untrusted even though its fingerprint stays stored until
    // Ok, so after Forget both the line and the button disappear.
    const QString fingerprint = key.isEmpty() || FForgotten.contains(key) ? QString() : ReadTrustedFingerprint(key);
    FTrusted->setVisible(!fingerprint.isEmpty());
    FForget->setVisible(!fingerprint.isEmpty());
    FTrusted->setText(tr("Trusted certificate for %1: SHA-256 %2").arg(key, fingerprint));
}

bool SaveSettings(const TConfigForm& form, TPasswordPlace* place) {
    // The combo's item data holds the enum value added in the constructor, so the cast gives back
    // feNone or feExplicitTls.
    const auto encryption = static_cast<TFtpEncryption>(form.cbxEncryption()->currentData().toInt());
    const TPasswordPlace where = SaveFtpSettings({form.dbeServer()->text(), form.dbeLogin()->text(),
                                                  form.dbePass()->text(), form.dbeRemoteFolder()->text(), encryption});
    if (place) *place = where;
    // A password place of ppNowhere counts as a failed save.
    bool ok = where != TPasswordPlace::ppNowhere;
    // The write comes before "&& ok", so every forgotten key is cleared even after an earlier
    // failure; with "ok && write" the short circuit would skip the rest.
    for (const QString& key : form.ForgottenCertificates()) ok = WriteTrustedFingerprint(key, QString()) && ok;
    return ok;
}

bool ShowConfigDialog(QWidget* parent, const std::function<void(const QString&)>& showError) {
    // The form is owned here and deleted when the function returns, rather than lingering as a
    // child of parent.
    const auto form = std::make_unique<TConfigForm>(parent);
    // Cancel or closing the window saves nothing and forgets no certificate.
    if (form->exec() != QDialog::Accepted) return false;
    TPasswordPlace place = TPasswordPlace::ppNowhere;
    const bool saved = SaveSettings(*form, &place);
    if (!saved) {
        if (showError) showError(TConfigForm::tr("The settings could not be written to %1.").arg(SettingsFile()));
        return false;
    }
    // The window promised the keyring: say where the password went instead.
    if (place == TPasswordPlace::ppFile && form->KeyringAnswers() && !form->dbePass()->text().isEmpty() && showError)
        showError(TConfigForm::tr("The desktop keyring did not take the password; it is stored unencrypted in %1.")
                      .arg(SettingsFile()));
    return true;
}

}  // namespace kl
