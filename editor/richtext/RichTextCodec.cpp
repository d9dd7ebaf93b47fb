#include "editor/richtext/RichTextCodec.h"

#include <QTextDocument>

namespace kl {

QString TRichLoadResult::Summary() const {
    if (Editable()) return {};
    QString what = Unsupported.isEmpty() ? QStringLiteral("content") : Unsupported.join(QStringLiteral(" and "));
    return QStringLiteral("%1 that this editor cannot edit").arg(what);
}

// Interim: shows the stored text as it is until the reader-driven loader lands.
TRichLoadResult LoadRtf(const QByteArray& rtf, QTextDocument& document) {
    document.setPlainText(QString::fromLatin1(rtf));
    return {};
}

QByteArray SaveRtf(const QTextDocument& document) {
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0 ";
    for (const QChar c : document.toPlainText()) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\u2029' || u == '\n') {
            out += "\\par ";
        } else if (u >= 32 && u < 127) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(u > 32767 ? int(u) - 65536 : int(u)) + "?";
        }
    }
    out += '}';
    return out;
}

}  // namespace kl
