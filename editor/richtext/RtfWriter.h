// The editor's document as RTF, in the forms the converter reads: plain
// ASCII, font and colour tables, runs as groups, "\pn" lists (Word lists for
// lists read as such and for nested lists), HYPERLINK fields. The same
// document always gives the same bytes.
#pragma once

#include <QByteArray>

class QTextDocument;

namespace kl {

[[nodiscard]] QByteArray WriteRtf(const QTextDocument& document);

}  // namespace kl
