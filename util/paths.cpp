/*
 * Folder path helpers built on the platform separator. FixSlashes adds a leading and/or trailing
 * separator by mode. ParentFolder resolves a folder to a clean absolute path, steps up once and
 * returns the result with a trailing separator.
 */
#include "util/paths.h"

#include <QDir>
#include <QFileInfo>

namespace rivola {

QChar PathSeparator()
{
    return QDir::separator();
}

QString FixSlashes(const QString& path, int mode)
{
    if (path.isEmpty())
        return path;
    // QString compares whole characters, so a double-byte character is never mistaken for a separator.
    QString result = path;
    if ((mode == 0 || mode == 2) && !result.startsWith(PathSeparator()))
        result.prepend(PathSeparator());
    if ((mode == 1 || mode == 2) && !result.endsWith(PathSeparator()))
        result.append(PathSeparator());
    return result;
}

QString ParentFolder(const QString& folder)
{
    // Turned into forward slashes first, since QDir::cleanPath and the "/.." appended below work
    // on them.
    const QString absolute = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath());
    const QString parent = QDir(absolute).isRoot() ? absolute : QDir::cleanPath(absolute + QStringLiteral("/.."));
    return FixSlashes(QDir::toNativeSeparators(parent), 1);
}

} // namespace rivola
