// Item text as the editor holds it: RTF loaded into a QTextDocument through
// the converter's reader, and the document saved as RTF by our own writer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextCursor;
class QTextDocument;

namespace kl {

// What loading found beyond what the editor shows.
struct TRichLoadResult {
    // Visible content the editor cannot hold ("2 pictures", "a table"), in
    // the order first met; not empty means the text opens read-only.
    QStringList Unsupported;
    // The reader logged an error (the document may be incomplete): read-only.
    bool ReaderError = false;
    // Formatting that neither editor nor page shows (spacing, tab stops,
    // style sheets...) that the first real change drops.
    bool DropsFormatting = false;

    [[nodiscard]] bool Editable() const { return Unsupported.isEmpty() && !ReaderError; }
    // "2 pictures and a table that this editor cannot edit"; empty when editable.
    [[nodiscard]] QString Summary() const;
};

// Replaces the document's content with the RTF `rtf` (which begins with
// "{"). Never throws; damage goes into the result.
TRichLoadResult LoadRtf(const QByteArray& rtf, QTextDocument& document);

// Inserts the RTF `rtf` at `cursor` (pasting): the first paragraph joins the
// cursor's paragraph (taking its format only when that paragraph is empty).
// The result names what was left out (pictures, tables...). Never throws.
TRichLoadResult InsertRtf(const QByteArray& rtf, QTextCursor& cursor);

// The document as RTF: plain ASCII, starting "{\rtf1\ansi\ansicpg1252\deff0".
QByteArray SaveRtf(const QTextDocument& document);

}  // namespace kl
