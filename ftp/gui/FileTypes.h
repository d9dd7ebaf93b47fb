// File type descriptions and icons for remote names, from the desktop's
// MIME database by extension (no remote file is ever touched).
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <vector>

namespace kl {

class TFileTypes {
public:
    // The type description of `name`: a folder gives the description of
    // "inode/directory"; a file the description of the MIME type its
    // extension alone points to (so "readme" stays a plain "File"); an
    // unknown extension ".abc" gives "ABC File". The last answer is cached.
    [[nodiscard]] QString FileTypeName(const QString& name, bool isFolder);
    // The icon of an IconIndex (FileIconIndex): the theme icon of a
    // representative MIME type, else Qt's file or folder icon.
    [[nodiscard]] const QIcon& Icon(int32_t iconIndex);

private:
    [[nodiscard]] QString Lookup(const QString& ext, bool isFolder);

    // the last answer
    QString FCachedExt = QStringLiteral("?");
    bool FCachedFolder = false;
    QString FCachedText = QStringLiteral("? File");
    // every answer so far: a large listing repeats a few extensions
    QHash<QString, QString> FKnown;
    std::vector<QIcon> FIcons;
};

// The extension of `name` including its dot ("" when there is none).
[[nodiscard]] QString FileExtension(const QString& name);

}  // namespace kl
