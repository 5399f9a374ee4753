#include "bench/support/programlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rivola::bench {

QString CopyProgramLayout(const QString& from, const QString& to)
{
    const QDir source(from);
    if (!source.exists())
        return QStringLiteral("no program folder %1").arg(from);
    if (!QDir().mkpath(to))
        return QStringLiteral("cannot make %1").arg(to);
    const QDir target(to);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (name == QStringLiteral("RivolaDB") || name == QStringLiteral("DBPath.ini"))
            continue;
        if (entry.isDir()) {
            const QString problem = CopyProgramLayout(entry.filePath(), target.filePath(name));
            if (!problem.isEmpty())
                return problem;
        } else if (!QFile::copy(entry.filePath(), target.filePath(name))) {
            return QStringLiteral("cannot copy %1").arg(entry.filePath());
        }
    }
    return {};
}

} // namespace rivola::bench
