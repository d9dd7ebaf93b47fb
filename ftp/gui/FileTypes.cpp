/*
 * Turns remote names into a type description and an icon using only the desktop MIME database.
 * FileTypeName first checks a one-entry cache of the last answer, then FKnown keyed by folder flag
 * plus extension, and only then asks Lookup. Icon builds its list of icons on first use and then
 * only indexes it.
 */
#include "ftp/gui/FileTypes.h"

#include <QFileIconProvider>
#include <QMimeDatabase>

#include "ftp/gui/GuiText.h"

namespace kl {

// The search uses the last dot: "a.tar.gz" gives ".gz", ".bashrc" gives ".bashrc", "name." gives
// ".", and "README" gives "".
QString FileExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString TFileTypes::Lookup(const QString& ext, bool isFolder) {
    static const QMimeDatabase db;
    if (isFolder) return db.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    // Fewer than two characters means no extension or a lone dot, and neither gets a lookup.
    if (ext.size() < 2) return {};
    // the extension alone: a whole-name match would turn "README" or
    // "Makefile" into something other than a plain file
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x") + ext);
    // When several MIME types match, the first one's description is used.
    return types.isEmpty() ? QString() : types.front().comment();
}

QString TFileTypes::FileTypeName(const QString& name, bool isFolder) {
    const QString ext = FileExtension(name);
    // Fast path for a listing that repeats the same extension on consecutive rows.
    if (ext == FCachedExt && isFolder == FCachedFolder) return FCachedText;
    // The "/" or ":" prefix keeps folder and file answers for the same extension apart, for
    // example "/.d" and ":.d".
    const QString key = (isFolder ? QStringLiteral("/") : QStringLiteral(":")) + ext;
    auto it = FKnown.constFind(key);
    QString text;
    if (it != FKnown.constEnd()) {
        text = *it;
    } else {
        text = Lookup(ext, isFolder);
        // Fallback example: ".abc" gives "ABC File"; an empty extension gives " File", trimmed to
        // "File".
        if (text.isEmpty()) text = (ext.mid(1).toUpper() + QStringLiteral(" ") + QTr("File")).trimmed();
        // The map stops growing at 4096 entries; later answers are still computed but no longer
        // stored.
        if (FKnown.size() < 4096) FKnown.insert(key, text);
    }
    FCachedExt = ext;
    FCachedFolder = isFolder;
    FCachedText = text;
    return text;
}

const QIcon& TFileTypes::Icon(int32_t iconIndex) {
    if (FIcons.empty()) {
        // one representative name per index of FileIconIndex
        static const char* const kSamples[] = {"",      "",      "x.html", "x.css", "x.js", "x.png",
                                               "x.xml", "x.txt", "x.pdf",  "x.zip", "x.rtf"};
        static const QMimeDatabase db;
        const QFileIconProvider provider;
        for (std::size_t i = 0; i < std::size(kSamples); ++i) {
            QIcon icon;
            if (i == 0) {
                icon = QIcon::fromTheme(QStringLiteral("folder"));
                if (icon.isNull()) icon = provider.icon(QAbstractFileIconProvider::Folder);
            } else if (i > 1) {
                const QMimeType t = db.mimeTypeForFile(QString::fromLatin1(kSamples[i]), QMimeDatabase::MatchExtension);
                icon = QIcon::fromTheme(t.iconName(), QIcon::fromTheme(t.genericIconName()));
            }
            if (icon.isNull()) icon = provider.icon(QAbstractFileIconProvider::File);
            FIcons.push_back(icon);
        }
    }
    // An index outside the list falls back to 1, the plain file icon.
    if (iconIndex < 0 || std::size_t(iconIndex) >= FIcons.size()) iconIndex = 1;
    return FIcons[std::size_t(iconIndex)];
}

}  // namespace kl
