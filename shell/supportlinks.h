#pragma once

#include "util/helppage.h"

#include <QString>
#include <QUrl>

namespace rivola {

// The name of the Windows release of the NT family with the version numbers ("不明" for one this
// table does not know).
QString WindowsNtName(int major, int minor);

// The operating system's name for the support mail: the Windows release on Windows, the system's
// own product name elsewhere.
QString OsName();

// The mail to the maker's support address, with subject and body filled in.
QUrl SupportMailUrl(const QString& fileVersion, const QString& osName);

// The maker's pages, and the help contents shipped beside the program.
QUrl ManualPageUrl();
QUrl HomePageUrl();
QUrl HelpContentsUrl(const QString& programFolder);

} // namespace rivola
