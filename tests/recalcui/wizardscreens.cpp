// Draws each page of the wizard, opened on an invented case with a 60-row history, into PNG
// files: wizardscreens OUTPUT_FOLDER. Used for the pictures in docs/.
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "input/numberedit.h"
#include "platform/os/settings.h"
#include "recalc/daynumber.h"
#include "recalcui/casewizard.h"
#include "recalcui/historygrid.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an output folder, the usage is printed and the exit code is 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: wizardscreens OUTPUT_FOLDER\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    rivola::SetAppKey(rivola::AppKeyFor(QStringLiteral("1.0.0.0")));
    rivola::EnsureTables(folder);

    rivola::CaseAttributes attributes;
    attributes.SEQ = 1;
    attributes.GYOSYA_NAME = "サンプル信販株式会社";
    attributes.NAME = "山田太郎";
    attributes.BIKO = "平成17年4月からの取引";
    attributes.RIRITSU = 29.2;
    attributes.KABARAI_RIRITSU = 5;
    attributes.START_DAY = rivola::DayNumberFromYmd(2005, 4, 10); // the first row's day: every page is shown
    std::vector<rivola::T_RIREKI_REC> history;
    // Sixty monthly rows from 10 April 2005 to 10 March 2010: for i = 59, month is 63, so the year
    // is 2005 + 62 / 12 = 2010 and the month is 62 % 12 + 1 = 3. A 500,000 borrowing opens the
    // history and a second one of 200,000 comes at i = 20, in December 2006.
    for (int i = 0; i < 60; ++i) {
        rivola::T_RIREKI_REC row;
        const int month = 4 + i;
        row.DATE = rivola::DayNumberFromYmd(2005 + (month - 1) / 12, (month - 1) % 12 + 1, 10);
        row.KARIIRE = i == 0 ? 500000 : (i == 20 ? 200000 : 0);
        row.HENSAI = i == 0 ? 0 : 15000;
        row.RIRITSU = 292000;
        row.SEQNO = i;
        history.push_back(row);
    }
    rivola::SaveCase(folder, attributes, history);

    rivola::CaseWizard wizard(1, rivola::WizardMode::Change, folder,
        [](const std::exception& error) { std::fprintf(stderr, "%s\n", error.what()); });
    if (!wizard.Open())
        return 1;
    wizard.show();
    if (!QTest::qWaitForWindowExposed(&wizard))
        return 1;
    auto* next = wizard.findChild<QPushButton*>(QStringLiteral("NextBtn"));
    // Nine pages are captured, each grabbed before Next is clicked; the 100 ms wait lets the page
    // paint first.
    for (int page = 0; page < 9; ++page) {
        QTest::qWait(100);
        const QString name = wizard.currentPage()->objectName();
        // Each file is named after the page's object name in lower case, so a page named
        // "TabSheet4" is saved as wizard-tabsheet4.png.
        wizard.grab().save(output + QStringLiteral("/wizard-") + name.toLower() + QStringLiteral(".png"));
        next->click();
    }
    return 0;
}
