#include "recalc/daynumber.h"
#include "statement/statementlayout.h"
#include "statement/statementpainter.h"
#include "statement/statementpdf.h"
#include "tests/statement/pdfreader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using test::JoinedText;
using test::PdfWord;
using test::Points;
using test::WordsIn;

QString cell(const ResultTable& table, int line, int column)
{
    return QString::fromStdString(table.cell(line, column));
}

StatementValues valuesFor(const test::SampleHistory& sample, const QString& remarks = QString())
{
    StatementValues values;
    values.creditor = QStringLiteral("サンプル信販株式会社");
    values.debtor = QStringLiteral("山田太郎");
    values.remarks = remarks;
    values.hasStart = sample.conditions.START_DAY != 0;
    values.startDateText = values.hasStart ? QStringLiteral("平成13年03月01日") : QString();
    values.openingBalance = sample.conditions.START_KARI;
    values.table = sample.table.get();
    values.rowCount = static_cast<int>(sample.list.size());
    return values;
}

class StatementPdf : public ::testing::Test {
protected:
    QString write(const StatementValues& values)
    {
        const QString path = m_folder.filePath(QStringLiteral("statement%1.pdf").arg(++m_count));
        const QString problem = WriteStatementPdf(values, path);
        EXPECT_EQ(problem.toStdString(), "");
        return path;
    }
    QTemporaryDir m_folder;
    int m_count = 0;
};

TEST(StatementLayout, VariantsPlaceTheTableAndCountRowsPerPage)
{
    struct Case {
        bool hasStart, hasRemarks;
        int tableTop, firstRowTop, rowsPerPage;
    };
    const Case cases[] = {
        {false, false, 320, 400, 48},
        {true, false, 420, 500, 46},
        {false, true, 420, 500, 46},
        {true, true, 500, 580, 45},
    };
    for (const Case& c : cases) {
        const StatementLayout layout = StatementLayoutFor(c.hasStart, c.hasRemarks);
        EXPECT_EQ(layout.tableTop, c.tableTop) << c.hasStart << c.hasRemarks;
        EXPECT_EQ(layout.firstRowTop, c.firstRowTop) << c.hasStart << c.hasRemarks;
        EXPECT_EQ(layout.rowsPerPage, c.rowsPerPage) << c.hasStart << c.hasRemarks;
        // The last row of a full page ends inside the frame.
        EXPECT_LE(layout.firstRowTop + StatementRowHeight * layout.rowsPerPage, StatementTableBottom);
    }
    EXPECT_EQ(StatementPageCount(0, 48), 0);
    EXPECT_EQ(StatementPageCount(48, 48), 1);
    EXPECT_EQ(StatementPageCount(49, 48), 2);
    EXPECT_EQ(StatementPageCount(32768, 48), 683);
}

TEST(StatementLayout, LogicalUnitsRoundHalvesToEven)
{
    EXPECT_EQ(LogicalToDevice(200, 120), 80);
    EXPECT_EQ(LogicalToDevice(5, 120), 2); // 2.0
    EXPECT_EQ(LogicalToDevice(15, 50), 2); // 2.5 -> 2
    EXPECT_EQ(LogicalToDevice(45, 50), 8); // 7.5 -> 8
    EXPECT_EQ(LogicalToDevice(3280, 600), 6560);
    EXPECT_EQ(LogicalToDevice(-15, 50), -2); // -2.5 -> -2
}

TEST_F(StatementPdf, PagesFollowRowsPerPageAndRepeatTheFrame)
{
    struct Case {
        int rows;
        bool withStart;
        bool withRemarks;
        int pages;
    };
    const Case cases[] = {
        {48, false, false, 1},
        {49, false, false, 2},
        {45, true, true, 1},
        {46, true, true, 2},
        {46, true, false, 1},
        {47, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, start " << c.withStart << ", remarks " << c.withRemarks);
        const auto sample = test::MakeSampleHistory(c.rows, c.withStart);
        const QString path = write(valuesFor(*sample, c.withRemarks ? QStringLiteral("備考あり") : QString()));
        ASSERT_EQ(test::PdfPageCount(path), c.pages);
        const QString last = test::PdfText(path, c.pages, c.pages);
        EXPECT_TRUE(last.contains(QStringLiteral("Page. %1").arg(c.pages))) << last.toStdString();
        const auto words = test::PdfWords(path, c.pages);
        EXPECT_EQ(JoinedText(WordsIn(words, 600, 100, 1800, 200)).remove(QChar(0x3000)), QStringLiteral("計算書"));
        EXPECT_EQ(JoinedText(WordsIn(words, 480, 220, 1430, 300)), QStringLiteral("サンプル信販株式会社"));
        // The last page starts with the first row that did not fit on the page before.
        const int perPage = StatementLayoutFor(c.withStart, c.withRemarks).rowsPerPage;
        const int firstLine = (c.pages - 1) * perPage;
        const int q = StatementLayoutFor(c.withStart, c.withRemarks).firstRowTop;
        EXPECT_EQ(JoinedText(WordsIn(words, 200, q, 420, q + 60)), cell(*sample->table, firstLine, 0));
    }
}

TEST_F(StatementPdf, EveryCellStandsInItsColumnAndRowAsTheEngineWroteIt)
{
    const auto sample = test::MakeSampleHistory(60, true);
    const StatementValues values = valuesFor(*sample, QStringLiteral("テスト用の備考です。"));
    const QString path = write(values);
    const StatementLayout layout = StatementLayoutFor(true, true);
    const auto& columns = StatementColumns();
    for (int page = 1; page <= 2; ++page) {
        const auto words = test::PdfWords(path, page);
        for (int k = 0; k < layout.rowsPerPage; ++k) {
            const int line = (page - 1) * layout.rowsPerPage + k;
            const int top = layout.firstRowTop + 60 * k;
            for (int c = 0; c < StatementColumnCount; ++c) {
                const QString expected = line < values.rowCount ? cell(*sample->table, line, c) : QString();
                const auto found = WordsIn(words, columns[c].left, top, columns[c].right, top + 60);
                EXPECT_EQ(JoinedText(found), expected) << "page " << page << " row " << k << " column " << c;
                if (found.size() == 1 && columns[c].align == AlignRightEdge) { // 10 units from the right edge
                    EXPECT_NEAR(found[0].xMax, Points(columns[c].right - 10), 1.0) << "row " << k << " column " << c;
                }
            }
        }
    }
    // Headers, the boxes and their labels.
    const auto words = test::PdfWords(path, 1);
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(JoinedText(WordsIn(words, columns[c].left, 500, columns[c].right, 580)),
            QString::fromStdString(sample->table->header(c)));
    EXPECT_EQ(JoinedText(WordsIn(words, 2100, 500, 2300, 580)), QStringLiteral("未払過払利息"));
    EXPECT_EQ(JoinedText(WordsIn(words, 200, 220, 450, 300)), QStringLiteral("債権者名"));
    EXPECT_EQ(JoinedText(WordsIn(words, 1450, 220, 1650, 300)), QStringLiteral("債務者"));
    EXPECT_EQ(JoinedText(WordsIn(words, 1650, 220, 2300, 300)), QStringLiteral("山田太郎"));
    EXPECT_EQ(JoinedText(WordsIn(words, 200, 320, 540, 400)), QStringLiteral("計算開始年月日"));
    EXPECT_EQ(JoinedText(WordsIn(words, 540, 320, 980, 400)), QStringLiteral("平成13年03月01日"));
    EXPECT_EQ(JoinedText(WordsIn(words, 980, 320, 1400, 400)), QStringLiteral("計算開始時点の残高"));
    const auto balance = WordsIn(words, 1400, 320, 1800, 400);
    EXPECT_EQ(JoinedText(balance), QStringLiteral("250,000円"));
    if (!balance.empty()) {
        EXPECT_NEAR(balance.back().xMax, Points(1800 - 20), 1.0);
    }
    EXPECT_EQ(JoinedText(WordsIn(words, 230, 400, 2270, 480)), QStringLiteral("テスト用の備考です。"));
    EXPECT_EQ(JoinedText(WordsIn(words, 1600, 160, 2300, 220)), QStringLiteral("Page.1"));
}

TEST_F(StatementPdf, WithoutStartAndRemarksTheTableMovesUp)
{
    const auto sample = test::MakeSampleHistory(3, false);
    const QString path = write(valuesFor(*sample));
    const auto words = test::PdfWords(path, 1);
    EXPECT_EQ(JoinedText(WordsIn(words, 200, 320, 420, 400)), QStringLiteral("取引日"));
    EXPECT_EQ(JoinedText(WordsIn(words, 200, 400, 420, 460)), cell(*sample->table, 0, 0));
    EXPECT_FALSE(test::PdfText(path, 1, 1).contains(QStringLiteral("計算開始年月日")));
}

TEST_F(StatementPdf, DatesFollowTheTableInEraOrWesternForm)
{
    const auto era = test::MakeSampleHistory(2, false, false);
    const auto western = test::MakeSampleHistory(2, false, true);
    const auto eraWords = test::PdfWords(write(valuesFor(*era)), 1);
    const auto westernWords = test::PdfWords(write(valuesFor(*western)), 1);
    EXPECT_EQ(JoinedText(WordsIn(eraWords, 200, 400, 420, 460)), QStringLiteral("平13/04/01"));
    EXPECT_EQ(JoinedText(WordsIn(westernWords, 200, 400, 420, 460)), QStringLiteral("01/04/01"));
}

// Texts far too long for their boxes are never cut and never reach the box's edges: they stay
// between the margin on the left and the least gap on the right.
TEST_F(StatementPdf, TooLongTextsStayWholeInsideTheirBoxes)
{
    const auto sample = test::MakeSampleHistory(2, true);
    StatementValues values = valuesFor(*sample, QString(QStringLiteral("備考")).repeated(90));
    values.creditor = QStringLiteral("テスト金融").repeated(12);
    values.debtor = QStringLiteral("山田太郎").repeated(8);
    const auto words = test::PdfWords(write(values), 1);
    struct Box {
        const char* what;
        QString text;
        int left, top, right, bottom, margin;
    };
    const Box boxes[] = {
        {"creditor", values.creditor, 480, 220, 1430, 300, 0},
        {"debtor", values.debtor, 1650, 220, 2300, 300, 30},
        {"remarks", values.remarks, 230, 400, 2270, 480, 0},
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.what);
        const auto found = WordsIn(words, box.left, box.top, box.right, box.bottom);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(JoinedText(found), box.text);
        for (const PdfWord& w : found) {
            EXPECT_GE(w.xMin, Points(box.left + box.margin) - 0.5);
            EXPECT_LE(w.xMax, Points(box.right - StatementTextGap) + 0.5);
            EXPECT_GE(w.yMin, Points(box.top) - 0.5);
            EXPECT_LE(w.yMax, Points(box.bottom) + 0.5);
        }
    }
}

// One borrowing of 50,000,000 yen and a repayment of 2,000,000,000: figures of ten and more
// characters, wider than their columns. Each is drawn at the height of the others, condensed to
// end where the column's figures end and to start no nearer the rule on its left than that.
TEST_F(StatementPdf, LargeFiguresAreCondensedInsideTheirCellsAtFullHeight)
{
    RirekiList list;
    const auto add = [&](int year, int month, int day, std::int32_t borrowing, std::int32_t repayment) {
        list.add({DayNumberFromYmd(year, month, day), static_cast<std::int32_t>(list.size() + 1), borrowing, repayment,
            180000});
    };
    add(2001, 4, 2, 50000000, 0);
    add(2001, 5, 1, 0, 1200000);
    add(2002, 4, 1, 0, 2000000000);
    for (int i = 0; i < 30; ++i)
        add(2003 + i / 12, 1 + i % 12, 1, 0, 12000);
    CaseAttributes conditions;
    conditions.RIRITSU = 18;
    conditions.KABARAI_RIRITSU = 5;
    conditions.SEISAN_KIND = 1;
    ResultTable table(ResultKind::Recalc);
    CalculateHistory(table, list, conditions, false, {});
    // Figures wider than the room of their columns: 220 units less two margins of 10 in columns 1
    // and 7, 200 less 20 in the others.
    ASSERT_EQ(cell(table, 0, 1), QStringLiteral("50,000,000"));
    ASSERT_EQ(cell(table, 2, 2), QStringLiteral("2,000,000,000"));
    ASSERT_EQ(cell(table, 2, 7).size(), 14); // -1,9xx,xxx,xxx
    ASSERT_EQ(cell(table, 32, 10).size(), 11); // 3xx,xxx,xxx

    StatementValues values;
    values.creditor = QStringLiteral("サンプル信販");
    values.debtor = QStringLiteral("山田太郎");
    values.table = &table;
    values.rowCount = static_cast<int>(list.size());
    const auto words = test::PdfWords(write(values), 1);
    const auto& columns = StatementColumns();
    for (int k = 0; k < values.rowCount; ++k) {
        const int top = 400 + 60 * k;
        // The height of the date, which always fits.
        const auto date = WordsIn(words, columns[0].left, top, columns[0].right, top + 60);
        ASSERT_EQ(date.size(), 1u) << k;
        const double height = date.front().yMax - date.front().yMin;
        for (int c = 0; c < StatementColumnCount; ++c) {
            if (columns[c].align != AlignRightEdge || cell(table, k, c).isEmpty())
                continue;
            SCOPED_TRACE(
                testing::Message() << "row " << k << " column " << c << " " << cell(table, k, c).toStdString());
            const auto found = WordsIn(words, columns[c].left, top, columns[c].right, top + 60);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].text, cell(table, k, c));
            EXPECT_GE(found[0].xMin, Points(columns[c].left + 10) - 0.3);
            EXPECT_NEAR(found[0].xMax, Points(columns[c].right - 10), 0.3);
            EXPECT_NEAR(found[0].yMax - found[0].yMin, height, 0.1);
        }
    }
    // The longest headers keep a gap to the rules beside them.
    for (const int c : {6, 10}) {
        const auto found = WordsIn(words, columns[c].left, 320, columns[c].right, 400);
        ASSERT_EQ(found.size(), 1u) << c;
        EXPECT_EQ(found[0].text, QString::fromStdString(table.header(c)));
        EXPECT_GE(found[0].xMin, Points(columns[c].left + StatementTextGap) - 0.3) << c;
        EXPECT_LE(found[0].xMax, Points(columns[c].right - StatementTextGap) + 0.3) << c;
    }
}

TEST_F(StatementPdf, FontsAreEmbeddedAndTextStaysText)
{
    const auto sample = test::MakeSampleHistory(5, false);
    const QString path = write(valuesFor(*sample));
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'));
    int listed = 0;
    for (const QString& line : lines.mid(2)) {
        if (line.trimmed().isEmpty())
            continue;
        ++listed;
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        EXPECT_TRUE(fields.contains(QStringLiteral("yes"))) << line.toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("IPA"))) << line.toStdString();
    }
    EXPECT_GE(listed, 2) << "the Mincho and the Gothic face";
}

TEST_F(StatementPdf, AFolderThatDoesNotExistLeavesNoFile)
{
    const auto sample = test::MakeSampleHistory(5, false);
    const QString path = m_folder.filePath(QStringLiteral("missing/statement.pdf"));
    EXPECT_NE(WriteStatementPdf(valuesFor(*sample), path).toStdString(), "");
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace rivola
