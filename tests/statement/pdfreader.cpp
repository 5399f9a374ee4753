#include "tests/statement/pdfreader.h"

#include "recalc/daynumber.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace rivola::test {
namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

int PdfPageCount(const QString& path)
{
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto match = pages.match(run(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString PdfInfo(const QString& path, const QString& field)
{
    const QRegularExpression line(
        QStringLiteral("^") + QRegularExpression::escape(field) + QStringLiteral(":\\s*(.*)$"),
        QRegularExpression::MultilineOption);
    const auto match = line.match(run(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QImage PdfPageImage(const QString& path, int page, int dotsPerInch)
{
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-r"),
            QString::number(dotsPerInch), QStringLiteral("-gray"), QStringLiteral("-singlefile"), path,
            path + QStringLiteral(".page")});
    return QImage(path + QStringLiteral(".page.pgm"));
}

QString PdfText(const QString& path, int first, int last)
{
    return run(QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"), QString::number(last),
            QStringLiteral("-layout"), path, QStringLiteral("-")});
}

std::vector<PdfWord> PdfWords(const QString& path, int page)
{
    const QString html = run(QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
            QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
            m.captured(4).toDouble()});
    }
    return words;
}

std::vector<PdfWord> WordsIn(const std::vector<PdfWord>& words, int left, int top, int right, int bottom)
{
    std::vector<PdfWord> inside;
    for (const PdfWord& w : words) {
        const double cx = (w.xMin + w.xMax) / 2;
        const double cy = (w.yMin + w.yMax) / 2;
        if (cx >= Points(left) && cx <= Points(right) && cy >= Points(top) && cy <= Points(bottom))
            inside.push_back(w);
    }
    return inside;
}

QString JoinedText(const std::vector<PdfWord>& words)
{
    QString text;
    for (const PdfWord& w : words)
        text += w.text;
    return text;
}

std::unique_ptr<SampleHistory> MakeSampleHistory(int rows, bool withStart, bool useWesternDates)
{
    auto sample = std::make_unique<SampleHistory>();
    CaseAttributes& c = sample->conditions;
    c.KEISAN_KIND = 0;
    c.SYONITI_UMU = false;
    c.RIRITSU = 29.2;
    c.KABARAI_RIRITSU = 5.0;
    if (withStart) {
        c.START_DAY = DayNumberFromYmd(2001, 3, 1);
        c.START_KARI = 250000;
    }
    int year = 2001;
    int month = 4;
    for (int i = 0; i < rows; ++i) {
        T_RIREKI_REC row;
        row.DATE = DayNumberFromYmd(year, month, 1);
        row.SEQNO = i + 1;
        row.KARIIRE = i == 0 ? 300000 : (i % 17 == 0 ? 50000 : 0);
        row.HENSAI = i == 0 ? 0 : 12000;
        row.RIRITSU = 292000;
        sample->list.add(row);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    sample->table = std::make_unique<ResultTable>(ResultKind::Recalc);
    CalculateHistory(*sample->table, sample->list, c, useWesternDates, {});
    return sample;
}

} // namespace rivola::test
