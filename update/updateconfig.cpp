#include "update/updateconfig.h"

#include "platform/os/sjis.h"
#include "update/manifest.h"
#include "update/versiontext.h"

#include <QRegularExpression>

namespace rivola {

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    // A drive ("C:"), an absolute path and any folder part all need one of these characters.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QChar(0))
            return false;
    }
    return true;
}

DownloadList ReadDownloadList(const QByteArray& configText, const QString& currentVersion, int csKind)
{
    DownloadList list;
    bool counting = false;
    const QStringList lines = FromSjis(configText).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString section = line.mid(1, line.size() - 2);
            counting = section != ManifestSectionName() && VersionGreater(section, currentVersion);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!counting || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (csKind == 0 && value != QStringLiteral("EXEDir"))
            continue;
        if (!IsPlainFileName(key)) {
            list.log << QStringLiteral("ファイル名として使えない項目「%1」を無視しました。").arg(key);
            continue;
        }
        std::erase_if(list.records, [&key](const DownloadRecord& record) { return record.fileName == key; });
        list.records.push_back(DownloadRecord {key, value});
    }
    return list;
}

} // namespace rivola
