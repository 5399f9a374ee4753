#pragma once

#include <QString>
#include <QUrl>

// The help pages shipped in help/ beside the program, one per topic, opened in the browser.
namespace rivola {

// The page of a numbered help topic ("topic68.html").
QString HelpTopicPage(int topic);

// The address of a page in the help folder of the program folder.
QUrl HelpPageUrl(const QString& programFolder, const QString& page);

// The address of a numbered help topic's page in the help folder of the program folder.
QUrl HelpTopicUrl(const QString& programFolder, int topic);

// Opens a page of the running program's help.
void ShowHelpPage(const QString& page);

} // namespace rivola
