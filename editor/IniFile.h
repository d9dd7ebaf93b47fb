// A small INI file of our own: "[section]" lines and "key=value" lines in
// Windows-1252, section and key names compared ignoring case as the INI form
// does, the file written whole at once. (QSettings would escape names and
// take "/" as a separator.)
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kl {

// Whether two section or key names are the same, as the INI file compares
// them: ignoring letter case.
[[nodiscard]] inline bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

    // Reads the file. A missing file reads as empty and succeeds; a file
    // that exists but cannot be read gives false (and reads as empty).
    bool Load();
    // Writes every section through a QSaveFile, so a failed write leaves the
    // old file as it was. False with `error` set when the file cannot be
    // written (read-only folder, full disk).
    bool Save(QString* error) const;

    [[nodiscard]] const QString& FileName() const { return FFileName; }
    [[nodiscard]] bool SectionExists(const QString& section) const;
    // The key names of a section in file order (empty when missing).
    [[nodiscard]] QStringList ReadSection(const QString& section) const;
    [[nodiscard]] QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
    // Sets a key, adding the section and key at the end when missing.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, long long value) {
        WriteString(section, key, QString::number(value));
    }
    void EraseSection(const QString& section);

private:
    struct TEntry {
        QString Key, Value;
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
    };
    [[nodiscard]] const TSection* Find(const QString& section) const;
    QString FFileName;
    std::vector<TSection> FSections;
};

}  // namespace kl
