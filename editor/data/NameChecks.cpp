/*
 * Checks new project and page names against file-system and Windows-1252 rules, and a project name
 * also against the existing names. Each check returns the first problem it finds as translated
 * text, or empty text when there is none.
 */
#include "editor/data/NameChecks.h"

#include <QObject>

#include "common/Cp1252.h"

namespace kl {
namespace {

// The rules both names share; `what` is "project" or "page".
QString FileNameProblem(const QString& trimmed, const QString& what) {
    if (trimmed.isEmpty()) return QObject::tr("The %1 name is empty.").arg(what);
    if (trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return QObject::tr("\"%1\" cannot be a %2 name.").arg(trimmed, what);
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')))
        return QObject::tr("A %1 name cannot contain \"/\" or \"\\\".").arg(what);
    for (const QChar ch : trimmed) {
        if (ch.category() == QChar::Other_Control)
            return QObject::tr("A %1 name cannot contain control characters.").arg(what);
    }
    // Goes by code points, not UTF-16 units, so a character outside the basic plane is tested and
    // quoted whole.
    for (const uint code : trimmed.toUcs4()) {
        if (!UnicodeToCp1252(code))
            return QObject::tr("The %1 name cannot hold the character \"%2\".")
                .arg(what, QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1));
    }
    return {};
}

}  // namespace

QString ProjectNameProblem(const QString& name, const QStringList& otherNames) {
    const QString trimmed = name.trimmed();
    QString problem = FileNameProblem(trimmed, QObject::tr("project"));
    if (!problem.isEmpty()) return problem;
    // Both sides are trimmed and compared case-insensitively; the message quotes the existing name
    // in its own spelling.
    for (const QString& other : otherNames)
        if (other.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            return QObject::tr("There is already a project named \"%1\".").arg(other.trimmed());
    return {};
}

// Pages get the shared file-name rules only, with no duplicate check.
QString PageNameProblem(const QString& name) { return FileNameProblem(name.trimmed(), QObject::tr("page")); }

}  // namespace kl
