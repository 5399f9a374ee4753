// The version information dialog, opened from the case list window's menu and on its own.
#include "db/location.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "platform/os/productinfo.h"
#include "shell/supportlinks.h"
#include "shell/versiondialog.h"
#include "tests/shell/caselistfixture.h"
#include "tests/statement/previewprobe.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace rivola {
namespace {

const QString kVersionItem = QStringLiteral("バージョン情報(&A)...");

QString labelText(const QDialog& dialog, const char* name)
{
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no %1)").arg(QString::fromLatin1(name));
}

QStringList pcLines(const QDialog& dialog)
{
    const auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("ListView2"));
    QStringList result;
    for (int row = 0; row < list->rowCount(); ++row)
        result << list->item(row, 0)->text() + QLatin1Char('|') + list->item(row, 1)->text() + QLatin1Char('|')
                + list->item(row, 2)->text();
    return result;
}

// Whether this process still holds a file of the table open.
bool tableFileOpen(const QString& table)
{
    for (const QFileInfo& link : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        if (link.symLinkTarget().contains(table + QStringLiteral(".dat")))
            return true;
    }
    return false;
}

class VersionDialogTest : public test::CaseListFixture {
protected:
    void addPc(int code, const char* name, bool client, const char* version)
    {
        Database db(database());
        Table pcs(db, TableName::CSConM());
        pcs.open();
        pcs.append();
        pcs.setInteger(QStringLiteral("VER"), 0);
        pcs.setInteger(QStringLiteral("CODE"), code);
        pcs.setString(QStringLiteral("PCNAME"), QString::fromUtf8(name));
        pcs.setBoolean(QStringLiteral("CS_KUBUN"), client);
        pcs.setString(QStringLiteral("VERSION"), QString::fromUtf8(version));
        pcs.post();
    }

    VersionDialogContext context(const QDate& today)
    {
        VersionDialogContext c;
        c.programFile = test::ProgramPath(QStringLiteral("Rivola1"));
        c.programFolder = programFolder();
        c.databaseFolder = database();
        c.today = today;
        c.openUrl = [this](const QUrl& url) {
            opened << url;
            return browserStarts;
        };
        c.reportError = [this](const std::exception& error) { reported << QString::fromUtf8(error.what()); };
        return c;
    }

    QList<QUrl> opened;
    bool browserStarts = true;
};

TEST_F(VersionDialogTest, ThreeRegisteredPcsAreListedInKeyOrderWithRoleAndVersion)
{
    // Added out of key order; a row of another program generation (VER 1) is not listed.
    addPc(30, "CLIENT-B", true, "1.0.0.9");
    addPc(10, "SERVER", false, "1.0.1.2");
    addPc(20, "CLIENT-A", true, "1.0.1.2");
    {
        Database db(database());
        Table pcs(db, TableName::CSConM());
        pcs.open();
        pcs.append();
        pcs.setInteger(QStringLiteral("VER"), 1);
        pcs.setInteger(QStringLiteral("CODE"), 5);
        pcs.setString(QStringLiteral("PCNAME"), QStringLiteral("OLD-GENERATION"));
        pcs.post();
    }
    QStringList shown;
    QString title;
    onModal<VersionDialog>([&](VersionDialog& dialog) {
        title = dialog.windowTitle();
        shown = pcLines(dialog);
        dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    });
    runMenuItem(kVersionItem);
    EXPECT_EQ(title, QStringLiteral("バージョン情報"));
    EXPECT_EQ(shown,
        (QStringList {QStringLiteral("SERVER|S|1.0.1.2"), QStringLiteral("CLIENT-A|C|1.0.1.2"),
            QStringLiteral("CLIENT-B|C|1.0.0.9")}));
    EXPECT_EQ(reported, QStringList());
}

TEST_F(VersionDialogTest, TheLegendKeepsEachOfItsPiecesOnOneLineInsideItsBox)
{
    QStringList lines;
    onModal<VersionDialog>([&](VersionDialog& dialog) {
        auto* legend = dialog.findChild<QLabel*>(QStringLiteral("StaticText1"));
        ASSERT_NE(legend, nullptr);
        lines = legend->text().split(QLatin1Char('\n'));
        EXPECT_FALSE(legend->wordWrap());
        const QRect inside = legend->contentsRect();
        for (const QString& line : lines)
            EXPECT_LE(legend->fontMetrics().horizontalAdvance(line), inside.width()) << line.toStdString();
        EXPECT_LE(legend->fontMetrics().lineSpacing() * lines.size(), inside.height());
        // The dialog still fits a 1024 x 768 screen with its title bar.
        EXPECT_LE(dialog.frameGeometry().width(), 1024);
        EXPECT_LE(dialog.height() + 40, 768);
    });
    runMenuItem(kVersionItem);
    EXPECT_EQ(lines,
        (QStringList {QStringLiteral("C/S区分"), QStringLiteral("Ｓ=単独or Server"), QStringLiteral("Ｃ=Client")}));
}

TEST_F(VersionDialogTest, AnEmptyRegistryOpensNormally)
{
    bool opened = false;
    QStringList shown {QStringLiteral("not read")};
    onModal<VersionDialog>([&](VersionDialog& dialog) {
        opened = true;
        shown = pcLines(dialog);
    });
    runMenuItem(kVersionItem);
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(reported, QStringList());
}

TEST_F(VersionDialogTest, AMissingOrDamagedRegistryIsReportedAndTheDialogStillOpens)
{
    struct Case {
        const char* what;
        QByteArray content; // empty: the table's file is missing
        int code;
    } const cases[] = {
        {"missing", {}, EngineCode::FileNotFound},
        {"damaged", QByteArray(4096, 'x'), EngineCode::DamagedTable},
    };
    for (const Case& c : cases) {
        const QString file = database() + QStringLiteral("CSConM.dat");
        QFile::remove(file);
        if (!c.content.isEmpty())
            test::WriteFile(file, c.content);
        std::vector<int> codes;
        VersionDialogContext ctx = context(QDate(2024, 1, 1));
        ctx.reportError = [&](const std::exception& error) {
            const auto* engine = dynamic_cast<const EngineError*>(&error);
            codes.push_back(engine ? engine->code : -1);
        };
        VersionDialog dialog(ctx);
        EXPECT_EQ(codes, std::vector<int> {c.code}) << c.what;
        EXPECT_EQ(pcLines(dialog), QStringList()) << c.what;
        EXPECT_FALSE(tableFileOpen(QStringLiteral("CSConM"))) << c.what;
    }
}

TEST_F(VersionDialogTest, TheVersionLineIsTheFileVersionInFullWidth)
{
    // The built program carries the project's version; the test program carries none.
    VersionDialog stamped(context(QDate(2024, 1, 1)));
    EXPECT_EQ(labelText(stamped, "LabelVer"), QStringLiteral("Ｖｅｒ　１．０．０．０"));
    VersionDialogContext unstamped = context(QDate(2024, 1, 1));
    unstamped.programFile = QCoreApplication::applicationFilePath();
    VersionDialog plain(unstamped);
    EXPECT_EQ(labelText(plain, "LabelVer"), QStringLiteral("Ｖｅｒ　１．０"));
    EXPECT_EQ(VersionLine(QStringLiteral("1.0.1.2")), QStringLiteral("Ｖｅｒ　１．０．１．２"));
}

TEST_F(VersionDialogTest, TheContactBlockChangesAfterTheTwentyFifthOfSeptember2010)
{
    ProductInfo product = Product();
    const ProductInfo saved = product;
    product.formerAddress1 = QStringLiteral("旧住所1");
    product.formerAddress2 = QStringLiteral("旧住所2");
    product.formerTelephone = QStringLiteral("TEL-OLD");
    product.formerSupportFax = QStringLiteral("FAX-OLD");
    product.address1 = QStringLiteral("新住所1");
    product.address2 = QStringLiteral("新住所2");
    product.telephone = QStringLiteral("TEL-NEW");
    product.supportFax = QStringLiteral("FAX-NEW");
    product.webServer = QStringLiteral("http://www.rivola.example.com");
    SetProductInfo(product);
    struct Case {
        QDate today;
        QStringList expected;
    } const cases[] = {
        {QDate(2010, 9, 25),
            {QStringLiteral("旧住所1"), QStringLiteral("旧住所2"), QStringLiteral("Tel  TEL-OLD"),
                QStringLiteral("Fax  FAX-OLD")}},
        {QDate(2010, 9, 26),
            {QStringLiteral("新住所1"), QStringLiteral("新住所2"), QStringLiteral("Tel  TEL-NEW"),
                QStringLiteral("Fax  FAX-NEW")}},
    };
    for (const Case& c : cases) {
        VersionDialog dialog(context(c.today));
        EXPECT_EQ((QStringList {labelText(dialog, "Label7"), labelText(dialog, "Label14"), labelText(dialog, "Label8"),
                      labelText(dialog, "Label9")}),
            c.expected)
            << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(labelText(dialog, "Label5"), QStringLiteral("　http://www.rivola.example.com"));
        EXPECT_EQ(labelText(dialog, "Label6"), QStringLiteral("Kestrum"));
        for (const char* name : {"Label2", "Label5", "Label6", "Label7", "Label14", "Label8", "Label9"})
            EXPECT_FALSE(dialog.findChild<QLabel*>(QString::fromLatin1(name))->isHidden()) << name;
    }

    // A program that knows nothing of the maker shows no contact block at all, and a part of it
    // only what is known.
    SetProductInfo(ProductInfo());
    {
        VersionDialog dialog(context(QDate(2024, 1, 1)));
        for (const char* name : {"Label2", "Label5", "Label6", "Label7", "Label14", "Label8", "Label9"})
            EXPECT_TRUE(dialog.findChild<QLabel*>(QString::fromLatin1(name))->isHidden()) << name;
    }
    ProductInfo telephoneOnly;
    telephoneOnly.telephone = QStringLiteral("TEL-NEW");
    SetProductInfo(telephoneOnly);
    {
        VersionDialog dialog(context(QDate(2024, 1, 1)));
        for (const char* name : {"Label6", "Label8"})
            EXPECT_FALSE(dialog.findChild<QLabel*>(QString::fromLatin1(name))->isHidden()) << name;
        for (const char* name : {"Label5", "Label7", "Label14", "Label9"})
            EXPECT_TRUE(dialog.findChild<QLabel*>(QString::fromLatin1(name))->isHidden()) << name;
    }
    SetProductInfo(saved);
}

TEST_F(VersionDialogTest, TheLinkOpensTheHomePageAndAFailureIsShown)
{
    const ProductInfo saved = Product();
    ProductInfo product = saved;
    product.webServer = QStringLiteral("https://maker.example.org");
    SetProductInfo(product);
    test::ScriptedAsker asker;
    VersionDialog dialog(context(QDate(2024, 1, 1)));
    dialog.show();
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("Label5"));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl> {HomePageUrl()});
    EXPECT_TRUE(asker.shown().empty());

    browserStarts = false;
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("ﾌﾞﾗｳｻﾞｿﾌﾄ起動に失敗しました。\r\n\r\nError = 2"));
    SetProductInfo(saved);
}

TEST_F(VersionDialogTest, HelpOpensItsShippedPageAndEnterMovesTheFocusWithoutPressing)
{
    VersionDialog dialog(context(QDate(2024, 1, 1)));
    dialog.show();
    auto* help = dialog.findChild<QPushButton*>(QStringLiteral("SBHint"));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    help->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], HelpTopicUrl(programFolder(), 83));
    // The page ships beside the built program.
    EXPECT_TRUE(QFileInfo::exists(HelpTopicUrl(test::ProgramDir(), 83).toLocalFile()));

    help->setFocus();
    QTest::keyClick(help, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), close);
    EXPECT_EQ(opened.size(), 1); // Enter pressed no button
    QTest::keyClick(close, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.focusWidget(), close);
}

TEST_F(VersionDialogTest, CtrlPAloneStartsTheScreenPrint)
{
    VersionDialog dialog(context(QDate(2024, 1, 1)));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    close->setFocus();
    test::ExpectOnlyCtrlPOpensPreview(close);
    EXPECT_TRUE(dialog.isVisible()) << "the key presses no button";
}

} // namespace
} // namespace rivola
