#include "tests/support/helpopener.h"

#include <QDesktopServices>

namespace rivola::test {

HelpOpener::HelpOpener()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

HelpOpener::~HelpOpener()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void HelpOpener::open(const QUrl& url)
{
    opened.push_back(url);
}

} // namespace rivola::test
