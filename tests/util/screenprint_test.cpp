// The screen print: the picture's place and size on the page, the page text, the preview it is
// shown in and the printout, read back from PDF; and the key that starts it.
#include "tests/statement/pdfreader.h"
#include "tests/support/scriptedasker.h"
#include "util/printpreviewdialog.h"
#include "util/screenprint.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <optional>

namespace rivola {
namespace {

TEST(ScreenPrintPage, PictureRectangleByDialogSizePageAndResolution)
{
    // Expected values worked by hand: P and A are the outer size as units converted to device
    // pixels, W and H the page less 250 x 400 units; 3P x 3A when it fits, else fitted to W or H.
    struct Case {
        const char* what;
        QSize dialog;
        QSize page;
        int dpi;
        QRect expected;
    } const cases[] = {
        {"500 x 400 on the portrait preview page", {500, 400}, {708, 1017}, 90, {60, 90, 450, 360}},
        {"500 x 400 on A4 at 600 dpi: 5 x 4 inches", {500, 400}, {4961, 7016}, 600, {400, 600, 3000, 2400}},
        {"700 x 300 on the landscape preview page", {700, 300}, {1017, 708}, 90, {60, 90, 630, 270}},
        {"too high: fitted to H = 897, width 897 x 180 / 360", {600, 1200}, {708, 1017}, 90, {60, 90, 448, 897}},
        {"too wide: fitted to W = 942, height 942 x 90 / 360", {1200, 300}, {1017, 708}, 90, {60, 90, 942, 235}},
        // At 300 dpi P and A are the pixels themselves; W = 633 and H = 897.
        {"exactly 3P = W and 3A = H still at three units", {211, 299}, {883, 1297}, 300, {200, 300, 633, 897}},
        {"one pixel too wide is fitted: height 633 x 100 / 212", {212, 100}, {883, 1297}, 300, {200, 300, 633, 298}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScreenPrintPictureRect(c.dialog, c.page, c.dpi, c.dpi), c.expected);
    }
}

TEST(ScreenPrintPage, TitleDateLineAndOrientation)
{
    EXPECT_EQ(ScreenPrintTitle(QStringLiteral("バージョン情報")).toStdString(), "バージョン情報画面の印刷");
    EXPECT_EQ(ScreenPrintDateLine(QDate(2026, 12, 16)).toStdString(), "2026/12/16(水)");
    EXPECT_EQ(ScreenPrintDateLine(QDate(2027, 1, 3)).toStdString(), "2027/01/03(日)");
    EXPECT_FALSE(ScreenPrintLandscape(640));
    EXPECT_TRUE(ScreenPrintLandscape(641));
}

// The bounding box of the picture on a page image: rows and columns with a long run of dark
// pixels (text never darkens that many pixels of one row or column).
QRect pictureBox(const QImage& page, int minDark)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < grey.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < grey.width(); ++x)
            dark += grey.pixelColor(x, y).value() < 96 ? 1 : 0;
        if (dark >= minDark) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    for (int x = 0; x < grey.width(); ++x) {
        int dark = 0;
        for (int y = 0; y < grey.height(); ++y)
            dark += grey.pixelColor(x, y).value() < 96 ? 1 : 0;
        if (dark >= minDark) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    return top < 0 || left < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void expectNear(const QRect& actual, const QRect& expected, int tolerance)
{
    EXPECT_NEAR(actual.left(), expected.left(), tolerance) << "left";
    EXPECT_NEAR(actual.top(), expected.top(), tolerance) << "top";
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << "width";
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << "height";
}

// The printer system: the preview's answer, and a print dialog that prints to a PDF on A4
// without margins when confirmed, so the printable area is the sheet.
class ScriptedPrintUi : public PrintUi {
public:
    int previewAnswer = QDialog::Rejected;
    bool dialogAnswer = false;
    QString outputPath;
    int previews = 0;
    int dialogs = 0;
    QString zoomText;
    QSize displayedSize;
    QSize shownPicture;
    QPageLayout::Orientation dialogOrientation = QPageLayout::Portrait;

    int runPreview(PrintPreviewDialog& preview) override
    {
        ++previews;
        zoomText = preview.zoomText();
        displayedSize = preview.displayedSize();
        shownPicture = preview.shownPicture().size();
        return previewAnswer;
    }
    bool askPrintDialog(QPrinter& printer, QWidget*) override
    {
        ++dialogs;
        dialogOrientation = printer.pageLayout().orientation();
        if (!dialogAnswer)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputPath);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        return true;
    }
    QDate today() override { return QDate(2026, 12, 16); }
};

class ScreenPrintFlow : public ::testing::Test {
protected:
    void SetUp() override { m_ui.outputPath = m_folder.filePath(QStringLiteral("screen.pdf")); }

    // A black dialog of that outer size, shown.
    QDialog& dialogOfSize(QSize size)
    {
        m_dialog.emplace();
        m_dialog->setWindowTitle(QStringLiteral("バックアップと復元"));
        QPalette black = m_dialog->palette();
        black.setColor(QPalette::Window, Qt::black);
        m_dialog->setPalette(black);
        m_dialog->setAutoFillBackground(true);
        m_dialog->resize(size);
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&*m_dialog));
        // The outer size counts the frame the platform puts around the window.
        const QSize frame = m_dialog->frameGeometry().size() - m_dialog->geometry().size();
        m_dialog->resize(size - frame);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_dialog->frameGeometry().size(), size);
        return *m_dialog;
    }

    QTemporaryDir m_folder;
    ScriptedPrintUi m_ui;
    test::ScriptedAsker m_asker;
    std::optional<QDialog> m_dialog;
};

// pdftoppm at 150 dpi: one logical unit is half a pixel, A4 is 1240 x 1754 pixels (give or
// take the rounding of the last row or column).
constexpr int ReadBackDpi = 150;

bool isA4(const QImage& page, QPageLayout::Orientation orientation)
{
    const QSize size = orientation == QPageLayout::Portrait ? QSize(1240, 1754) : QSize(1754, 1240);
    return std::abs(page.width() - size.width()) <= 1 && std::abs(page.height() - size.height()) <= 1;
}

TEST_F(ScreenPrintFlow, A500By400DialogIsPrintedPortraitFiveByFourInchesBelowTheDateAndTitle)
{
    QDialog& dialog = dialogOfSize({500, 400});
    m_ui.previewAnswer = QDialog::Accepted;
    m_ui.dialogAnswer = true;
    ScreenPrint(&dialog, &m_ui);

    EXPECT_EQ(m_ui.zoomText.toStdString(), "66％");
    EXPECT_EQ(m_ui.displayedSize, QSize(472, 678));
    EXPECT_EQ(m_ui.shownPicture, QSize(472, 678));
    EXPECT_EQ(m_ui.dialogOrientation, QPageLayout::Portrait);
    ASSERT_EQ(test::PdfPageCount(m_ui.outputPath), 1);
    EXPECT_EQ(test::PdfInfo(m_ui.outputPath, QStringLiteral("Title")).toStdString(), "バックアップと復元画面の印刷");

    const QImage page = test::PdfPageImage(m_ui.outputPath, 1, ReadBackDpi);
    ASSERT_TRUE(isA4(page, QPageLayout::Portrait)) << page.width() << " x " << page.height();
    // 2/3 inch right, 1 inch down, 5 x 4 inches.
    expectNear(pictureBox(page, 200), QRect(100, 150, 750, 600), 2);

    const auto words = test::PdfWords(m_ui.outputPath, 1);
    const auto date = std::find_if(
        words.begin(), words.end(), [](const test::PdfWord& w) { return w.text == QStringLiteral("2026/12/16(水)"); });
    const auto title = std::find_if(words.begin(), words.end(),
        [](const test::PdfWord& w) { return w.text == QStringLiteral("バックアップと復元画面の印刷"); });
    ASSERT_NE(date, words.end());
    ASSERT_NE(title, words.end());
    EXPECT_NEAR(date->xMin, test::Points(200), 1.5);
    EXPECT_NEAR(title->xMin, test::Points(200), 1.5);
    EXPECT_NEAR(date->yMin, test::Points(100), 4.0);
    EXPECT_NEAR(title->yMin, test::Points(250), 4.0);
    EXPECT_LT(title->yMax, test::Points(300)) << "the title stays above the picture";
    EXPECT_TRUE(m_asker.shown().empty());
}

TEST_F(ScreenPrintFlow, ADialogWiderThan640IsPreviewedAndPrintedLandscape)
{
    QDialog& dialog = dialogOfSize({700, 300});
    m_ui.previewAnswer = QDialog::Accepted;
    m_ui.dialogAnswer = true;
    ScreenPrint(&dialog, &m_ui);

    EXPECT_EQ(m_ui.zoomText.toStdString(), "66％");
    EXPECT_EQ(m_ui.displayedSize, QSize(678, 472)) << "two thirds of a 1017 x 708 page";
    EXPECT_EQ(m_ui.dialogOrientation, QPageLayout::Landscape) << "offered landscape";
    const QImage page = test::PdfPageImage(m_ui.outputPath, 1, ReadBackDpi);
    ASSERT_TRUE(isA4(page, QPageLayout::Landscape)) << page.width() << " x " << page.height();
    expectNear(pictureBox(page, 200), QRect(100, 150, 1050, 450), 2);
}

TEST_F(ScreenPrintFlow, ATooLargeDialogIsFittedKeepingItsProportions)
{
    QDialog& dialog = dialogOfSize({600, 1200});
    m_ui.previewAnswer = QDialog::Accepted;
    m_ui.dialogAnswer = true;
    ScreenPrint(&dialog, &m_ui);

    const QImage page = test::PdfPageImage(m_ui.outputPath, 1, ReadBackDpi);
    ASSERT_TRUE(isA4(page, QPageLayout::Portrait)) << page.width() << " x " << page.height();
    // Fitted to the height: from 1 inch down to 1/3 inch above the sheet's bottom, half as wide.
    expectNear(pictureBox(page, 200), QRect(100, 150, 777, 1554), 2);
}

TEST_F(ScreenPrintFlow, TheFirstPreviewPageIsThePictureAtNinetyDotsPerInch)
{
    QDialog& dialog = dialogOfSize({500, 400});
    ScreenPrintContent content;
    content.picture = CaptureDialogWindow(&dialog);
    content.dialogOuter = {500, 400};
    content.title = ScreenPrintTitle(dialog.windowTitle());
    content.dateLine = ScreenPrintDateLine(QDate(2026, 12, 16));
    ASSERT_EQ(content.picture.size(), QSize(500, 400));
    const QImage page = RenderScreenPrintPage(content);
    ASSERT_EQ(page.size(), QSize(708, 1017));
    expectNear(pictureBox(page, 100), QRect(60, 90, 450, 360), 1);
}

TEST_F(ScreenPrintFlow, ClosingThePreviewOrCancellingThePrintDialogPrintsNothing)
{
    QDialog& dialog = dialogOfSize({500, 400});
    ScreenPrint(&dialog, &m_ui);
    EXPECT_EQ(m_ui.previews, 1);
    EXPECT_EQ(m_ui.dialogs, 0) << "a closed preview asks for no printer";

    m_ui.previews = 0;
    m_ui.previewAnswer = QDialog::Accepted;
    m_ui.dialogAnswer = false;
    ScreenPrint(&dialog, &m_ui);
    EXPECT_EQ(m_ui.dialogs, 1);
    EXPECT_EQ(m_ui.previews, 1) << "a cancelled print dialog does not return to the preview";
    EXPECT_FALSE(QFile::exists(m_ui.outputPath));
    EXPECT_TRUE(m_asker.shown().empty());
}

TEST_F(ScreenPrintFlow, APrinterThatCannotBeOpenedIsReportedAndTheCursorIsRestored)
{
    QDialog& dialog = dialogOfSize({500, 400});
    m_ui.previewAnswer = QDialog::Accepted;
    m_ui.dialogAnswer = true;
    m_ui.outputPath = m_folder.filePath(QStringLiteral("missing/screen.pdf"));
    ScreenPrint(&dialog, &m_ui);
    ASSERT_EQ(m_asker.shown().size(), 1u);
    EXPECT_EQ(m_asker.shown()[0].kind, AskKind::Error);
    EXPECT_EQ(m_asker.shown()[0].text.toStdString(), "印刷できませんでした。\n出力先を開けません。");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(QFile::exists(m_ui.outputPath));
}

TEST_F(ScreenPrintFlow, OnlyCtrlAloneWithPStartsIt)
{
    QDialog& dialog = dialogOfSize({300, 200});
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    layout->addWidget(edit);
    new ScreenPrintKey(&dialog, &m_ui);
    edit->setFocus();
    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        bool starts;
    } const cases[] = {
        {"Ctrl+P", Qt::ControlModifier, true},
        {"Ctrl+Shift+P", Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+P", Qt::ControlModifier | Qt::AltModifier, false},
        {"Alt+P", Qt::AltModifier, false},
        {"P", Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.previews = 0;
        edit->clear();
        QTest::keyClick(edit, Qt::Key_P, c.modifiers);
        EXPECT_EQ(m_ui.previews, c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_TRUE(edit->text().isEmpty()) << "the key is consumed";
        }
    }
}

} // namespace
} // namespace rivola
