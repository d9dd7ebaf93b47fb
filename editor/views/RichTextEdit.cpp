/*
 * Pastes clipboard content by building it in a scratch document, flattening tables there to
 * tab-separated paragraphs and removing pictures, and only then inserting it into the editor as
 * one undo step. The paste source is chosen in a fixed order (RTF, HTML, plain text, HTML reduced
 * to text, picture), and whatever was left out is reported through OnPasteNote. The class also
 * handles Ctrl+B, Ctrl+I, Ctrl+U and the undo and redo keys. In plain mode, formatting is skipped
 * and only text is inserted.
 */
#include "editor/views/RichTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <vector>

#include "editor/richtext/RichTextCodec.h"
#include "editor/views/StyleBar.h"

namespace kl {
namespace {

// RTF as word processors put it on the clipboard.
const char* const kRtfTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

// Tries the MIME types in the listed order and returns the first whose data is not blank, so
// whitespace-only data counts as absent.
QByteArray RtfOf(const QMimeData& source) {
    for (const char* type : kRtfTypes) {
        const QByteArray data = source.data(QString::fromLatin1(type));
        if (!data.trimmed().isEmpty()) return data;
    }
    return {};
}

// A table in `frame` or below it that holds no table itself, or null.
QTextTable* InnermostTable(QTextFrame* frame) {
    // Searches depth-first and returns a child's nested table before the child itself, so the
    // caller flattens inner tables before the tables that hold them.
    for (QTextFrame* child : frame->childFrames()) {
        if (QTextTable* inner = InnermostTable(child)) return inner;
        if (auto* table = qobject_cast<QTextTable*>(child)) return table;
    }
    return nullptr;
}

QString Counted(int count, const QString& one, const QString& many) { return count == 1 ? one : many.arg(count); }

}  // namespace

QString TPasteCleanup::Summary() const {
    QStringList parts;
    if (Pictures > 0) parts << Counted(Pictures, QStringLiteral("a picture"), QStringLiteral("%1 pictures"));
    if (Tables > 0) parts << Counted(Tables, QStringLiteral("a table"), QStringLiteral("%1 tables"));
    // Pictures come first, so 2 pictures and 1 table give "2 pictures and a table"; with both
    // counts at zero the result is empty.
    return parts.join(QStringLiteral(" and "));
}

TPasteCleanup StripUnpasteable(QTextDocument& document) {
    TPasteCleanup cleanup;
    // Tables: each row's cells become one paragraph, inner tables first.
    QTextTable* previous = nullptr;
    // Each pass flattens one innermost table and then searches again from the root, because
    // removing a table changes the frame tree.
    while (QTextTable* table = InnermostTable(document.rootFrame())) {
        if (table == previous) break;  // not removed: never loop on it
        previous = table;
        ++cleanup.Tables;
        QStringList rows;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A spanned cell is reported at every position it covers, so only its own top-left
                // position adds its text, and a merged cell appears once.
                if (cell.row() != r || cell.column() != c) continue;  // covered by a spanning cell
                QTextCursor text(&document);
                text.setPosition(cell.firstPosition());
                text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                // selectedText marks paragraph breaks with U+2029; these become spaces so each
                // cell stays on one line. A row with cells "a" and "b" becomes "a\tb".
                cells << text.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char(' ')).trimmed();
            }
            rows << cells.join(QLatin1Char('\t'));
        }
        // Takes the position just before the table's first cell while the table still exists; it
        // is clamped below because the document has shrunk.
        const int at = table->firstPosition() - 1;
        table->removeRows(0, table->rows());  // all rows: the table goes
        QTextCursor cursor(&document);
        cursor.setPosition(std::min(at, document.characterCount() - 1));
        for (int i = 0; i < rows.size(); ++i) {
            // The first row reuses the block the cursor lands in when that block is empty (length
            // 1 is only the block end), so no blank paragraph is left.
            if (i > 0 || cursor.block().length() > 1) cursor.insertBlock();
            cursor.insertText(rows[i]);
        }
    }
    // Pictures: the object characters go, last first so positions hold.
    std::vector<std::pair<int, int>> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures.emplace_back(it.fragment().position(), it.fragment().length());
    // Removes pictures from last to first so the stored positions of earlier ones stay valid. Each
    // image is one object character, so a fragment's length counts its images.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        cleanup.Pictures += it->second;
        QTextCursor cursor(&document);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    return cleanup;
}

TRichTextEdit::TRichTextEdit(QWidget* parent) : QTextEdit(parent) {}

void TRichTextEdit::SetPlainMode(bool plain) {
    FPlain = plain;
    setAcceptRichText(!plain);
}

void TRichTextEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier &&
        (event->key() == Qt::Key_B || event->key() == Qt::Key_I || event->key() == Qt::Key_U)) {
        ToggleFormat(static_cast<Qt::Key>(event->key()));
        event->accept();
        return;
    }
    // Redo on both common keys, whatever the desktop's own choice.
    if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z) ||
        (mods == Qt::ControlModifier && event->key() == Qt::Key_Y)) {
        // The key is accepted even on a read-only editor, so the base class never acts on it.
        if (!isReadOnly()) redo();
        event->accept();
        return;
    }
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_Z) {
        if (!isReadOnly()) undo();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TRichTextEdit::ToggleFormat(Qt::Key key) {
    if (isReadOnly() || FPlain) return;
    const QTextCharFormat current = SelectionCharFormat(textCursor());
    QTextCharFormat change;
    // Follows the first selected character: any weight above Normal counts as bold, so a selection
    // that starts bold becomes Normal throughout.
    if (key == Qt::Key_B) change.setFontWeight(current.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    if (key == Qt::Key_I) change.setFontItalic(!current.fontItalic());
    if (key == Qt::Key_U) change.setFontUnderline(!current.fontUnderline());
    mergeCurrentCharFormat(change);
}

bool TRichTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    // Accepts pictures so that pasting one reaches insertFromMimeData, which reports it as left
    // out.
    return source->hasText() || source->hasHtml() || source->hasImage() || !RtfOf(*source).isEmpty();
}

void TRichTextEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly()) return;
    QTextDocument scratch;
    QString left;  // what the paste leaves out
    const QByteArray rtf = FPlain ? QByteArray() : RtfOf(*source);
    // Uses RTF only in rich mode and only when the data opens with an RTF group brace.
    if (!rtf.isEmpty() && rtf.trimmed().startsWith('{')) {
        const TRichLoadResult loaded = LoadRtf(rtf, scratch);
        left = loaded.Unsupported.join(QStringLiteral(" and "));
    } else if (!FPlain && source->hasHtml()) {
        scratch.setHtml(source->html());
    } else if (source->hasText()) {
        scratch.setPlainText(source->text());
    } else if (source->hasHtml()) {
        scratch.setPlainText(QTextDocumentFragment::fromHtml(source->html()).toPlainText());
    } else if (source->hasImage()) {
        left = QStringLiteral("a picture");
    }
    const QString stripped = StripUnpasteable(scratch).Summary();
    // The RTF loader's list of unsupported parts takes precedence; the strip summary is used only
    // when that list is empty.
    if (left.isEmpty()) left = stripped;

    if (!scratch.isEmpty()) {
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        if (FPlain)
            cursor.insertText(scratch.toPlainText());
        else
            cursor.insertFragment(QTextDocumentFragment(&scratch));
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    // Sent only when a callback is set. A picture-only paste inserts nothing but still sends the
    // note.
    if (!left.isEmpty() && OnPasteNote)
        OnPasteNote(tr("Pasted without %1: pictures and tables are not pasted as such (a table's text comes as "
                       "paragraphs). Pictures go in the images folder with a %name.ext% placeholder in the text.")
                        .arg(left));
}

}  // namespace kl
