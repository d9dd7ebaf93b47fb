/*
 * Builds a context menu for QTextEdit with undo, clipboard, font, style, alignment, bullet and
 * link items, stored by position in FItems and addressed by the enum's numbers. The constructor
 * creates one action or separator per kCaptions row, connects each action to a lambda that edits
 * FControl, and SetCaptions fills in English captions through tr or German ones by language.
 * Attach and the key filter set FControl before popup; aboutToShow runs Prepare, which enables,
 * shows and checks items from the control's state. Every changing action goes through BeginChange,
 * which runs EnsureEditing and checks the control again.
 */
#include "editor/views/RichPopupMenu.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include "editor/views/ContextMenuKeys.h"
#include "editor/views/StyleBar.h"

namespace kl {
namespace {

// Item numbers (1-based) as the menu lists them.
enum : int {
    // The separator at 2 has no name; from kCut on the values count up by one, so each name
    // matches its kCaptions row (kCut is row 3, kHyperlink row 20).
    kUndo = 1,
    kCut = 3,
    kCopy,
    kPaste,
    kDelete,
    kSelectAll,
    kSepFont,
    kFont,
    kSepFormat,
    kBold,
    kUnderlined,
    kItalic,
    kSepAlign,
    kLeft,
    kCenter,
    kRight,
    kSepBullet,
    kBullet,
    kHyperlink
};

// English and German captions; nullptr marks a separator.
const std::array<std::pair<const char*, const char*>, 20> kCaptions = {{
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Undo"), "R\u00fcckg\u00e4ngig"},
    {nullptr, nullptr},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Cut"), "Ausschneiden"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Copy"), "Kopieren"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Paste"), "Einf\u00fcgen"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Delete"), "L\u00f6schen"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Select all"), "Alles markieren"},
    {nullptr, nullptr},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Font..."), "Schriftart..."},
    {nullptr, nullptr},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Bold"), "Fett"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Underlined"), "Unterstrichen"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Italic"), "Kursiv"},
    {nullptr, nullptr},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Align left"), "Linksb\u00fcndig"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Centered"), "Zentriert"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Align Right"), "Rechtsb\u00fcndig"},
    {nullptr, nullptr},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Bullet"), "Aufz\u00e4hlung"},
    {QT_TRANSLATE_NOOP("TKWJclRichPopUpMenu", "Hyperlink"), "Hyperlink"},
}};

}  // namespace

TKWJclRichPopUpMenu::TKWJclRichPopUpMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("RichPopupMenu"));
    for (std::size_t i = 0; i < FItems.size(); ++i)
        FItems[i] = kCaptions[i].first ? addAction(QString()) : addSeparator();
    // The exclusive group makes the three alignment items act like radio buttons; Left starts
    // checked until Prepare reads the real alignment.
    auto* align = new QActionGroup(this);
    for (int k : {kLeft, kCenter, kRight}) {
        Item(k)->setCheckable(true);
        align->addAction(Item(k));
    }
    Item(kLeft)->setChecked(true);
    // Checkable items pass their new checked state as `on` to the triggered lambdas below.
    for (int k : {kBold, kUnderlined, kItalic, kBullet}) Item(k)->setCheckable(true);
    SetCaptions();
    Item(kHyperlink)
        ->setStatusTip(tr("Marks the text as a link (blue, underlined): the marked text itself names the target, "
                          "an item's name or an address"));
    Item(kHyperlink)->setToolTip(Item(kHyperlink)->statusTip());
    setToolTipsVisible(true);

    // Default font chooser, replaceable through FontDialog; an empty optional means the dialog was
    // cancelled.
    FontDialog = [this](const QFont& initial) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, parentWidget());
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };
    connect(Item(kUndo), &QAction::triggered, this, [this] {
        if (BeginChange()) FControl->undo();
    });
    connect(Item(kCut), &QAction::triggered, this, [this] {
        if (BeginChange()) FControl->cut();
    });
    // Copy and Select all leave the text alone, so they skip BeginChange and need only a control.
    connect(Item(kCopy), &QAction::triggered, this, [this] {
        if (FControl) FControl->copy();
    });
    connect(Item(kPaste), &QAction::triggered, this, [this] {
        if (BeginChange()) FControl->paste();
    });
    connect(Item(kDelete), &QAction::triggered, this, [this] {
        // The copied cursor edits the same document, so the selected text is removed from the
        // control.
        if (BeginChange()) FControl->textCursor().removeSelectedText();
    });
    connect(Item(kSelectAll), &QAction::triggered, this, [this] {
        if (FControl) FControl->selectAll();
    });
    connect(Item(kFont), &QAction::triggered, this, [this] {
        if (!FControl || FControl->isReadOnly() || !FontDialog) return;
        const QPointer<QTextEdit> control = FControl;
        // The dialog starts from the font of the current selection.
        const std::optional<QFont> font = FontDialog(SelectionCharFormat(FControl->textCursor()).font());
        FControl = control;  // the dialog ran the event loop
        // BeginChange runs only after the dialog, so a cancelled dialog puts no list into edit
        // state.
        if (!font || !BeginChange()) return;
        QTextCharFormat format;
        format.setFont(*font);
        MergeFormat(format);
    });
    // `on` is the state after the click: checking Bold sets bold weight, unchecking sets normal.
    connect(Item(kBold), &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        if (BeginChange()) MergeFormat(format);
    });
    connect(Item(kUnderlined), &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        if (BeginChange()) MergeFormat(format);
    });
    connect(Item(kItalic), &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        if (BeginChange()) MergeFormat(format);
    });
    const std::pair<int, Qt::Alignment> kAlign[] = {
        {kLeft, Qt::AlignLeft}, {kCenter, Qt::AlignHCenter}, {kRight, Qt::AlignRight}};
    // Each alignment item sets the alignment of the control's current paragraphs; the action group
    // has already moved the check.
    for (const auto& [k, alignment] : kAlign)
        connect(Item(k), &QAction::triggered, this, [this, alignment] {
            if (BeginChange()) FControl->setAlignment(alignment);
        });
    connect(Item(kBullet), &QAction::triggered, this, [this](bool on) {
        if (!BeginChange()) return;
        QTextCursor cursor = FControl->textCursor();
        // Turning bullets on or off over several paragraphs is one undo step.
        cursor.beginEditBlock();
        SetBulletParagraphs(cursor, on);
        cursor.endEditBlock();
    });
    connect(Item(kHyperlink), &QAction::triggered, this, [this] {
        if (!BeginChange()) return;
        QTextCharFormat format;
        // Only colour and underline mark the link; no anchor is set, so the marked text itself
        // names the target.
        format.setForeground(QColor(0, 0, 255));
        format.setFontUnderline(true);
        MergeFormat(format);
    });
    connect(this, &QMenu::aboutToShow, this, &TKWJclRichPopUpMenu::Prepare);
}

void TKWJclRichPopUpMenu::SetLanguage(TRichPopupLanguage language) {
    // Captions are rebuilt at once, so the next popup shows the new language.
    FLanguage = language;
    SetCaptions();
}

void TKWJclRichPopUpMenu::SetCaptions() {
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (!kCaptions[i].first) continue;
        // German captions are UTF-8 literals shown without tr; any other language goes through tr.
        FItems[i]->setText(FLanguage == TRichPopupLanguage::roGerman ? QString::fromUtf8(kCaptions[i].second)
                                                                     : tr(kCaptions[i].first));
    }
}

void TKWJclRichPopUpMenu::Attach(QTextEdit* edit) {
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    // FControl is set when a request arrives, so one menu can serve several attached editors.
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& pos) {
        FControl = edit;
        popup(edit->viewport()->mapToGlobal(pos));
    });
    edit->installEventFilter(this);  // Shift+F10 and the Menu key, see IsContextMenuKey
}

bool TKWJclRichPopUpMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QTextEdit*>(watched);
        if (edit && IsContextMenuKey(*static_cast<QKeyEvent*>(event))) {
            FControl = edit;
            // Opens the menu at the text cursor and consumes the key.
            popup(edit->viewport()->mapToGlobal(edit->cursorRect().bottomLeft()));
            return true;
        }
    }
    return QMenu::eventFilter(watched, event);
}

void TKWJclRichPopUpMenu::Prepare() {
    const bool control = FControl != nullptr;
    const bool editable = control && !FControl->isReadOnly();
    // Plain-text mode: the editor takes no formatting.
    const bool rich = editable && FControl->acceptRichText();
    const QTextCursor cursor = control ? FControl->textCursor() : QTextCursor();
    const bool selection = cursor.hasSelection();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // characterCount includes the final paragraph separator, hence the -1; Select all stays
    // enabled while the selection is shorter than the text, e.g. 4 of 10 characters.
    const int length = control ? FControl->document()->characterCount() - 1 : 0;

    // Undo also needs a step on the document's undo stack.
    Item(kUndo)->setEnabled(editable && FControl->document()->isUndoAvailable());
    Item(kCut)->setEnabled(editable && selection);
    Item(kCopy)->setEnabled(selection);
    Item(kPaste)->setEnabled(editable && clip && clip->hasText());
    Item(kDelete)->setEnabled(editable && selection);
    Item(kSelectAll)->setEnabled(control && cursor.selectionEnd() - cursor.selectionStart() < length);
    // Formatting items need a rich-text editor. On a read-only control they are also hidden with
    // their separators, except Font, which stays visible but disabled.
    for (int k : {kFont, kBold, kUnderlined, kItalic, kLeft, kCenter, kRight, kBullet}) Item(k)->setEnabled(rich);
    for (int k :
         {kSepFont, kBold, kUnderlined, kItalic, kSepAlign, kLeft, kCenter, kRight, kSepBullet, kBullet, kSepFormat})
        Item(k)->setVisible(editable);
    // A read-only text must not be marked as a link either.
    Item(kHyperlink)->setEnabled(rich);

    if (!control) return;
    // Check marks follow the selection's character format and the current block, so each item
    // shows what a click would toggle.
    const QTextCharFormat format = SelectionCharFormat(cursor);
    // Any weight above Normal, such as DemiBold, counts as bold.
    Item(kBold)->setChecked(format.fontWeight() > QFont::Normal);
    Item(kUnderlined)->setChecked(format.fontUnderline());
    Item(kItalic)->setChecked(format.fontItalic());
    const Qt::Alignment align = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Justified or unset alignment falls back to checking Left.
    Item(align == Qt::AlignHCenter ? kCenter : align == Qt::AlignRight ? kRight : kLeft)->setChecked(true);
    // Bullet is checked whenever the cursor's block belongs to a list.
    Item(kBullet)->setChecked(cursor.currentList() != nullptr);
}

bool TKWJclRichPopUpMenu::BeginChange() {
    // A read-only control never reaches EnsureEditing; the second test catches a control that
    // EnsureEditing destroyed or made read-only.
    if (!FControl || FControl->isReadOnly()) return false;
    if (EnsureEditing) EnsureEditing(FControl);
    return FControl && !FControl->isReadOnly();
}

// Applies to the selection, or to the format for the next typed text when there is none; callers
// run BeginChange first, so FControl is not null here.
void TKWJclRichPopUpMenu::MergeFormat(const QTextCharFormat& format) { FControl->mergeCurrentCharFormat(format); }

}  // namespace kl
