#pragma once

#include "statement/statementlayout.h"
#include "statement/statementvalues.h"
#include "util/printunits.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QPainter;
class QTextLayout;
class QPagedPaintDevice;

// Drawing the calculation statement on any painter: a page image of the preview, a printer, a PDF
// file. Positions are laid out in 1/300 inch and converted to device pixels as each thing is drawn.
namespace rivola {

// A rectangle in device pixels by its four edges (right and bottom are the edges, not the last
// pixel inside).
struct DeviceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The drawing routines of the statement on one painter at one resolution. The painter's device
// must give fonts the same resolution (a page image is set to 120 dots per inch for this).
class StatementCanvas {
public:
    StatementCanvas(QPainter& painter, int dotsPerInchX, int dotsPerInchY);

    int dotsPerInchX() const { return m_dpiX; }
    int dotsPerInchY() const { return m_dpiY; }
    int deviceX(int x) const { return LogicalToDevice(x, m_dpiX); }
    int deviceY(int y) const { return LogicalToDevice(y, m_dpiY); }
    DeviceRect RectToDevice(int left, int top, int right, int bottom) const;

    // "ＭＳ 明朝" / "ＭＳ ゴシック" at a size in points; the size alone may be changed later.
    void setFont(const QString& windowsName, int pointSize);
    void setFontSize(int pointSize);
    int fontSize() const { return m_font.pointSize(); }
    // A pen of truncate(width * dotsPerInchX / 300) device pixels, solid; 0 is the thinnest line.
    void setPen(int logicalWidth);

    // A text wider than the room its margins leave (at least StatementTextGap from either edge) is
    // drawn condensed into that room: the same font and height, narrower glyphs, never over an edge.
    void DrawTextInRect(const DeviceRect& r, const QString& text, int alignment, int margin);
    void DrawTextBetween(int x1, int x2, int y, const QString& text, int alignment, int margin);
    // A figure right-aligned margin units from r's right edge, condensed to scale (1: as it is);
    // the figures of one column share one scale, so their digits stand one under the other.
    void DrawFigureInRect(const DeviceRect& r, const QString& text, int margin, double scale);
    // width is in device pixels; style 0 solid, 1 long dashes, 2 to 4 short dashes, others nothing.
    void DrawRule(QPoint from, QPoint to, int width, int style);

    // The 8 x 8 dotted grey over a logical rectangle.
    void Shade(int left, int top, int right, int bottom);
    // A rectangle with rounded corners (corner ellipse 10 x 10 device pixels) and a clear inside.
    void RoundBox(int left, int top, int right, int bottom);
    // A line between logical points with the current pen.
    void Line(int x1, int y1, int x2, int y2);

    int textWidth(const QString& text) const;
    int textHeight() const;
    int textAscent() const;
    // The font's em in device pixels: lines of Japanese text may stand this far apart.
    int emHeight() const;
    // The room a margin leaves on each side of a text: the margin, and no less than the gap.
    int textInset(int margin) const;

private:
    void drawTextAt(int x, int top, const QString& text);
    // The text from x, its glyphs scaled horizontally by scale.
    void drawCondensedAt(double x, int top, const QString& text, double scale);

    void applyFont();

    QPainter& m_painter;
    int m_dpiX;
    int m_dpiY;
    // One shading brush for the pass: a printer or PDF then holds its pattern once, not once a page.
    QBrush m_shading;
    QFont m_font;
    QString m_fontName;
    // The metrics of m_font on the painter's device, made once per font change: text is measured
    // for every cell.
    std::optional<QFontMetrics> m_metrics;
    // What is known of the texts of one font and size. Every cell is measured before it is drawn,
    // so a text is measured by adding up the advances of its characters (kerning is off, and these
    // scripts join no glyphs) instead of being laid out; and the layouts of texts drawn before
    // (zeros, day counts, rates, equal amounts recur on every page) are drawn again as they are.
    struct FontTexts {
        QHash<char16_t, qreal> advances;
        QHash<QString, std::shared_ptr<QTextLayout>> layouts;
    };
    mutable std::map<std::pair<QString, int>, FontTexts> m_fontTexts;
    FontTexts* m_texts = nullptr;
    std::optional<QFontMetricsF> m_exactMetrics;
};

// Draws the frame of one page: title, page number, the names box, the start date and remarks box,
// the table frame, the column headers and the row rules.
void DrawStatementFrame(
    StatementCanvas& canvas, const StatementValues& values, const StatementLayout& layout, int pageNumber);

// Walks the table's lines (up to the first with an empty date), starting pages and drawing rows,
// and draws only the pages within range: the rows of earlier pages are counted, not drawn, and no
// sheet is begun after the last page of the range. newSheet is called before each page of the
// range but the first (a printer starts a new sheet). Returns the number of pages drawn.
int DrawStatementPages(StatementCanvas& canvas, const StatementValues& values, const PageRange& range,
    const std::function<void()>& newSheet);

// The preview's page image: 944 x 1356 pixels, 120 dots per inch.
inline constexpr int PreviewPageWidth = 944;
inline constexpr int PreviewPageHeight = 1356;
inline constexpr int PreviewDotsPerInch = 120;

// Page pageNumber (from 1) of the statement as the preview shows it: a white image with that page
// alone drawn on it, the same picture a pass over all pages leaves for that page.
QImage RenderStatementPage(const StatementValues& values, int pageNumber);

// The statement's layout and page count for the values.
StatementLayout StatementLayoutOf(const StatementValues& values);
int StatementPageCountOf(const StatementValues& values);

// The resolution a device prints at: pixels x 254 / (millimetres x 10), rounded, per axis.
int DeviceDotsPerInchX(const QPagedPaintDevice& device);
int DeviceDotsPerInchY(const QPagedPaintDevice& device);

// Paints on a printer or PDF device that has begun no painting yet: draw gets a canvas at the
// device's resolution. Returns an empty text, or what went wrong.
QString PaintOnDevice(QPagedPaintDevice& device, const std::function<void(StatementCanvas&)>& draw);

// Draws pages range.from..range.to on a printer or PDF device that has begun no painting yet.
// Returns an empty text, or what went wrong.
QString PrintStatementPages(QPagedPaintDevice& device, const StatementValues& values, const PageRange& range);

} // namespace rivola
