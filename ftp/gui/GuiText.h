// The FTP library's texts as Qt strings: every caption, question and log
// line of the widgets passes the library's translation hook (English keys).
#pragma once

#include <QString>
#include <initializer_list>
#include <string>

namespace kl {

// The translated text for an English key.
[[nodiscard]] QString QTr(const char* english);
// Translates `english` and fills "%s" / "%0:s" with `args`.
[[nodiscard]] QString QFmt(const char* english, std::initializer_list<QString> args);

[[nodiscard]] inline QString ToQ(const std::u16string& s) { return QString::fromStdU16String(s); }
[[nodiscard]] inline std::u16string FromQ(const QString& s) { return s.toStdU16String(); }

}  // namespace kl
