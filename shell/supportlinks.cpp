#include "shell/supportlinks.h"

#include "platform/os/productinfo.h"

#include <QDir>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QUrlQuery>

namespace rivola {

QString WindowsNtName(int major, int minor)
{
    struct Release {
        int major, minor;
        const char* name;
    } static const releases[] = {
        {4, 0, "Windows NT"},
        {5, 0, "Windows 2000"},
        {5, 1, "Windows XP"},
        {5, 2, "Windows 2003"},
        {6, 0, "Windows Vista"},
        {6, 1, "Windows 7"},
    };
    for (const Release& release : releases) {
        if (release.major == major && release.minor == minor)
            return QString::fromLatin1(release.name);
    }
    return QStringLiteral("不明");
}

QString OsName()
{
#ifdef Q_OS_WIN
    const QOperatingSystemVersion version = QOperatingSystemVersion::current();
    const QString known = WindowsNtName(version.majorVersion(), version.minorVersion());
    // Releases after Windows 7 are named as the system names itself.
    if (known == QStringLiteral("不明") && (version.majorVersion() > 6 || version.minorVersion() >= 2))
        return QSysInfo::prettyProductName();
    return known;
#else
    return QSysInfo::prettyProductName();
#endif
}

QUrl SupportMailUrl(const QString& fileVersion, const QString& osName)
{
    const QString body = QStringLiteral("Program Version＝") + fileVersion + QStringLiteral("\r\n")
        + QStringLiteral("Windowsの種類＝") + osName + QStringLiteral("\r\n")
        + QStringLiteral("*******問い合わせの内容をご記入下さい*******");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("【引直計算】問い合わせ"));
    query.addQueryItem(QStringLiteral("body"), body);
    QUrl url(QStringLiteral("mailto:") + Product().supportMail);
    url.setQuery(query);
    return url;
}

QUrl ManualPageUrl()
{
    return QUrl(Product().webServer + QStringLiteral("/rivola/ZrivDoc.htm"));
}

QUrl HomePageUrl()
{
    return QUrl(Product().webServer + QStringLiteral("/rivola/ZrivLogin.htm"));
}

QUrl HelpContentsUrl(const QString& programFolder)
{
    return HelpPageUrl(programFolder, QStringLiteral("index.html"));
}

} // namespace rivola
