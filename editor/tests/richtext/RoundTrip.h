// What the round-trip tests compare: the converter's tree of an RTF text
// (as the builder reads it) and the editor's document, each as text.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

class QTextDocument;

namespace kl::test {

// The converter's document tree of `rtf` with the builder's settings: one
// line per paragraph with all its properties, one per run (equal runs
// merged, the character set aside).
[[nodiscard]] std::string ConverterTree(const QByteArray& rtf);

// The editor's document: one line per paragraph (alignment, direction,
// indents, heading, list) and one per run (text and its formats).
[[nodiscard]] std::string EditorDump(const QTextDocument& document);

// Checks (a) the converter reads the saved text as it reads `rtf`, (b) the
// saved text loads back into the same document, (c) saving again gives the
// same bytes. Returns the first difference found, empty when none.
[[nodiscard]] std::string RoundTripFailure(const QByteArray& rtf);

struct TRtfCase {
    std::string Title;
    QByteArray Rtf;
};
// The titled cases of a data file: "== title" lines, each followed by its RTF.
[[nodiscard]] std::vector<TRtfCase> ReadCases(const std::string& path);

}  // namespace kl::test
