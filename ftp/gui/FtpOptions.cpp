/*
 * Routes the panel's questions and error messages. A confirmation goes to the handler when one is
 * set, otherwise to the Yes/No dialog, and is No when neither exists.
 */
#include "ftp/gui/FtpOptions.h"

namespace kl {

bool TOptionsBehaviour::GetConfirmation(const QString& text, bool defaultNo) const {
    if (OnGetConfirmation) {
        bool confirm = false;
        OnGetConfirmation(this, text, confirm);
        return confirm;
    }
    return Dialogs.AskYesNo && Dialogs.AskYesNo(DialogParent, text, defaultNo);
}

void TOptionsBehaviour::ShowErrorBox(const QString& text) const {
    if (ShowErrorDialog && Dialogs.ShowError) Dialogs.ShowError(DialogParent, text);
}

}  // namespace kl
