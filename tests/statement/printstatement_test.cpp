// PrintStatement's flows through a scripted printer system: no printer, cancelled dialogs, page
// ranges, the preview's print command and its PDF button.
#include "statement/printstatement.h"
#include "statement/statementpdf.h"
#include "tests/statement/pdfreader.h"
#include "tests/support/scriptedasker.h"
#include "util/printpreviewdialog.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace rivola {
namespace {

// Answers for the printer system; the print dialog "prints to file" into a PDF when confirmed.
class ScriptedPrintUi : public StatementPrintUi {
public:
    bool hasPrinter = true;
    std::deque<bool> dialogAnswers; // confirmed?
    std::deque<std::function<int(PrintPreviewDialog&)>> previewRuns;
    QString outputPath;
    int fromPage = 0; // 0: all pages
    int toPage = 0;
    QString pdfName; // answer of the save dialog
    QString suggestedName;
    int dialogs = 0;
    int previews = 0;
    QPageSize::PageSizeId dialogPageSize = QPageSize::Custom;
    QPageLayout::Orientation dialogOrientation = QPageLayout::Landscape;
    int dialogMaxPage = 0;

    bool printerAvailable() override { return hasPrinter; }
    bool askPrintDialog(QPrinter& printer, QWidget*) override
    {
        ++dialogs;
        dialogPageSize = printer.pageLayout().pageSize().id();
        dialogOrientation = printer.pageLayout().orientation();
        dialogMaxPage = printer.toPage();
        const bool confirmed = dialogAnswers.empty() ? false : dialogAnswers.front();
        if (!dialogAnswers.empty())
            dialogAnswers.pop_front();
        if (!confirmed)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputPath);
        if (fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(fromPage, toPage);
        }
        return true;
    }
    int runPreview(PrintPreviewDialog& preview) override
    {
        ++previews;
        if (previewRuns.empty())
            return QDialog::Rejected;
        auto run = previewRuns.front();
        previewRuns.pop_front();
        return run(preview);
    }
    QString askPdfFileName(QWidget*, const QString& suggested) override
    {
        suggestedName = suggested;
        return pdfName;
    }
    QDate today() override { return QDate(2026, 12, 16); }
};

class PrintStatementFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = test::MakeSampleHistory(100, false); // three pages of 48 rows
        m_values.creditor = QStringLiteral("サンプル信販");
        m_values.debtor = QStringLiteral("山田太郎");
        m_values.table = m_sample->table.get();
        m_values.rowCount = 100;
        m_ui.outputPath = m_folder.filePath(QStringLiteral("printed.pdf"));
    }
    std::unique_ptr<test::SampleHistory> m_sample;
    StatementValues m_values;
    ScriptedPrintUi m_ui;
    test::ScriptedAsker m_asker;
    QTemporaryDir m_folder;
};

// Without history rows there is nothing to print, in either mode, and no blank page is made.
TEST_F(PrintStatementFlow, AHistoryWithoutRowsIsRefusedInBothModes)
{
    const auto empty = test::MakeSampleHistory(0, false);
    m_values.table = empty->table.get();
    m_values.rowCount = 0;
    for (const StatementMode mode : {StatementMode::Preview, StatementMode::Direct}) {
        m_ui.dialogAnswers = {true};
        PrintStatement(mode, m_values, nullptr, &m_ui);
    }
    ASSERT_EQ(m_asker.shown().size(), 2u);
    EXPECT_EQ(m_asker.shown()[0].text.toStdString(), "履歴がありません。");
    EXPECT_EQ(m_asker.shown()[1].text.toStdString(), "履歴がありません。");
    EXPECT_EQ(m_ui.dialogs, 0);
    EXPECT_EQ(m_ui.previews, 0);
    EXPECT_FALSE(QFile::exists(m_ui.outputPath));

    const QString pdf = m_folder.filePath(QStringLiteral("empty.pdf"));
    EXPECT_EQ(WriteStatementPdf(m_values, pdf).toStdString(), "履歴がありません。");
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintStatementFlow, DirectWithoutAPrinterSaysSoAndDoesNothingElse)
{
    m_ui.hasPrinter = false;
    m_ui.dialogAnswers = {true};
    PrintStatement(StatementMode::Direct, m_values, nullptr, &m_ui);
    ASSERT_EQ(m_asker.shown().size(), 1u);
    EXPECT_EQ(m_asker.shown()[0].text.toStdString(), "プリンタがありません");
    EXPECT_EQ(m_asker.shown()[0].kind, AskKind::Error);
    EXPECT_EQ(m_ui.dialogs, 0);
    EXPECT_FALSE(QFile::exists(m_ui.outputPath));
}

TEST_F(PrintStatementFlow, DirectPrintSetsA4PortraitOffersAllPagesAndPrintsThem)
{
    m_ui.dialogAnswers = {false};
    PrintStatement(StatementMode::Direct, m_values, nullptr, &m_ui);
    EXPECT_EQ(m_ui.dialogs, 1);
    EXPECT_EQ(m_ui.dialogPageSize, QPageSize::A4);
    EXPECT_EQ(m_ui.dialogOrientation, QPageLayout::Portrait);
    EXPECT_EQ(m_ui.dialogMaxPage, 3);
    EXPECT_FALSE(QFile::exists(m_ui.outputPath)) << "a cancelled dialog prints nothing";

    m_ui.dialogAnswers = {true};
    PrintStatement(StatementMode::Direct, m_values, nullptr, &m_ui);
    ASSERT_EQ(test::PdfPageCount(m_ui.outputPath), 3);
    EXPECT_TRUE(test::PdfText(m_ui.outputPath, 3, 3).contains(QStringLiteral("Page. 3")));
    EXPECT_TRUE(m_asker.shown().empty());
}

TEST_F(PrintStatementFlow, ARangeOfPageTwoOfThreePrintsPageTwoAlone)
{
    m_ui.dialogAnswers = {true};
    m_ui.fromPage = 2;
    m_ui.toPage = 2;
    PrintStatement(StatementMode::Direct, m_values, nullptr, &m_ui);
    ASSERT_EQ(test::PdfPageCount(m_ui.outputPath), 1);
    const QString text = test::PdfText(m_ui.outputPath, 1, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Page. 2"))) << text.toStdString();
    // Rows 49 to 96: the first and the last of them, none of pages 1 and 3.
    EXPECT_TRUE(text.contains(QString::fromStdString(m_sample->table->cell(48, 0))));
    EXPECT_TRUE(text.contains(QString::fromStdString(m_sample->table->cell(95, 0))));
    EXPECT_FALSE(text.contains(QString::fromStdString(m_sample->table->cell(47, 0))));
    EXPECT_FALSE(text.contains(QString::fromStdString(m_sample->table->cell(96, 0))));
}

TEST_F(PrintStatementFlow, PreviewPrintCommandWithACancelledDialogReturnsToThePreview)
{
    const auto print = [](PrintPreviewDialog& preview) {
        EXPECT_EQ(preview.zoomText().toStdString(), "50％");
        EXPECT_EQ(preview.displayedSize(), QSize(472, 678));
        return int(QDialog::Accepted);
    };
    m_ui.previewRuns = {print, print, [](PrintPreviewDialog&) { return int(QDialog::Rejected); }};
    m_ui.dialogAnswers = {false, false};
    PrintStatement(StatementMode::Preview, m_values, nullptr, &m_ui);
    EXPECT_EQ(m_ui.previews, 3);
    EXPECT_EQ(m_ui.dialogs, 2);
    EXPECT_FALSE(QFile::exists(m_ui.outputPath));

    // Closing the preview prints nothing; printing from it prints every page.
    m_ui.previews = m_ui.dialogs = 0;
    m_ui.previewRuns = {[](PrintPreviewDialog&) { return int(QDialog::Rejected); }};
    PrintStatement(StatementMode::Preview, m_values, nullptr, &m_ui);
    EXPECT_EQ(m_ui.dialogs, 0);
    m_ui.previewRuns = {print};
    m_ui.dialogAnswers = {true};
    PrintStatement(StatementMode::Preview, m_values, nullptr, &m_ui);
    EXPECT_EQ(test::PdfPageCount(m_ui.outputPath), 3);
}

TEST_F(PrintStatementFlow, ThePreviewsPdfButtonSavesUnderTheDebtorsNameAndDate)
{
    const QString saved = m_folder.filePath(QStringLiteral("保存先"));
    m_ui.pdfName = saved; // ".pdf" is added
    m_ui.previewRuns = {[](PrintPreviewDialog& preview) {
        auto* button = preview.findChild<QToolButton*>(QStringLiteral("PdfSaveBtn"));
        EXPECT_NE(button, nullptr);
        if (button) {
            EXPECT_FALSE(button->isHidden());
            EXPECT_EQ(button->text().toStdString(), "PDF保存(&F)...");
            button->click();
        }
        return int(QDialog::Rejected);
    }};
    PrintStatement(StatementMode::Preview, m_values, nullptr, &m_ui);
    EXPECT_EQ(m_ui.suggestedName.toStdString(), "山田太郎_20261216.pdf");
    EXPECT_EQ(test::PdfPageCount(saved + QStringLiteral(".pdf")), 3);
    EXPECT_TRUE(m_asker.shown().empty());
}

TEST_F(PrintStatementFlow, APdfThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    const QString target = m_folder.filePath(QStringLiteral("missing/statement.pdf"));
    m_ui.pdfName = target;
    SaveStatementPdf(m_values, nullptr, m_ui);
    ASSERT_EQ(m_asker.shown().size(), 1u);
    EXPECT_TRUE(m_asker.shown()[0].text.startsWith(QStringLiteral("PDFファイルを保存できませんでした。")));
    EXPECT_TRUE(m_asker.shown()[0].text.contains(target));
    EXPECT_FALSE(QFile::exists(target));
}

TEST(SuggestedPdfName, KeepsTheNameAndReplacesWhatAFileNameCannotHold)
{
    const QDate day(2026, 1, 5);
    EXPECT_EQ(SuggestedPdfName(QStringLiteral("山田太郎"), day).toStdString(), "山田太郎_20260105.pdf");
    EXPECT_EQ(SuggestedPdfName(QStringLiteral("山田/太郎\\2"), day).toStdString(), "山田_太郎_2_20260105.pdf");
    EXPECT_EQ(SuggestedPdfName(QStringLiteral(".."), day).toStdString(), "計算書.._20260105.pdf");
    EXPECT_EQ(SuggestedPdfName(QString(), day).toStdString(), "計算書_20260105.pdf");
}

} // namespace
} // namespace rivola
