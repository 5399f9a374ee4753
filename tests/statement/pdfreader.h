#pragma once

#include "recalc/calculatehistory.h"
#include "recalc/rirekilist.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

// Reading statements back from PDF files with poppler's tools, and histories to print.
namespace rivola::test {

int PdfPageCount(const QString& path);
// A field of the document's information, e.g. "Title".
QString PdfInfo(const QString& path, const QString& field);
// Page page drawn at dotsPerInch by pdftoppm.
QImage PdfPageImage(const QString& path, int page, int dotsPerInch);
// The text of pages first..last in reading layout.
QString PdfText(const QString& path, int first, int last);

// One word of a page with its box in points (1/72 inch) from the page's top left corner.
struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};
std::vector<PdfWord> PdfWords(const QString& path, int page);

// A logical unit of the statement (1/300 inch) in points.
inline double Points(int logical)
{
    return logical * 72.0 / 300.0;
}

// The words whose centre lies in the logical rectangle.
std::vector<PdfWord> WordsIn(const std::vector<PdfWord>& words, int left, int top, int right, int bottom);
QString JoinedText(const std::vector<PdfWord>& words);

// A history of rows monthly repayments after one borrowing, and its recalculation.
struct SampleHistory {
    RirekiList list;
    CaseAttributes conditions;
    std::unique_ptr<ResultTable> table;
};
std::unique_ptr<SampleHistory> MakeSampleHistory(int rows, bool withStart, bool useWesternDates = false);

} // namespace rivola::test
