// TFtpDialogs: every dialog the FTP widgets open, as one set of hooks. The
// defaults open Qt's dialogs; tests answer the hooks and never block.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kl {

struct TFtpDialogs {
    // Yes/No question; `defaultNo` makes No the default button (questions
    // that delete or overwrite). True for Yes.
    std::function<bool(QWidget* parent, const QString& text, bool defaultNo)> AskYesNo;
    // An error box with OK.
    std::function<void(QWidget* parent, const QString& text)> ShowError;
    // A line of text; nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& prompt)> InputText;
    // A password in a masked box; nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& prompt)> InputPassword;
    // Where to save a file: `preset` is the proposed file name, `filters` the
    // ";;"-separated name filters. Empty when cancelled.
    std::function<QString(QWidget* parent, const QString& preset, const QString& filters)> SaveFile;
    // A local folder; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title)> ChooseFolder;
};

// The Qt dialogs.
[[nodiscard]] TFtpDialogs DefaultFtpDialogs();

}  // namespace kl
