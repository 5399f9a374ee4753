// The help pages as they ship beside the built program: the index leads to every page, every page
// leads back, and no link points at a file or a place that is not there.
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace rivola {
namespace {

struct HelpPage {
    QStringList links; // href values in page order
    QSet<QString> places; // id values
};

// Every page of the help folder, by file name.
QMap<QString, HelpPage> shippedPages()
{
    const QDir folder(test::ProgramDir() + QStringLiteral("/help"));
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]*)\""));
    QMap<QString, HelpPage> pages;
    for (const QString& name : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        HelpPage& page = pages[name];
        for (const QRegularExpressionMatch& match : href.globalMatch(text))
            page.links << match.captured(1);
        for (const QRegularExpressionMatch& match : id.globalMatch(text))
            page.places << match.captured(1);
    }
    return pages;
}

bool external(const QString& link)
{
    return link.startsWith(QStringLiteral("http://")) || link.startsWith(QStringLiteral("https://"))
        || link.startsWith(QStringLiteral("mailto:"));
}

// The page a link in page leads to, without its place.
QString target(const QString& page, const QString& link)
{
    const QString file = link.section(QLatin1Char('#'), 0, 0);
    return file.isEmpty() ? page : file;
}

TEST(HelpPages, TheIndexLinksEveryPageAndEveryPageLinksBackToIt)
{
    const QMap<QString, HelpPage> pages = shippedPages();
    ASSERT_TRUE(pages.contains(QStringLiteral("index.html")));
    QSet<QString> fromIndex;
    for (const QString& link : pages[QStringLiteral("index.html")].links)
        fromIndex << target(QStringLiteral("index.html"), link);
    QStringList notInIndex;
    QStringList noWayBack;
    for (auto page = pages.begin(); page != pages.end(); ++page) {
        if (page.key() == QStringLiteral("index.html"))
            continue;
        if (!fromIndex.contains(page.key()))
            notInIndex << page.key();
        if (!page->links.contains(QStringLiteral("index.html")))
            noWayBack << page.key();
    }
    EXPECT_EQ(notInIndex.join(QLatin1Char(' ')).toStdString(), "") << "pages the index does not link";
    EXPECT_EQ(noWayBack.join(QLatin1Char(' ')).toStdString(), "") << "pages without a link to the index";
}

TEST(HelpPages, EveryLinkLeadsToAPageAndAPlaceThatExist)
{
    const QMap<QString, HelpPage> pages = shippedPages();
    ASSERT_FALSE(pages.isEmpty());
    QStringList broken;
    for (auto page = pages.begin(); page != pages.end(); ++page) {
        for (const QString& link : page->links) {
            if (external(link))
                continue;
            const QString file = target(page.key(), link);
            const QString place = link.section(QLatin1Char('#'), 1);
            if (!pages.contains(file))
                broken << page.key() + QStringLiteral(" → ") + link + QStringLiteral(" (no page)");
            else if (!place.isEmpty() && !pages[file].places.contains(place))
                broken << page.key() + QStringLiteral(" → ") + link + QStringLiteral(" (no place)");
        }
    }
    EXPECT_EQ(broken.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace rivola
