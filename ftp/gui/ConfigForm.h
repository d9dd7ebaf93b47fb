// TConfigForm: the FTP settings window ("Configuration") and the calls that
// show it and save what it holds.
#pragma once

#include <QDialog>
#include <functional>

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
    [[nodiscard]] QPushButton* OkButton() const { return FOk; }
    [[nodiscard]] QPushButton* CancelButton() const { return FCancel; }

private:
    QLineEdit *FLogin, *FPass, *FServer, *FRemoteFolder;
    QLabel* FNotice;
    QPushButton *FOk, *FCancel;
};

// Writes the form's four edits to the settings file; false when it could
// not be written.
bool SaveSettings(const TConfigForm& form);

// Shows the window modally; with Ok saves. True when the values were saved;
// a failed save goes to `showError` (when set).
bool ShowConfigDialog(QWidget* parent, const std::function<void(const QString&)>& showError = {});

}  // namespace kl
