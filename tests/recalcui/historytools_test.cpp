// The tools of the history page, opened by their buttons in the real wizard, offscreen: where they
// open, the bulk rate change, and the questions on closing them.
#include "tests/recalcui/historytoolstest.h"

#include "recalcui/rangedeletedialog.h"
#include "recalcui/ratechangedialog.h"
#include "recalcui/repaymentscheduledialog.h"

#include <QFontMetrics>
#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::historytools;

// Each of the three tool buttons on the history page is checked for the dialog caption, the save
// button's text and disabled state, the close button's text and tooltip, and where the dialog
// opens against the wizard.
TEST_F(HistoryToolsTest, EachToolOpensAtTheWizardsLowerRightWithItsButtonDisabled)
{
    // One wizard serves every case: each dialog is closed untouched, so the five rows stay as they
    // were.
    auto wizard = openHistoryPage(FiveRows());
    // Each case pairs a button's object name with the window title and save-button caption it
    // should open with; the save caption carries its '&' mnemonic.
    struct Case {
        const char* button;
        const char* caption;
        const char* save;
    } const cases[] = {
        {"RateChangeBtn", "利率の一括変換", "変更(&S)"},
        {"GenerateBtn", "推定返済データ一括生成", "作成(&S)"},
        {"RangeDeleteBtn", "範囲選択データ一括削除", "削除(&D)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The dialog is modal, so runTool finds it from a timer while the button's click is still
        // running and returns once the dialog closes.
        runTool<HistoryToolDialog>(*wizard, c.button, [&](HistoryToolDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(dialog.saveButton()->text(), QString::fromUtf8(c.save));
            EXPECT_FALSE(dialog.saveButton()->isEnabled());
            EXPECT_EQ(child<QToolButton>(&dialog, "SpeedButton1")->text(), QStringLiteral("閉じる(&C)"));
            EXPECT_EQ(child<QToolButton>(&dialog, "SpeedButton1")->toolTip(), QStringLiteral("画面を閉じる"));
            const QRect frame = dialog.frameGeometry();
            const QRect wizardFrame = wizard->frameGeometry();
            EXPECT_EQ(frame.right(), wizardFrame.right());
            // The dialog's right edge lines up with the wizard's right edge, and its bottom sits
            // exactly 30 pixels above the wizard's bottom.
            EXPECT_EQ(frame.bottom(), wizardFrame.bottom() - 30);
            // Closing with nothing typed asks nothing.
            click(&dialog, "SpeedButton1");
            EXPECT_FALSE(dialog.isVisible());
        });
    }
    // None of the three closings may show a message, and the rows must match the five stored ones
    // afterwards.
    EXPECT_TRUE(m_asker->shown().empty());
    EXPECT_EQ(rows(*wizard), FiveRows());
}

TEST_F(HistoryToolsTest, EachToolShowsItsDisabledButtonAndIsWideEnoughForItsCaption)
{
    auto wizard = openHistoryPage(FiveRows());
    // Window titles are drawn bold by the window manager, so the width is measured with a bold
    // copy of the application font.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    for (const char* button : {"RateChangeBtn", "GenerateBtn", "RangeDeleteBtn"}) {
        SCOPED_TRACE(button);
        runTool<HistoryToolDialog>(*wizard, button, [&](HistoryToolDialog& dialog) {
            // The caption in a bold title font, and room for the window icon and the close box.
            EXPECT_GE(dialog.width(), QFontMetrics(titleFont).horizontalAdvance(dialog.windowTitle()) + 100);

            // The disabled action button as drawn on the grey tool bar.
            ASSERT_FALSE(dialog.saveButton()->isEnabled());
            // The tool bar is captured as an image, so the colours can be read as they were drawn.
            const QImage bar = child<QWidget>(&dialog, "ToolBar1")->grab().toImage();
            const QRect face = dialog.saveButton()->geometry();
            // The bar's own grey is sampled 6 pixels in from the right edge at half height, a spot
            // assumed to be empty of buttons.
            const int barGrey = qGray(bar.pixel(bar.width() - 6, bar.height() / 2));
            int darkest = 255;
            // The scan stays 2 pixels inside the button's geometry so the button's edge line is
            // not counted as caption ink.
            for (int y = face.top() + 2; y <= face.bottom() - 2; ++y)
                for (int x = face.left() + 2; x <= face.right() - 2; ++x)
                    darkest = std::min(darkest, qGray(bar.pixel(x, y)));
            // Its caption can be read on the bar, in a grey that an enabled (black) caption is not.
            EXPECT_LE(darkest, barGrey - 60) << "bar " << barGrey;
            // A black enabled caption would give a darkest grey near 0, so a floor of 80 tells the
            // disabled caption from it; with a bar grey of 200, the darkest pixel must fall
            // between 80 and 140.
            EXPECT_GE(darkest, 80);
            // Its edge is drawn.
            EXPECT_LE(qGray(bar.pixel(face.center().x(), face.top())), barGrey - 30) << "bar " << barGrey;
        });
    }
}

// ---- Bulk rate change -------------------------------------------------------------------------

TEST_F(HistoryToolsTest, RateChangeSetsTheRateFromTheLineOnAndKeepsEverythingElse)
{
    // Each case types a rate and a line number and records the first row expected to change; rows
    // from that line through row 5 take the new rate.
    struct Case {
        const char* rate;
        const char* line;
        int firstChanged; // 0 = none
    } const cases[] = {
        {"15", "3", 3}, {"20.5", "1", 1}, // every row
        {"15", "6", 0}, // beyond the last row: nothing, and the dialog still closes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh wizard per case, since each applied change alters the stored rows.
        auto wizard = openHistoryPage(FiveRows());
        const int result = runTool<RateChangeDialog>(*wizard, "RateChangeBtn", [&](RateChangeDialog& dialog) {
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), c.rate);
            EXPECT_TRUE(dialog.saveButton()->isEnabled());
            typeInto(child<NumberEdit>(&dialog, "NumEdit3"), c.line);
            click(&dialog, "SBSave");
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(result, QDialog::Accepted);
        // Rates are held as integers: the text "15" becomes 150000 and shows as "15.000%", and the
        // rows' original 180000 shows as "18.000%".
        const std::int64_t rate = std::string(c.rate) == "15" ? 150000 : 205000;
        const QString rateText = rate == 150000 ? QStringLiteral("15.000%") : QStringLiteral("20.500%");
        std::vector<T_RIREKI_REC> expected = FiveRows();
        for (int n = 1; n <= 5; ++n) {
            const bool changed = c.firstChanged != 0 && n >= c.firstChanged;
            if (changed)
                expected[static_cast<std::size_t>(n - 1)].RIRITSU = rate;
            // Index 3 is the fourth column, the rate text of grid line n.
            EXPECT_EQ(line(*wizard, n)[3], changed ? rateText : QStringLiteral("18.000%")) << n;
        }
        EXPECT_EQ(rows(*wizard), expected);
        EXPECT_EQ(line(*wizard, 6), Texts({"", "", "", ""}));
        // The totals stay at the one 500,000 borrowing and the four 20,000 repayments: only the
        // rate moves.
        EXPECT_EQ(total(*wizard, "KariireTotal"), QStringLiteral("500,000"));
        EXPECT_EQ(total(*wizard, "HensaiTotal"), QStringLiteral("80,000"));
        EXPECT_TRUE(m_asker->shown().empty());
    }
}

// Each incomplete pair must bring exactly one warning, keep the dialog open, disable the save
// button again, and put the focus on the field to fill.
TEST_F(HistoryToolsTest, RateChangeRefusesAMissingRateOrLineAndDisablesItsButton)
{
    // One wizard serves all cases, because a refused change leaves the rows untouched.
    auto wizard = openHistoryPage(FiveRows());
    struct Case {
        const char* rate; // "" = not typed
        const char* line;
        const char* message;
        const char* focus;
    } const cases[] = {
        {"", "3", "【変更後の利率】を入力して下さい。", "NumEdit1"},
        {"", "", "【変更後の利率】を入力して下さい。", "NumEdit1"}, // the rate is checked first
        {"18", "", "【何行目】を入力して下さい。", "NumEdit3"},
        {"0", "0", "【変更後の利率】を入力して下さい。", "NumEdit1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + "/" + c.line);
        runTool<RateChangeDialog>(*wizard, "RateChangeBtn", [&](RateChangeDialog& dialog) {
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), c.rate);
            typeInto(child<NumberEdit>(&dialog, "NumEdit3"), c.line);
            // A field left empty is changed and changed back, so the button is enabled.
            child<NumberEdit>(&dialog, "NumEdit3")->setValue(child<NumberEdit>(&dialog, "NumEdit3")->Value() + 1);
            // Raising NumEdit3 by one and lowering it again counts as an edit without changing the
            // typed value, so the save button is enabled even when both fields are empty.
            child<NumberEdit>(&dialog, "NumEdit3")->setValue(child<NumberEdit>(&dialog, "NumEdit3")->Value() - 1);
            ASSERT_TRUE(dialog.saveButton()->isEnabled());
            // The answer is queued before the click because the warning is asked during the click.
            m_asker->answer(AskAnswer::Ok);
            click(&dialog, "SBSave");
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.saveButton()->isEnabled());
            // The focus must land on the field named in the message: NumEdit1 when the rate is
            // missing, NumEdit3 when only the line is.
            EXPECT_EQ(dialog.focusWidget()->objectName(), QString::fromLatin1(c.focus));
            // Closing now asks nothing: the button is disabled.
            click(&dialog, "SpeedButton1");
            EXPECT_FALSE(dialog.isVisible());
        });
        // The dialog was closed with the save button disabled, so the warning is the only message
        // recorded in this case.
        ASSERT_EQ(m_asker->shown().size(), 1u);
        EXPECT_EQ(m_asker->shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(m_asker->shown()[0].kind, AskKind::Warning);
        EXPECT_EQ(m_asker->shown()[0].buttons, AskButtons::Ok);
        // Replacing the asker empties its record, so the next case again expects exactly one
        // message.
        newAsker();
        EXPECT_EQ(rows(*wizard), FiveRows());
    }
}

// ---- Closing questions ------------------------------------------------------------------------

TEST_F(HistoryToolsTest, ClosingWithTypedValuesAsksWhetherToApplyThemFirst)
{
    const QString rateQuestion = QStringLiteral(
        "データは入力されていますが\r\n変更が反映されていません。\r\n変更が反映してから「終了」しますか？");
    const QString deleteQuestion = QStringLiteral(
        "データは入力されていますが\r\n削除が反映されていません。\r\n削除が反映してから「終了」しますか？");
    std::vector<T_RIREKI_REC> rateChanged = FiveRows();
    for (std::size_t i = 1; i < 5; ++i)
        rateChanged[i].RIRITSU = 150000;
    const std::vector<T_RIREKI_REC> fiveRows = FiveRows();
    const std::vector<T_RIREKI_REC> rangeDeleted(fiveRows.begin(), fiveRows.begin() + 1);

    struct Case {
        const char* button;
        AskAnswer answer;
        // Cancel keeps the dialog open after the question; runTool then closes it with done(-2),
        // which is why those cases expect -2.
        bool staysOpen;
        // Yes applies the typed values and the dialog ends Accepted; No closes without applying
        // and it ends Rejected.
        int result;
        std::vector<T_RIREKI_REC> after;
    } const cases[] = {
        {"RateChangeBtn", AskAnswer::Yes, false, QDialog::Accepted, rateChanged},
        {"RateChangeBtn", AskAnswer::No, false, QDialog::Rejected, FiveRows()},
        {"RateChangeBtn", AskAnswer::Cancel, true, -2, FiveRows()},
        {"RangeDeleteBtn", AskAnswer::Yes, false, QDialog::Accepted, rangeDeleted},
        {"RangeDeleteBtn", AskAnswer::No, false, QDialog::Rejected, FiveRows()},
        {"RangeDeleteBtn", AskAnswer::Cancel, true, -2, FiveRows()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(static_cast<int>(c.answer)));
        auto wizard = openHistoryPage(FiveRows());
        const bool rate = std::string(c.button) == "RateChangeBtn";
        // HistoryToolDialog is the common type, so one lambda drives both the rate-change and the
        // range-delete dialog.
        const int result = runTool<HistoryToolDialog>(*wizard, c.button, [&](HistoryToolDialog& dialog) {
            // Rate 15 % from line 2; or lines 2 to 5.
            typeInto(child<NumberEdit>(&dialog, rate ? "NumEdit1" : "NumEdit3"), rate ? "15" : "2");
            typeInto(child<NumberEdit>(&dialog, rate ? "NumEdit3" : "NumEdit1"), rate ? "2" : "5");
            m_asker->answer(c.answer);
            click(&dialog, "SpeedButton1");
            EXPECT_EQ(dialog.isVisible(), c.staysOpen);
        });
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(m_asker->shown().size(), 1u);
        EXPECT_EQ(m_asker->shown()[0].text, rate ? rateQuestion : deleteQuestion);
        EXPECT_EQ(m_asker->shown()[0].kind, AskKind::Information);
        EXPECT_EQ(m_asker->shown()[0].buttons, AskButtons::YesNoCancel);
        // Only the Yes answer alters the rows; No and Cancel leave all five as stored.
        EXPECT_EQ(rows(*wizard), c.after);
        newAsker();
    }

    // Only one field typed: nothing to apply, no question.
    auto wizard = openHistoryPage(FiveRows());
    // The wizard is shared by both tools here, since nothing is applied.
    for (const char* button : {"RateChangeBtn", "RangeDeleteBtn"}) {
        runTool<HistoryToolDialog>(*wizard, button, [&](HistoryToolDialog& dialog) {
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), "9");
            click(&dialog, "SpeedButton1");
            EXPECT_FALSE(dialog.isVisible());
        });
    }
    // With one field typed, neither tool asks a question before closing.
    EXPECT_TRUE(m_asker->shown().empty());
}

} // namespace
} // namespace rivola
