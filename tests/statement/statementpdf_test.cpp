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

#include <algorithm>
#include <cmath>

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
        bool hasStart, hasRemarks, note;
        int tableTop, firstRowTop, rowsPerPage;
    };
    const Case cases[] = {
        {false, false, false, 320, 400, 48},
        {true, false, false, 420, 500, 46},
        {false, true, false, 420, 500, 46},
        {true, true, false, 500, 580, 45},
        // The note takes a line of 60 units below remarks, and none without them.
        {false, false, true, 320, 400, 48},
        {true, false, true, 420, 500, 46},
        {false, true, true, 480, 560, 45},
        {true, true, true, 560, 640, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasStart << c.hasRemarks << c.note);
        const StatementLayout layout = StatementLayoutFor(c.hasStart, c.hasRemarks, c.note);
        EXPECT_EQ(layout.tableTop, c.tableTop);
        EXPECT_EQ(layout.firstRowTop, c.firstRowTop);
        EXPECT_EQ(layout.rowsPerPage, c.rowsPerPage);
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

// The distinct lines the words stand on, by their tops.
int lineCount(const std::vector<PdfWord>& words)
{
    std::vector<double> tops;
    for (const PdfWord& w : words) {
        if (std::none_of(tops.begin(), tops.end(), [&](double top) { return std::abs(top - w.yMin) < 1.0; }))
            tops.push_back(w.yMin);
    }
    return static_cast<int>(tops.size());
}

// Names at the 40 bytes and remarks at the 160 bytes the case table keeps stay at 9 points or more:
// what does not fit on one line at that size takes two.
TEST_F(StatementPdf, NamesAndRemarksAtTheirStoredLimitsStayAtNinePoints)
{
    const auto sample = test::MakeSampleHistory(2, true);
    StatementValues values = valuesFor(*sample,
        QStringLiteral("平成二十年和解交渉用：取引履歴は業者開示分（平成十三年四月以降）のみ。途中完済後の再借入あり、"
                       "一連計算で計算。過払金返還請求訴訟の準備書面に添付する予定です。以上")
            .left(80));
    values.creditor = QStringLiteral("株式会社サンプルファイナンス東日本債権").left(20);
    values.debtor = QStringLiteral("山田川田太郎左衛門之助次郎三郎四郎五郎六");
    values.rateNote = StatementRateNote(true);
    ASSERT_EQ(values.remarks.size(), 80);
    ASSERT_EQ(values.debtor.size(), 20);
    const auto words = test::PdfWords(write(values), 1);
    struct Box {
        const char* what;
        QString text;
        int left, top, right, bottom, margin;
        int lines;
        double points;
    };
    const Box boxes[] = {
        {"creditor", values.creditor, 480, 220, 1430, 300, 0, 1, 9},
        {"debtor", values.debtor, 1650, 220, 2300, 300, 30, 2, 9},
        {"remarks", values.remarks, 230, 400, 2270, 480, 0, 2, 9},
        {"note", values.rateNote, 230, 480, 2270, 540, 0, 1, 10}, // a line of its own, never shrunk
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.what);
        const auto found = WordsIn(words, box.left, box.top, box.right, box.bottom);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(JoinedText(found), box.text);
        EXPECT_EQ(lineCount(found), box.lines);
        for (const PdfWord& w : found) {
            // A glyph box of these faces is one em high.
            EXPECT_GE(w.yMax - w.yMin, box.points - 0.1) << w.text.toStdString();
            EXPECT_GE(w.xMin, Points(box.left + box.margin) - 0.5);
            EXPECT_LE(w.xMax, Points(box.right - StatementTextGap) + 0.5);
            EXPECT_GE(w.yMin, Points(box.top) - 0.5);
            EXPECT_LE(w.yMax, Points(box.bottom) + 0.5);
        }
    }
}

// The statutory-rate note: with remarks, on its own line below them in the info box (the table
// moving down a line); without remarks, below the table of the last page, the table keeping the
// rows and place it has without the note.
TEST_F(StatementPdf, TheRateNoteKeepsALineOfItsOwn)
{
    const QString note = StatementRateNote(true);
    {
        const auto sample = test::MakeSampleHistory(45, true);
        StatementValues values = valuesFor(*sample, QStringLiteral("和解交渉用"));
        values.rateNote = note;
        const QString path = write(values);
        ASSERT_EQ(test::PdfPageCount(path), 2); // 44 rows a page
        const auto words = test::PdfWords(path, 1);
        const auto remarks = WordsIn(words, 230, 400, 2270, 480);
        ASSERT_EQ(remarks.size(), 1u);
        EXPECT_EQ(remarks[0].text, QStringLiteral("和解交渉用"));
        EXPECT_GE(remarks[0].yMax - remarks[0].yMin, 9.9);
        EXPECT_EQ(JoinedText(WordsIn(words, 230, 480, 2270, 540)), note);
        EXPECT_EQ(JoinedText(WordsIn(words, 200, 560, 420, 640)), QStringLiteral("取引日"));
        EXPECT_EQ(JoinedText(WordsIn(words, 200, 640, 420, 700)), cell(*sample->table, 0, 0));
    }
    {
        const auto sample = test::MakeSampleHistory(49, false);
        StatementValues values = valuesFor(*sample);
        values.rateNote = note;
        const QString path = write(values);
        ASSERT_EQ(test::PdfPageCount(path), 2); // 48 rows a page, as without the note
        const auto first = test::PdfWords(path, 1);
        EXPECT_EQ(JoinedText(WordsIn(first, 200, 320, 420, 400)), QStringLiteral("取引日"));
        EXPECT_EQ(JoinedText(WordsIn(first, 200, 3220, 420, 3280)), cell(*sample->table, 47, 0));
        EXPECT_FALSE(test::PdfText(path, 1, 1).contains(QStringLiteral("過払利息：")));
        const auto last = test::PdfWords(path, 2);
        const auto below = WordsIn(last, 230, StatementTableBottom, 2270, 3400);
        EXPECT_EQ(JoinedText(below), note);
        for (const PdfWord& w : below)
            EXPECT_GE(w.yMin, Points(StatementTableBottom + 10));
    }
}

// The figures of a column on a page share one advance a character, so digits stand one under the
// other, also on a page where the column holds a figure that had to be condensed.
TEST_F(StatementPdf, FiguresOfAColumnStandDigitUnderDigit)
{
    RirekiList list;
    list.add({DayNumberFromYmd(2001, 4, 2), 1, 1000000, 0, 180000});
    list.add({DayNumberFromYmd(2001, 5, 1), 2, 0, 2000000000, 180000});
    for (int i = 0; i < 10; ++i)
        list.add({DayNumberFromYmd(2002, 1 + i, 1), 3 + i, 0, 1000, 180000});
    CaseAttributes conditions;
    conditions.RIRITSU = 18;
    conditions.KABARAI_RIRITSU = 5;
    ResultTable table(ResultKind::Recalc);
    CalculateHistory(table, list, conditions, false, {});
    StatementValues values;
    values.table = &table;
    values.rowCount = static_cast<int>(list.size());
    const auto words = test::PdfWords(write(values), 1);
    const auto& columns = StatementColumns();
    for (const int c : {1, 2, 7, 9}) {
        SCOPED_TRACE(c);
        const auto found = WordsIn(words, columns[c].left, 400, columns[c].right, 400 + 60 * values.rowCount);
        ASSERT_EQ(static_cast<int>(found.size()), values.rowCount);
        const double advance = (found[0].xMax - found[0].xMin) / found[0].text.size();
        for (const PdfWord& w : found) {
            EXPECT_NEAR((w.xMax - w.xMin) / w.text.size(), advance, 0.01) << w.text.toStdString();
            EXPECT_NEAR(w.xMax, found[0].xMax, 0.1) << w.text.toStdString();
        }
    }
    // The repayment column holds 2,000,000,000 and is condensed; the borrowing column is not.
    const auto repayments = WordsIn(words, columns[2].left, 400, columns[2].right, 1120);
    const auto borrowings = WordsIn(words, columns[1].left, 400, columns[1].right, 1120);
    ASSERT_FALSE(repayments.empty());
    ASSERT_FALSE(borrowings.empty());
    EXPECT_LT((repayments[0].xMax - repayments[0].xMin) / repayments[0].text.size(),
        (borrowings[0].xMax - borrowings[0].xMin) / borrowings[0].text.size() - 0.5);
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
