// TConfigForm: the FTP settings window ("Configuration") and the calls that
// show it and save what it holds.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "ftp/gui/FtpPassword.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl {

class TConfigForm : public QDialog {
    Q_OBJECT
public:
    // Shows the stored values, or the defaults where none is stored.
    explicit TConfigForm(QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* dbeLogin() const { return FLogin; }
    [[nodiscard]] QLineEdit* dbePass() const { return FPass; }
    [[nodiscard]] QLineEdit* dbeServer() const { return FServer; }
    [[nodiscard]] QLineEdit* dbeRemoteFolder() const { return FRemoteFolder; }
    [[nodiscard]] QLabel* PasswordNotice() const { return FNotice; }
    // "None" or "Explicit TLS (AUTH TLS)".
    [[nodiscard]] QComboBox* cbxEncryption() const { return FEncryption; }
    // Forgets the certificate trusted for the server typed (at Ok); shown
    // only while one is trusted for it.
    [[nodiscard]] QPushButton* ForgetCertificateButton() const { return FForget; }
    // The servers ("host:port") whose trusted certificate goes at Ok.
    [[nodiscard]] const QStringList& ForgottenCertificates() const { return FForgotten; }
    // A keyring answered when the window opened (the notice says so).
    [[nodiscard]] bool KeyringAnswers() const { return FKeyringAnswers; }
    [[nodiscard]] QPushButton* OkButton() const { return FOk; }
    [[nodiscard]] QPushButton* CancelButton() const { return FCancel; }

private:
    // The server key of the typed address, empty when it is not one.
    [[nodiscard]] QString TypedServerKey() const;
    void ShowTrustedCertificate();

    QLineEdit *FLogin, *FPass, *FServer, *FRemoteFolder;
    QLabel* FNotice;
    QComboBox* FEncryption;
    QLabel* FTrusted;
    QPushButton* FForget;
    QStringList FForgotten;
    bool FKeyringAnswers = false;
    QPushButton *FOk, *FCancel;
};

// Saves the form's values (the password into the keyring where one answers,
// else into the settings file) and forgets the certificates the user chose
// to forget; false when the file could not be written.
// `place` (when given) tells where the password went.
bool SaveSettings(const TConfigForm& form, TPasswordPlace* place = nullptr);

// Shows the window modally; with Ok saves. True when the values were saved;
// a failed save goes to `showError` (when set).
bool ShowConfigDialog(QWidget* parent, const std::function<void(const QString&)>& showError = {});

}  // namespace kl
