// The HTML aids of the template and snippet editors: their context menu
// (clipboard, tags to wrap the selection in, time-stamp placeholders, a
// colour code) and the text operations behind it. Each aid changes the text
// as one undo step and only when the user runs it: opening the menu changes
// nothing and puts no list into edit state.
#pragma once

#include <QColor>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

// Replaces the selection of `edit` with "<tag>" + selection + "</tag>" as one
// undo step. With no selection the cursor ends between the two tags, else
// after the closing tag. Lines of a selection keep their line breaks.
void WrapHtmlSelection(QPlainTextEdit& edit, const QString& tag);
// Replaces the selection of `edit` with `text` as one undo step.
void InsertPlainTextAtCursor(QPlainTextEdit& edit, const QString& text);
// `color` as an HTML attribute value: a double quote, "#", six upper-case
// hexadecimal digits red-green-blue, a double quote.
[[nodiscard]] QString HtmlColorCode(const QColor& color);

class THtmlPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit THtmlPopupMenu(QWidget* parent = nullptr);

    // Gives `edit` this menu as its context menu (mouse, Menu key, Shift+F10).
    void Attach(QPlainTextEdit* edit);
    // The control the menu was last opened on (or set for), or null.
    [[nodiscard]] QPlainTextEdit* Control() const { return FControl; }
    void SetControl(QPlainTextEdit* edit) { FControl = edit; }
    // Enables the items for the control's state: a read-only control (no
    // row, database closed for a build) gets no aid that changes text.
    void Prepare();

    // Puts the list bound to a control into edit state keeping its selection
    // (the main window's EnsureEditing); empty: nothing to do.
    std::function<void(QWidget*)> EnsureEditing;
    // Asks for a colour; nullopt when cancelled. Empty: no colour item works.
    std::function<std::optional<QColor>()> ChooseColor;

    // The aids, on Control(); each does nothing on a read-only control.
    void WrapHTML(const QString& tag);
    void InsertAtCursor(const QString& text);
    void actInsertTimestampExecute();
    void actInsertTimestampUTCExecute();
    void InsertColorCode();

    // The item that wraps in `tag`, or null. The tag is the item's data,
    // not its caption, which a desktop style may give an access key.
    [[nodiscard]] QAction* TagAction(const QString& tag) const;
    [[nodiscard]] QAction* CopyAction() const { return FCopy; }
    [[nodiscard]] QAction* PasteAction() const { return FPaste; }
    [[nodiscard]] QAction* CutAction() const { return FCut; }
    [[nodiscard]] QAction* TimestampAction() const { return FTimestamp; }
    [[nodiscard]] QAction* TimestampUTCAction() const { return FTimestampUTC; }
    [[nodiscard]] QAction* ColorCodeAction() const { return FColorCode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when Control() may be changed; puts its list into edit state.
    bool BeginChange();
    QPointer<QPlainTextEdit> FControl;
    QList<QAction*> FTagActions;
    QAction* FCopy;
    QAction* FPaste;
    QAction* FCut;
    QAction* FTimestamp;
    QAction* FTimestampUTC;
    QAction* FColorCode;
};

}  // namespace kl
