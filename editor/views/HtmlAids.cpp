/*
 * Provides HTML editing aids for QPlainTextEdit: free functions that wrap the selection in a tag
 * or insert text as one undo block, a colour formatter, and THtmlPopupMenu, whose actions call
 * them. Attach routes an editor's mouse and keyboard context-menu requests to popup after storing
 * that editor in FControl, a QPointer that becomes null when the editor is destroyed. aboutToShow
 * runs Prepare, which enables items from the control's state and the clipboard. Every changing
 * action goes through BeginChange, which calls EnsureEditing and checks the control again before
 * touching the text.
 */
#include "editor/views/HtmlAids.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <algorithm>

#include "editor/views/ContextMenuKeys.h"

namespace kl {
namespace {

// Dynamic property that holds a tag item's tag name; TagAction reads it.
constexpr const char* kTagProperty = "klHtmlTag";

}  // namespace

void WrapHtmlSelection(QPlainTextEdit& edit, const QString& tag) {
    QTextCursor cursor = edit.textCursor();
    // The fragment keeps line breaks as "\n" (selectedText() would give U+2029).
    const QString selected = cursor.selection().toPlainText();
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    cursor.beginEditBlock();
    // The insert replaces the selection, so wrapping "abc" in "em" leaves "<em>abc</em>" with the
    // cursor after it.
    cursor.insertText(QLatin1Char('<') + tag + QLatin1Char('>') + selected + close);
    cursor.endEditBlock();
    // With nothing selected the cursor steps back over the closing tag: for "b" that is the 4
    // characters of "</b>", which leaves it between "<b>" and "</b>".
    if (selected.isEmpty()) cursor.setPosition(cursor.position() - static_cast<int>(close.size()));
    edit.setTextCursor(cursor);
}

void InsertPlainTextAtCursor(QPlainTextEdit& edit, const QString& text) {
    QTextCursor cursor = edit.textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    // Writing the cursor back moves the visible caret to the end of the inserted text.
    edit.setTextCursor(cursor);
}

// Each channel is two zero-padded hex digits, and toUpper changes only the letters: red 255, green
// 128, blue 0 gives "#FF8000" in double quotes.
QString HtmlColorCode(const QColor& color) {
    const QColor rgb = color.toRgb();
    return QStringLiteral("\"#%1%2%3\"")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

THtmlPopupMenu::THtmlPopupMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("HtmlPopupMenu"));
    // Copy needs only a control because it leaves the text alone; Paste and Cut go through
    // BeginChange.
    FCopy = addAction(tr("&Copy"), this, [this] {
        if (FControl) FControl->copy();
    });
    FPaste = addAction(tr("&Paste"), this, [this] {
        if (BeginChange()) FControl->paste();
    });
    FCut = addAction(tr("Cu&t"), this, [this] {
        if (BeginChange()) FControl->cut();
    });
    // Each name serves as both caption and tag property; an empty name only adds a separator and
    // is not kept in FTagActions.
    const struct {
        const char* Caption;
        QStringList Tags;  // "" is a separator
    } kGroups[] = {
        {QT_TR_NOOP("Logical HTML"), {"em", "code", "strong", "kbd", "samp", "var", "cite", "", "ul", "ol", "li"}},
        {QT_TR_NOOP("Physical HTML"), {"b", "i", "u", "", "small"}},
        {QT_TR_NOOP("More HTML"), {"p", "", "h1", "h2", "h3", "h4"}},
    };
    for (const auto& group : kGroups) {
        QMenu* sub = addMenu(tr(group.Caption));
        for (const QString& name : group.Tags) {
            if (name.isEmpty()) {
                sub->addSeparator();
                continue;
            }
            QAction* action = sub->addAction(name, this, [this, name] { WrapHTML(name); });
            action->setProperty(kTagProperty, name);
            action->setStatusTip(tr("Enclose the selection in <%1> and </%1>").arg(name));
            FTagActions.append(action);
        }
    }
    QMenu* insert = addMenu(tr("Insert"));
    FTimestamp = insert->addAction(tr("Insert Timestamp"), this, [this] { actInsertTimestampExecute(); });
    FTimestamp->setStatusTip(tr("Insert a macro for automatic timestamp"));
    FTimestampUTC = insert->addAction(tr("Insert UTC Timestamp"), this, [this] { actInsertTimestampUTCExecute(); });
    FTimestampUTC->setStatusTip(tr("Insert a macro for automatic timestamp (UTC)"));
    FColorCode = insert->addAction(tr("Insert Color Code"), this, [this] { InsertColorCode(); });
    FColorCode->setStatusTip(tr("Choose a colour and insert its HTML code, e.g. \"#FF8000\""));
    // Item states are computed each time the menu is about to show.
    connect(this, &QMenu::aboutToShow, this, &THtmlPopupMenu::Prepare);
}

void THtmlPopupMenu::Attach(QPlainTextEdit* edit) {
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    // FControl is set when a request arrives, so one menu can serve several attached editors.
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& pos) {
        FControl = edit;
        popup(edit->viewport()->mapToGlobal(pos));
    });
    edit->installEventFilter(this);  // Shift+F10 and the Menu key, see IsContextMenuKey
}

bool THtmlPopupMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QPlainTextEdit*>(watched);
        // Opens the menu at the text cursor, mapped from viewport to screen coordinates, and
        // consumes the key.
        if (edit && IsContextMenuKey(*static_cast<QKeyEvent*>(event))) {
            FControl = edit;
            popup(edit->viewport()->mapToGlobal(edit->cursorRect().bottomLeft()));
            return true;
        }
    }
    return QMenu::eventFilter(watched, event);
}

// Copy needs a selection; every editing item needs a writable control, Paste also needs text on
// the clipboard, and Insert Color Code also needs ChooseColor.
void THtmlPopupMenu::Prepare() {
    const bool control = FControl != nullptr;
    const bool writable = control && !FControl->isReadOnly();
    const bool selection = control && FControl->textCursor().hasSelection();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    FCopy->setEnabled(selection);
    FCut->setEnabled(writable && selection);
    FPaste->setEnabled(writable && clip && clip->hasText());
    for (QAction* action : FTagActions) action->setEnabled(writable);
    FTimestamp->setEnabled(writable);
    FTimestampUTC->setEnabled(writable);
    FColorCode->setEnabled(writable && ChooseColor != nullptr);
    // A submenu none of whose items can run does not open either.
    for (QAction* action : actions())
        if (const QMenu* sub = action->menu())
            action->setEnabled(std::ranges::any_of(
                sub->actions(), [](const QAction* item) { return !item->isSeparator() && item->isEnabled(); }));
}

bool THtmlPopupMenu::BeginChange() {
    // A control that is already read-only never reaches EnsureEditing.
    if (!FControl || FControl->isReadOnly()) return false;
    if (EnsureEditing) EnsureEditing(FControl);
    // Entering edit state may have found the row gone or the list closed.
    return FControl && !FControl->isReadOnly();
}

void THtmlPopupMenu::WrapHTML(const QString& tag) {
    if (BeginChange()) WrapHtmlSelection(*FControl, tag);
}

void THtmlPopupMenu::InsertAtCursor(const QString& text) {
    if (BeginChange()) InsertPlainTextAtCursor(*FControl, text);
}

// Inserts the literal placeholder; no time is computed here.
void THtmlPopupMenu::actInsertTimestampExecute() { InsertAtCursor(QStringLiteral("%TIMESTAMP%")); }

void THtmlPopupMenu::actInsertTimestampUTCExecute() { InsertAtCursor(QStringLiteral("%TIMESTAMP_UTC%")); }

void THtmlPopupMenu::InsertColorCode() {
    if (!FControl || FControl->isReadOnly() || !ChooseColor) return;
    // The dialog may let the menu open on another editor, so FControl is restored afterwards; the
    // QPointer copy is null if the original editor was destroyed.
    const QPointer<QPlainTextEdit> control = FControl;
    const std::optional<QColor> color = ChooseColor();
    // The dialog ran the event loop: the control may be gone or locked now.
    FControl = control;
    // An invalid colour counts as cancelled; InsertAtCursor checks again, through BeginChange,
    // that the control is writable.
    if (color && color->isValid()) InsertAtCursor(HtmlColorCode(*color));
}

// Linear search over the tag items; the first match wins.
QAction* THtmlPopupMenu::TagAction(const QString& tag) const {
    for (QAction* action : FTagActions)
        if (action->property(kTagProperty).toString() == tag) return action;
    return nullptr;
}

}  // namespace kl
