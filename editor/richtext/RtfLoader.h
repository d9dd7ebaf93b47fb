// RTF into a QTextDocument: the converter's reader drives the converter's own
// document builder (so the text is read exactly as the pages get it) and, as
// its rich sink, this builder, which keeps per run what the tree loses; the
// tree is then laid into the document.
#pragma once

#include <QByteArray>

#include "editor/richtext/RichTextCodec.h"

class QTextCursor;

namespace kl {

// Reads `rtf` and inserts its paragraphs at `cursor` (the first paragraph
// joins the cursor's block). Never throws: damage goes into the result.
TRichLoadResult InsertRtf(const QByteArray& rtf, QTextCursor& cursor);

}  // namespace kl
