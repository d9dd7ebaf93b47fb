// The editor's one path to the user: every message box, question and
// dialog that waits for an answer goes through a TEditorPrompts, so tests can
// put in answers instead of blocking on a window.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

#include "editor/data/DataSet.h"

class QDialog;
class QWidget;

namespace kl {

struct TEditorPrompts {
    // A warning with Yes and No; true only for Yes.
    std::function<bool(const QString& text)> AskYesNo;
    // An error message.
    std::function<void(const QString& text)> ShowError;
    // An information message with a title.
    std::function<void(const QString& title, const QString& text)> ShowInfo;
    // The "Update Error" dialog for a change the database refused.
    std::function<TReconcileAction(const TReconcileInfo& info)> ReconcileError;
    // A file-open dialog (no filter); the full path, or empty when cancelled.
    std::function<QString()> ChooseFile;
    // Opens a document or address with the system's default program; false
    // when nothing could open it.
    std::function<bool(const QUrl& url)> OpenDocument;
    // A password, typed masked; empty when cancelled.
    std::function<QString(const QString& text)> AskPassword;
    // The system beep.
    std::function<void()> Beep;
    // Runs one of the editor's dialogs modally; true when the user confirmed
    // it (accepted). Tests drive the real dialog here instead of waiting on it.
    std::function<bool(QDialog& dialog)> RunModal;
};

// The real dialogs, parented to `parent` (which may be null, and may be
// changed later by setting the returned object's members again).
[[nodiscard]] TEditorPrompts DesktopPrompts(QWidget* parent = nullptr);

}  // namespace kl
