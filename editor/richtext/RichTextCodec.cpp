/*
 * Loads RTF into a QTextDocument and saves it back through the writer. Summary turns a load result
 * into the read-only message.
 */
#include "editor/richtext/RichTextCodec.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include "editor/richtext/RichTextFormat.h"
#include "editor/richtext/RtfWriter.h"

namespace kl {

QString TRichLoadResult::Summary() const {
    // Empty for an editable text.
    if (Editable()) return {};
    // Stays "content" when the text is read-only only because of a reader error.
    QString what = QStringLiteral("content");
    if (!Unsupported.isEmpty()) {
        // "2 pictures, a table and hidden text"
        what = Unsupported.last();
        // A single item stands alone: {"a table"} gives "a table that this editor cannot edit".
        if (Unsupported.size() > 1)
            what = QStringList(Unsupported.begin(), Unsupported.end() - 1).join(QStringLiteral(", ")) +
                   QStringLiteral(" and ") + what;
    }
    return QStringLiteral("%1 that this editor cannot edit").arg(what);
}

TRichLoadResult LoadRtf(const QByteArray& rtf, QTextDocument& document) {
    // Loading is no edit: it leaves no undo step and no modified flag.
    const bool undo = document.isUndoRedoEnabled();
    // The earlier undo setting is restored afterwards, so a document without undo stays without
    // it.
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    // Drops the previous text's default font, because InsertRtf records a default font only when
    // none is set.
    for (const int property : {kRtfDefaultFontName, kRtfDefaultFontFamily, kRtfDefaultFontCharset})
        root.clearProperty(property);
    document.rootFrame()->setFrameFormat(root);
    QTextCursor cursor(&document);
    TRichLoadResult result = InsertRtf(rtf, cursor);
    document.setUndoRedoEnabled(undo);
    // Cleared after inserting, so the freshly loaded text does not count as changed.
    document.setModified(false);
    return result;
}

QByteArray SaveRtf(const QTextDocument& document) { return WriteRtf(document); }

}  // namespace kl
