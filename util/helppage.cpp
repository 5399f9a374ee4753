#include "util/helppage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>

namespace rivola {

QString HelpTopicPage(int topic)
{
    return QStringLiteral("topic%1.html").arg(topic);
}

QUrl HelpPageUrl(const QString& programFolder, const QString& page)
{
    return QUrl::fromLocalFile(QDir(programFolder).filePath(QStringLiteral("help/") + page));
}

QUrl HelpTopicUrl(const QString& programFolder, int topic)
{
    return HelpPageUrl(programFolder, HelpTopicPage(topic));
}

void ShowHelpPage(const QString& page)
{
    // The result is not examined: the system reports its own failures to open a browser.
    QDesktopServices::openUrl(HelpPageUrl(QCoreApplication::applicationDirPath(), page));
}

} // namespace rivola
