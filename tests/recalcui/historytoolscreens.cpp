// Draws the three tools of the history page, each opened over the wizard on an invented case with
// typed sample values, into PNG files: historytoolscreens OUTPUT_FOLDER. Also the whole screen with
// each dialog over the wizard (screen-*.png), to see where it opens. Then the preview of a history
// pasted with Ctrl+V, with lines it cannot read. Used for the pictures in docs/.
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "input/numberedit.h"
#include "platform/os/settings.h"
#include "recalc/daynumber.h"
#include "recalcui/casewizard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The field gets the focus first so the keys go where a user's typing would, then each character
// is sent as a key click.
void typeInto(QDialog* dialog, const char* name, const char* text)
{
    auto* field = dialog->findChild<QWidget*>(QString::fromLatin1(name));
    field->setFocus();
    QTest::keyClicks(field, QString::fromLatin1(text));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an output folder the tool prints its usage and exits with 2, before any database is
    // made.
    if (argc < 2) {
        std::fprintf(stderr, "usage: historytoolscreens OUTPUT_FOLDER\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    // The case database lives in a temporary folder that is deleted when main returns; only the
    // PNG files in the output folder remain.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    rivola::SetAppKey(rivola::AppKeyFor(QStringLiteral("1.0.0.0")));
    rivola::EnsureTables(folder);

    rivola::CaseAttributes attributes;
    attributes.SEQ = 1;
    attributes.GYOSYA_NAME = "サンプル信販株式会社";
    attributes.NAME = "山田太郎";
    attributes.RIRITSU = 29.2;
    std::vector<rivola::T_RIREKI_REC> history;
    // Twenty-four monthly rows from 10 April 2005: month runs 4 to 27 and wraps into years, so i =
    // 9 gives month 13, which is January 2006. The first row is a 500,000 borrowing and the rest
    // are 15,000 repayments.
    for (int i = 0; i < 24; ++i) {
        rivola::T_RIREKI_REC row;
        const int month = 4 + i;
        row.DATE = rivola::DayNumberFromYmd(2005 + (month - 1) / 12, (month - 1) % 12 + 1, 10);
        row.KARIIRE = i == 0 ? 500000 : 0;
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
    // A fixed position keeps the wizard in the same place on every full-screen capture.
    wizard.move(40, 40);
    wizard.show();
    if (!QTest::qWaitForWindowExposed(&wizard))
        return 1;
    // Four Next clicks reach the history page, the count used when the case has no start day.
    for (int page = 0; page < 4; ++page)
        wizard.findChild<QPushButton*>(QStringLiteral("NextBtn"))->click();

    struct Tool {
        const char* button;
        const char* file;
        std::function<void(QDialog*)> fill;
    } const tools[] = {
        {"RateChangeBtn", "historytools-ratechange",
            [](QDialog* d) {
                typeInto(d, "NumEdit1", "18");
                typeInto(d, "NumEdit3", "12");
            }},
        {"GenerateBtn", "historytools-generate",
            [](QDialog* d) {
                d->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(0);
                typeInto(d, "NumEdit1", "15000");
            }},
        {"RangeDeleteBtn", "historytools-rangedelete",
            [](QDialog* d) {
                typeInto(d, "NumEdit3", "20");
                typeInto(d, "NumEdit1", "24");
            }},
    };
    for (const Tool& tool : tools) {
        // The timer is set before the button is clicked, because the click blocks in the dialog's
        // modal loop; the timer fires inside that loop and finds the dialog as the active modal
        // widget.
        QTimer::singleShot(300, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            tool.fill(dialog);
            // The short wait lets the typed values repaint before the grab.
            QTest::qWait(300);
            dialog->grab().save(output + QLatin1Char('/') + QLatin1String(tool.file) + QStringLiteral(".png"));
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                output + QStringLiteral("/screen-") + QLatin1String(tool.file) + QStringLiteral(".png"));
            // Closing the dialog ends its modal loop, so the click returns and the next tool can
            // be opened.
            dialog->done(QDialog::Rejected);
        });
        wizard.findChild<QPushButton*>(QString::fromLatin1(tool.button))->click();
    }

    // The clipboard text mixes several date and amount spellings with a header and a subtotal
    // line, so the preview shows both rows it reads and rows it rejects.
    QApplication::clipboard()->setText(QStringLiteral("取引日\t借入金額\t返済金額\t利率\n"
                                                      "平成19年4月10日\t¥300,000\t\t29.2%\n"
                                                      "H19.5.10\t\t12,000円\t\n"
                                                      "2007/6/10\t\t12,000\t\n"
                                                      "2007/6/31\t\t12,000\t\n"
                                                      "2007/7/10\t100,000\t▲12,000\t\n"
                                                      "２００７／８／１０\t\t１２，０００\t１８\n"
                                                      "2007/9/10\t\t12,000.5\t\n"
                                                      "07/10/10\t\t12,000\t\n"
                                                      "小計\t400,000\t60,000\t\n"));
    // As with the tools, the timer must be queued before the key press that opens the preview's
    // modal dialog.
    QTimer::singleShot(300, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QTest::qWait(300);
        dialog->grab().save(output + QStringLiteral("/historyimport-preview.png"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            output + QStringLiteral("/screen-historyimport-preview.png"));
        dialog->done(QDialog::Rejected);
    });
    QWidget* grid = wizard.findChild<QWidget*>(QStringLiteral("StringGrid2"));
    if (!grid)
        return 1;
    grid->setFocus();
    // Ctrl+V on the history grid opens the paste preview; the timer above captures it and then
    // closes it.
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    return 0;
}
