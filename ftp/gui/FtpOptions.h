// The visual FTP panel's two option objects: how it behaves (questions,
// errors, passwords) and what it shows.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

#include "ftp/gui/FtpDialogs.h"

class QWidget;

namespace kl {

// (Sender = the options object, question, answer; starts false)
using TGetConfirmationEvent = std::function<void(const void* sender, const QString& text, bool& confirm)>;

class TOptionsBehaviour {
public:
    bool AutoVerifyFile = false;  // at connect, tell whether the server can check transfers
    TGetConfirmationEvent OnGetConfirmation;
    bool ShowErrorDialog = false;     // errors also open a message box
    bool ShowPasswordDialog = false;  // a missing password is asked for instead of failing

    // The dialogs and their parent (the panel sets the parent).
    TFtpDialogs Dialogs = DefaultFtpDialogs();
    QWidget* DialogParent = nullptr;

    // The handler's answer, or the Yes/No dialog's; `defaultNo` for
    // questions that delete or overwrite.
    [[nodiscard]] bool GetConfirmation(const QString& text, bool defaultNo = false) const;
    // An error box, only with ShowErrorDialog.
    void ShowErrorBox(const QString& text) const;
};

enum TVisibleColumn : unsigned { vcSize = 1, vcDate = 2, vcType = 4 };

// A set of TVisibleColumn.
struct TVisibleColumns {
    unsigned Bits = vcSize | vcDate | vcType;
    [[nodiscard]] bool Has(TVisibleColumn c) const { return (Bits & c) != 0; }
};

class TOptionsView {
public:
    QList<QIcon> ActionImages;  // icons of the seven actions; empty: none, else at least 7
    bool AutoWidth = false;     // list columns size themselves
    bool ShowLogWindow = true;
    bool ShowRemoteDirectory = true;
    TVisibleColumns VisibleColumns;
};

}  // namespace kl
