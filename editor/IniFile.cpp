/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of key/value
 * entries. Load parses the whole file into FSections, the Read, Write and Erase methods work only
 * on that list, and Save writes it all back, so changes stay in memory until Save is called. Names
 * are matched ignoring case through FindNamed, and text is converted from and to Windows-1252 only
 * at the file boundary.
 */
#include "editor/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

#include "common/Cp1252.h"

namespace kl {
namespace {

QString FromCp1252(const QByteArray& bytes) {
    const std::u16string text = Cp1252ToUtf16(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return QString::fromStdU16String(text);
}

QByteArray ToCp1252(const QString& text) { return QByteArray::fromStdString(Utf16ToCp1252(text.toStdU16String())); }

// The section or entry of `items` whose `member` is `name` (ignoring case), or null.
template <typename Items, typename Member>
auto FindNamed(Items& items, const QString& name, Member member) {
    const auto it = std::ranges::find_if(items, [&](const auto& item) { return SameName(item.*member, name); });
    // Returns a pointer into the vector, so it stays valid only until that vector next grows or
    // shrinks.
    return it == std::ranges::end(items) ? nullptr : &*it;
}

}  // namespace

bool TIniFile::Load() {
    FSections.clear();
    QFile file(FFileName);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    TSection* current = nullptr;
    for (QByteArray line : file.readAll().split('\n')) {
        // The file is split on '\n' alone, so CRLF lines keep a trailing '\r' that has to go
        // before trimming and matching.
        if (line.endsWith('\r')) line.chop(1);
        const QString text = FromCp1252(line).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char(';'))) continue;
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            // "[ Main ]" gives the section name "Main".
            const QString name = text.mid(1, text.size() - 2).trimmed();
            // A section written twice continues the first.
            current = FindNamed(FSections, name, &TSection::Name);
            // emplace_back can move earlier sections, which is why current is always taken from
            // the returned element and never kept across an insertion.
            if (!current) current = &FSections.emplace_back(TSection{name, {}});
            continue;
        }
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // Lines before any section or without "=" are not ours to read.
        if (!current || eq <= 0) continue;
        const QString key = text.left(eq).trimmed();
        // The first occurrence wins: "Size=1" followed by "size=2" keeps 1.
        if (!FindNamed(current->Entries, key, &TEntry::Key))
            current->Entries.push_back({key, text.mid(eq + 1).trimmed()});
    }
    return true;
}

bool TIniFile::Save(QString* error) const {
    QByteArray out;
    for (const TSection& s : FSections) {
        // Comment lines and skipped lines from Load are not written back; each section is followed
        // by a blank CRLF line.
        out += '[' + ToCp1252(s.Name) + "]\r\n";
        for (const TEntry& e : s.Entries) out += ToCp1252(e.Key) + '=' + ToCp1252(e.Value) + "\r\n";
        out += "\r\n";
    }
    QSaveFile file(FFileName);
    // A short write counts as a failure, and without commit() QSaveFile leaves the existing file
    // untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

const TIniFile::TSection* TIniFile::Find(const QString& section) const {
    return FindNamed(FSections, section, &TSection::Name);
}

bool TIniFile::SectionExists(const QString& section) const { return Find(section) != nullptr; }

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    if (const TSection* s = Find(section))
        for (const TEntry& e : s->Entries) keys << e.Key;
    return keys;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
    if (const TSection* s = Find(section))
        if (const TEntry* e = FindNamed(s->Entries, key, &TEntry::Key)) return e->Value;
    return fallback;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    TSection* s = FindNamed(FSections, section, &TSection::Name);
    if (!s) s = &FSections.emplace_back(TSection{section, {}});
    if (TEntry* e = FindNamed(s->Entries, key, &TEntry::Key))
        e->Value = value;
    else
        s->Entries.push_back({key, value});
}

void TIniFile::EraseSection(const QString& section) {
    // Removes every section with a matching name, so sections added with different letter case all
    // go.
    std::erase_if(FSections, [&](const TSection& s) { return SameName(s.Name, section); });
}

}  // namespace kl
