// Checks of the names a new project starts with. A project name becomes a
// folder under www/ and a page name a file in it, so both must name one
// file-system entry; the database holds Windows-1252 text.
#pragma once

#include <QString>
#include <QStringList>

namespace kl {

// Why `name` (trimmed) cannot name a project, empty when it can: empty,
// "." or "..", "/", "\", control characters, a character Windows-1252
// lacks, or the name of one of `otherNames` with letter case ignored
// (folders differing only in case are one folder on many disks).
[[nodiscard]] QString ProjectNameProblem(const QString& name, const QStringList& otherNames);
// Why `name` (trimmed) cannot name a page file, empty when it can.
[[nodiscard]] QString PageNameProblem(const QString& name);

}  // namespace kl
