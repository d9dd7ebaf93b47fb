/*
 * Fills every hook of TFtpDialogs with a blocking Qt dialog; each hook returns only after the user
 * has answered.
 */
#include "ftp/gui/FtpDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "ftp/gui/GuiText.h"

namespace kl {

TFtpDialogs DefaultFtpDialogs() {
    TFtpDialogs d;
    d.AskYesNo = [](QWidget* parent, const QString& text, bool defaultNo) {
        QMessageBox box(QMessageBox::Question, QTr("Confirm"), text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
        // Anything other than Yes counts as No.
        return box.exec() == QMessageBox::Yes;
    };
    d.ShowError = [](QWidget* parent, const QString& text) { QMessageBox::critical(parent, QTr("Error"), text); };
    d.InputText = [](QWidget* parent, const QString& title, const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        // The ok flag separates Cancel from an empty entry that was confirmed: Cancel gives
        // nullopt, while OK on an empty field gives "".
        QString s = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
        if (!ok) return std::nullopt;
        return s;
    };
    d.InputPassword = [](QWidget* parent, const QString& title, const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        QString s = QInputDialog::getText(parent, title, prompt, QLineEdit::Password, QString(), &ok);
        if (!ok) return std::nullopt;
        return s;
    };
    d.SaveFile = [](QWidget* parent, const QString& preset, const QString& filters) {
        // The preset goes in as the directory argument; when it holds a file name, the Qt dialog
        // proposes that name.
        return QFileDialog::getSaveFileName(parent, QString(), preset, filters);
    };
    d.ChooseFolder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title);
    };
    return d;
}

}  // namespace kl
