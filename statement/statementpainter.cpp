/*
 * Draws the calculation statement through StatementCanvas, which converts layout units into device
 * dots and keeps font metrics together with per-font caches of character advances and short-text
 * layouts. DrawStatementPages walks the table's rows page by page. At each page start it draws the
 * frame with DrawStatementFrame and has PageFigures pick one condensing scale per right-aligned
 * column; it then draws the cells, calling newSheet before every page after the first one drawn.
 * RenderStatementPage paints a single page into a preview image. PaintOnDevice and
 * PrintStatementPages paint onto a printer or PDF device. A font is set before anything is
 * measured, because applyFont is what refreshes the metrics that textWidth and textHeight read.
 */
#include "statement/statementpainter.h"

#include "platform/os/fonts.h"
#include "recalc/displayformat.h"
#include "statement/fittedtext.h"

#include <QBitmap>
#include <QBrush>
#include <QFontMetrics>
#include <QLineF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rivola {
namespace {

const QString Mincho = QStringLiteral("ＭＳ 明朝");
const QString Gothic = QStringLiteral("ＭＳ ゴシック");

// The shading brush: rows 77 DD FF FF 77 DD FF FF, most significant bit leftmost, a 0 bit black.
// A bitmap brush paints its 1 bits, so the bits are inverted here.
QBrush shadingBrush()
{
    static const uchar rows[8] = {0x88, 0x22, 0x00, 0x00, 0x88, 0x22, 0x00, 0x00};
    // Format_Mono reads the most significant bit of each byte as the leftmost pixel of the 8x8
    // pattern.
    return QBrush(Qt::black, QBitmap::fromData(QSize(8, 8), rows, QImage::Format_Mono));
}

QString toText(const std::string& utf8)
{
    // The explicit length makes the conversion take the whole UTF-8 string.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// How much the figures of each right-aligned column of a page are condensed: as much as the widest
// of them needs to fit between the margins, so the digits of a column stay one under the other.
class PageFigures {
public:
    // For each right-aligned column, finds the widest cell among the page's rows, stopping at the
    // table's end or at the first row with an empty column 0, as DrawStatementPages does. If that
    // cell is wider than the room between the insets, the column's scale becomes room / widest: a
    // room of 200 dots and a widest cell of 250 give 0.8. The caller sets the figures' font first,
    // so widths are measured as they will be drawn.
    void startPage(StatementCanvas& canvas, const ResultTable& table, int firstLine, int rows)
    {
        const auto& columns = StatementColumns();
        // Every page starts unscaled, so a column condensed on one page is not condensed on the
        // next unless that page needs it too.
        m_scales.fill(1.0);
        for (int c = 0; c < StatementColumnCount; ++c) {
            if (columns[c].align != AlignRightEdge)
                continue;
            int widest = 0;
            for (int i = firstLine; i < firstLine + rows && i < table.lineCount() && !table.cell(i, 0).empty(); ++i)
                widest = std::max(widest, canvas.textWidth(toText(table.cell(i, c))));
            const int room = canvas.deviceX(columns[c].right) - canvas.deviceX(columns[c].left)
                - 2 * canvas.textInset(columns[c].margin);
            if (widest > room && widest > 0)
                m_scales[static_cast<std::size_t>(c)] = static_cast<double>(room) / widest;
        }
    }
    double scale(int column) const { return m_scales[static_cast<std::size_t>(column)]; }

private:
    std::array<double, StatementColumnCount> m_scales {};
};

} // namespace

// Setting a font here means the metrics exist before anything can be measured; a new canvas draws
// with no fill and a 1-unit pen.
StatementCanvas::StatementCanvas(QPainter& painter, int dotsPerInchX, int dotsPerInchY)
    : m_painter(painter)
    , m_dpiX(dotsPerInchX)
    , m_dpiY(dotsPerInchY)
    , m_shading(shadingBrush())
{
    m_painter.setBrush(Qt::NoBrush);
    setFont(Mincho, 10);
    setPen(1);
}

DeviceRect StatementCanvas::RectToDevice(int left, int top, int right, int bottom) const
{
    return {deviceX(left), deviceY(top), deviceX(right), deviceY(bottom)};
}

void StatementCanvas::setFont(const QString& windowsName, int pointSize)
{
    // The first call always applies, because there are no metrics yet; after that an unchanged
    // name and size skip the rebuild.
    if (m_metrics && windowsName == m_fontName && m_font.pointSize() == pointSize)
        return;
    m_fontName = windowsName;
    m_font = QFont(FontFamilyFor(windowsName));
    m_font.setPointSize(pointSize);
    // Whole black pixels on page images, as a printer driver draws them; vector output ignores it.
    m_font.setStyleStrategy(QFont::NoAntialias);
    m_font.setKerning(false);
    applyFont();
}

void StatementCanvas::setFontSize(int pointSize)
{
    // Sizes below 1 are raised to 1, so a caller stepping sizes down never hands the font a size
    // of zero or less.
    const int size = pointSize < 1 ? 1 : pointSize;
    if (m_metrics && m_font.pointSize() == size)
        return;
    m_font.setPointSize(size);
    applyFont();
}

void StatementCanvas::applyFont()
{
    m_painter.setFont(m_font);
    // Both metrics are made for the painter's device, so all measures are in device dots.
    // m_metrics gives the height, the ascent and whole-text widths; m_exactMetrics gives the
    // per-character advances that textWidth adds up.
    m_metrics.emplace(m_painter.font(), m_painter.device());
    m_exactMetrics.emplace(m_painter.font(), m_painter.device());
    // m_texts points at the cache entry for this name and size, created on first use, so returning
    // to an earlier font finds its advances and layouts again.
    m_texts = &m_fontTexts[{m_fontName, m_font.pointSize()}];
}

void StatementCanvas::setPen(int logicalWidth)
{
    QPen pen(Qt::black);
    // Logical units of 1/300 inch become device dots, truncated: 5 units are 2 dots at 120 dpi and
    // 10 dots at 600 dpi, while 1 unit at 120 dpi becomes 0, which Qt draws as a one-pixel
    // cosmetic line.
    pen.setWidth(static_cast<int>(static_cast<std::int64_t>(logicalWidth) * m_dpiX / 300));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
}

int StatementCanvas::textWidth(const QString& text) const
{
    // Fractional advances added up and rounded once, as a laid-out text is measured.
    qreal width = 0;
    for (const QChar c : text) {
        // Advances are cached per UTF-16 unit, so any surrogate pair falls back to measuring the
        // whole text at once.
        if (c.isSurrogate())
            return m_metrics->horizontalAdvance(text);
        auto advance = m_texts->advances.constFind(c.unicode());
        if (advance == m_texts->advances.constEnd())
            advance = m_texts->advances.insert(c.unicode(), m_exactMetrics->horizontalAdvance(c));
        width += *advance;
    }
    // Rounding once keeps the fractions: ten advances of 20.4 give 204, where rounding each
    // advance would give 200.
    return qRound(width);
}

int StatementCanvas::textHeight() const
{
    return m_metrics->height();
}

int StatementCanvas::textAscent() const
{
    return m_metrics->ascent();
}

int StatementCanvas::emHeight() const
{
    // The em is the point size at the device's vertical resolution: 10 points at 300 dpi give
    // 41.67, rounded to 42 dots.
    return static_cast<int>(std::lround(m_font.pointSize() * m_dpiY / 72.0));
}

void StatementCanvas::drawTextAt(int x, int top, const QString& text)
{
    // Only short texts come back often (zeros, day counts, rates, round amounts); the longer
    // ones, mostly balances met once, are drawn straight away. The layouts kept are bounded.
    constexpr qsizetype KeptTextLength = 6;
    constexpr qsizetype KeptLayouts = 256;
    // top is the text's top edge; the baseline goes one ascent of the current metrics below it.
    if (text.size() > KeptTextLength) {
        m_painter.drawText(QPoint(x, top + m_metrics->ascent()), text);
        return;
    }
    // For a text not seen before, operator[] inserts an empty entry, which is filled below.
    std::shared_ptr<QTextLayout>& layout = m_texts->layouts[text];
    if (!layout) {
        // Past 256 kept layouts the whole cache is cleared, the entry just inserted with it, and
        // this text is drawn directly without using that entry.
        if (m_texts->layouts.size() > KeptLayouts) {
            m_texts->layouts.clear();
            m_painter.drawText(QPoint(x, top + m_metrics->ascent()), text);
            return;
        }
        layout = std::make_shared<QTextLayout>(text, m_painter.font(), m_painter.device());
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        // The line is made far wider than any text, so the layout never wraps.
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
        line.setPosition(QPointF(0, 0));
        layout->endLayout();
    }
    // The line's baseline is its ascent below its top, as drawText puts it.
    layout->draw(&m_painter, QPointF(x, top + m_metrics->ascent() - layout->lineAt(0).ascent()));
}

// The painter is moved to the baseline and only x is scaled, so a condensed text keeps its height;
// save and restore undo the transform.
void StatementCanvas::drawCondensedAt(double x, int top, const QString& text, double scale)
{
    m_painter.save();
    m_painter.translate(x, top + m_metrics->ascent());
    m_painter.scale(scale, 1.0);
    m_painter.drawText(QPoint(0, 0), text);
    m_painter.restore();
}

int StatementCanvas::textInset(int margin) const
{
    // A margin smaller than StatementTextGap still leaves that gap, so a margin of 0 keeps text
    // off the edge.
    return std::max(deviceX(margin), deviceX(StatementTextGap));
}

void StatementCanvas::DrawTextInRect(const DeviceRect& r, const QString& text, int alignment, int margin)
{
    const int w = textWidth(text);
    const int a = r.width();
    const int dm = deviceX(margin);
    const int inset = textInset(margin);
    const int h = textHeight();
    // The line is centred vertically when the font's height fits the box; otherwise it starts at
    // the box's top.
    const int top = h < r.height() ? r.top + (r.height() - h) / 2 : r.top;
    // A text wider than the room between the two insets is squeezed to exactly that room; a box no
    // wider than two insets gets nothing drawn.
    if (w > a - 2 * inset) {
        // Too wide: condensed between the insets, so the text keeps its height and never reaches
        // the edge.
        if (a > 2 * inset)
            drawCondensedAt(r.left + inset, top, text, static_cast<double>(a - 2 * inset) / w);
        return;
    }
    // Left alignment offsets by the margin, not the inset. With a = 200, w = 100 and dm = 10,
    // centred text starts at 60 and right-aligned text at 90.
    int offset = dm;
    if (alignment == AlignCentre)
        offset = dm + (a - w) / 2;
    else if (alignment == AlignRightEdge)
        offset = (a - w) - dm;
    // A text that fits both ways stays inside r, where the clip would change nothing.
    const bool clip = h >= r.height();
    if (clip) {
        m_painter.save();
        m_painter.setClipRect(QRect(r.left, r.top, r.width(), r.height()));
    }
    drawTextAt(r.left + offset, top, text);
    if (clip)
        m_painter.restore();
}

// The figure's right end sits one inset inside the box. A condensed figure starts at right −
// w·scale, so all figures of a column end at the same x: w 250 at scale 0.8 starts 200 dots before
// that end.
void StatementCanvas::DrawFigureInRect(const DeviceRect& r, const QString& text, int margin, double scale)
{
    const int w = textWidth(text);
    const int h = textHeight();
    const int top = h < r.height() ? r.top + (r.height() - h) / 2 : r.top;
    const int right = r.right - textInset(margin);
    if (scale >= 1.0) {
        drawTextAt(right - w, top, text);
        return;
    }
    drawCondensedAt(right - w * scale, top, text, scale);
}

// y is the text's top; unlike DrawTextInRect, nothing is centred vertically and nothing is
// clipped.
void StatementCanvas::DrawTextBetween(int x1, int x2, int y, const QString& text, int alignment, int margin)
{
    const int w = textWidth(text);
    const int a = x2 - x1;
    const int inset = textInset(margin);
    if (w > a - 2 * inset) {
        if (a > 2 * inset)
            drawCondensedAt(x1 + inset, y, text, static_cast<double>(a - 2 * inset) / w);
        return;
    }
    const int dm = deviceX(margin);
    int offset = dm;
    if (alignment == AlignCentre)
        offset = dm + (a - w) / 2;
    else if (alignment == AlignRightEdge)
        offset = (a - w) - dm;
    drawTextAt(x1 + offset, y, text);
}

// Style 0 is solid, style 1 has 44-unit dashes with 16-unit gaps, and styles 2 to 4 have 8-unit
// dashes with 8-unit gaps; any other style draws nothing. width is already in device dots.
void StatementCanvas::DrawRule(QPoint from, QPoint to, int width, int style)
{
    if (style < 0 || style > 4)
        return;
    const QPen previous = m_painter.pen();
    QPen pen(Qt::black);
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    if (style == 0) {
        m_painter.drawLine(from, to);
    } else if (from != to) {
        const int dash = style == 1 ? 44 : 8;
        const int space = style == 1 ? 16 : 8;
        const double dx = to.x() - from.x();
        const double dy = to.y() - from.y();
        const double length = std::hypot(dx, dy);
        const double ux = dx / length;
        const double uy = dy / length;
        // Each length converted per axis, then projected on the rule's direction.
        const double dashX = std::trunc(deviceX(dash) * ux);
        const double dashY = std::trunc(deviceY(dash) * uy);
        const double stepX = std::trunc(deviceX(dash + space) * ux);
        const double stepY = std::trunc(deviceY(dash + space) * uy);
        const double dashLength = std::hypot(dashX, dashY);
        const double stepLength = std::hypot(stepX, stepY);
        // When the gap truncates to nothing, the rule is drawn solid; a dash that truncates to 0
        // draws nothing at all.
        if (dashLength > 0 && stepLength > dashLength) {
            // One stroked line with the pen's dash pattern (in units of the pen's width): the same
            // dashes as drawn one by one, and one path on a printer or in a PDF instead of a hundred.
            const double unit = width > 0 ? width : 1;
            pen.setDashPattern({dashLength / unit, (stepLength - dashLength) / unit});
            m_painter.setPen(pen);
            m_painter.drawLine(QLineF(from, to));
        } else if (dashLength > 0) {
            m_painter.drawLine(from, to);
        }
    }
    // The caller's pen comes back, so a rule never changes the pen used by later drawing.
    m_painter.setPen(previous);
}

void StatementCanvas::Shade(int left, int top, int right, int bottom)
{
    const DeviceRect r = RectToDevice(left, top, right, bottom);
    // The pattern brush covers only its set bits, so the rules and text drawn later stay readable
    // on top of it.
    m_painter.fillRect(QRect(r.left, r.top, r.width(), r.height()), m_shading);
}

void StatementCanvas::RoundBox(int left, int top, int right, int bottom)
{
    const DeviceRect r = RectToDevice(left, top, right, bottom);
    m_painter.setBrush(Qt::NoBrush);
    // The corner radius is 5 device dots whatever the resolution, because of Qt::AbsoluteSize.
    m_painter.drawRoundedRect(QRectF(r.left, r.top, r.width(), r.height()), 5.0, 5.0, Qt::AbsoluteSize);
}

void StatementCanvas::Line(int x1, int y1, int x2, int y2)
{
    m_painter.drawLine(QPoint(deviceX(x1), deviceY(y1)), QPoint(deviceX(x2), deviceY(y2)));
}

// Draws a page's fixed parts: the title, the page number and caption, the name box, the optional
// info box, the table frame, the column headers and the row rules. The shading comes before the
// boxes and rules, so those are drawn over it. The canvas is left in the bold font at size 10, so
// callers set their own font afterwards.
void DrawStatementFrame(
    StatementCanvas& canvas, const StatementValues& values, const StatementLayout& layout, int pageNumber)
{
    const int p = layout.tableTop;
    const int q = layout.firstRowTop;

    canvas.setFont(Gothic, 16);
    canvas.setPen(1);
    canvas.DrawTextInRect(canvas.RectToDevice(600, 100, 1800, 200), QStringLiteral("計　算　書"), AlignCentre, 0);

    canvas.setFont(Mincho, 10);
    canvas.DrawTextInRect(canvas.RectToDevice(1600, 160, 2300, 220),
        QStringLiteral("Page. ") + QString::number(pageNumber), AlignRightEdge, 10);
    canvas.DrawTextInRect(canvas.RectToDevice(200, 160, 1200, 220),
        QStringLiteral("（利息制限法所定の制限金利で計算）"), AlignLeftEdge, 0);

    canvas.Shade(200, p, 2300, p + 80);
    canvas.Shade(200, 220, 450, 300);
    canvas.Shade(1450, 220, 1650, 300);

    canvas.setPen(5);
    canvas.RoundBox(200, 220, 2300, 300);

    canvas.setFont(Gothic, 12);
    canvas.setPen(1);
    for (const int x : {450, 1450, 1650})
        canvas.Line(x, 220, x, 300);
    canvas.DrawTextInRect(canvas.RectToDevice(200, 220, 450, 300), QStringLiteral("債権者名"), AlignCentre, 0);
    canvas.DrawTextInRect(canvas.RectToDevice(1450, 220, 1650, 300), QStringLiteral("債務者"), AlignCentre, 0);
    DrawFittedText(canvas, canvas.RectToDevice(480, 220, 1430, 300), values.creditor, 0);
    DrawFittedText(canvas, canvas.RectToDevice(1650, 220, 2300, 300), values.debtor, 30);

    if (layout.hasStart || layout.hasRemarks) {
        canvas.setPen(5);
        // The info box ends 20 units above the table, matching the gap StatementLayoutFor leaves
        // below it.
        canvas.RoundBox(200, 320, 2300, p - 20);
        canvas.setPen(3);
        if (layout.hasStart) {
            canvas.Shade(200, 320, 540, 400);
            canvas.Shade(980, 320, 1400, 400);
            for (const int x : {540, 980, 1400, 1800})
                canvas.Line(x, 320, x, 400);
            const QString balance = QString::fromStdString(FormatNumber(U8(u8"#,##0\"円\""), values.openingBalance));
            canvas.DrawTextInRect(canvas.RectToDevice(1400, 320, 1800, 400), balance, AlignRightEdge, 20);
        }
        const int remarksBottom = layout.remarksTop + StatementRemarksHeight;
        // The separating line is needed only when both the start date line and the remarks are
        // present.
        if (layout.hasStart && layout.hasRemarks)
            canvas.Line(200, layout.remarksTop, 2300, layout.remarksTop);
        if (layout.noteInBox)
            canvas.Line(200, remarksBottom, 2300, remarksBottom);
        canvas.setFontSize(10);
        if (layout.hasStart) {
            canvas.DrawTextInRect(
                canvas.RectToDevice(200, 320, 540, 400), QStringLiteral("計算開始年月日"), AlignCentre, 0);
            canvas.DrawTextInRect(
                canvas.RectToDevice(980, 320, 1400, 400), QStringLiteral("計算開始時点の残高"), AlignCentre, 0);
            canvas.DrawTextInRect(canvas.RectToDevice(540, 320, 980, 400), values.startDateText, AlignCentre, 0);
        }
        // The case's remarks keep their own line (two when long); the note has the line below.
        if (layout.hasRemarks)
            DrawFittedText(canvas, canvas.RectToDevice(230, layout.remarksTop, 2270, remarksBottom), values.remarks, 0);
        if (layout.noteInBox)
            DrawFittedText(canvas, canvas.RectToDevice(230, remarksBottom, 2270, remarksBottom + StatementNoteHeight),
                values.rateNote, 0);
    }

    canvas.setPen(5);
    canvas.RoundBox(200, p, 2300, StatementTableBottom);

    canvas.setPen(1);
    canvas.setFontSize(10);
    const auto& columns = StatementColumns();
    for (int c = 0; c < StatementColumnCount; ++c) {
        // Without a table the headers are empty, but the frame is still drawn.
        const QString header = values.table ? toText(values.table->header(c)) : QString();
        const int top = canvas.deviceY(p + 20);
        // The last column's header, the longest, is a point smaller; a header wider than its column
        // is condensed between the rules.
        if (c == 10)
            canvas.setFontSize(9);
        canvas.DrawTextBetween(
            canvas.deviceX(columns[c].left), canvas.deviceX(columns[c].right), top, header, AlignCentre, 0);
        if (c == 10)
            canvas.setFontSize(10);
        // Column 0's left edge is the frame's own edge, so that column gets no rule.
        if (c != 0)
            canvas.Line(columns[c].left, p, columns[c].left, StatementTableBottom);
    }

    // 3 logical units converted to device dots in the same way as setPen.
    const int ruleWidth = static_cast<int>(static_cast<std::int64_t>(3) * canvas.dotsPerInchX() / 300);
    for (int j = 0; j < layout.rowsPerPage; ++j) {
        const int y = canvas.deviceY(q + StatementRowHeight * j);
        // Rows 0, 5, 10 and so on get a solid rule; all others get a short-dashed one.
        canvas.DrawRule(QPoint(canvas.deviceX(200), y), QPoint(canvas.deviceX(2300), y), ruleWidth, j % 5 == 0 ? 0 : 2);
    }
}

StatementLayout StatementLayoutOf(const StatementValues& values)
{
    return StatementLayoutFor(values.hasStart, values.hasRemarks(), !values.rateNote.isEmpty());
}

int StatementPageCountOf(const StatementValues& values)
{
    return StatementPageCount(values.rowCount, StatementLayoutOf(values).rowsPerPage);
}

// Walks the rows until the table's end or the first row whose column 0 is empty. k is the row's
// place on its page. Rows of pages before the range are only counted. A page's frame is drawn at
// its first row inside the range, and newSheet is called only before pages after the first one
// drawn, so the device must already stand at a fresh page. Returns the number of pages drawn; with
// no table that number is 0.
int DrawStatementPages(StatementCanvas& canvas, const StatementValues& values, const PageRange& range,
    const std::function<void()>& newSheet)
{
    if (!values.table)
        return 0;
    const StatementLayout layout = StatementLayoutOf(values);
    const int perPage = layout.rowsPerPage;
    const auto& columns = StatementColumns();
    const ResultTable& table = *values.table;

    int pageNumber = 1;
    bool framePending = true;
    int k = 0;
    int pagesDrawn = 0;
    PageFigures figures;
    for (int i = 0; i < table.lineCount() && !table.cell(i, 0).empty(); ++i) {
        if (!range.contains(pageNumber)) {
            // Rows of pages before the range are only counted; past its end nothing more is drawn.
            if (pageNumber > range.to)
                break;
            // The last row of a page, where k is perPage − 1, moves the count on: with 48 rows per
            // page, row 47 ends page 1 and row 48 is the first row of page 2.
            if (k >= perPage - 1) {
                ++pageNumber;
                k = 0;
            } else {
                ++k;
            }
            continue;
        }
        bool pageStarts = false;
        if (framePending) {
            DrawStatementFrame(canvas, values, layout, pageNumber);
            ++pagesDrawn;
            k = 0;
            framePending = false;
            pageStarts = true;
        } else if (k > perPage - 1) {
            if (!range.contains(pageNumber + 1)) {
                ++pageNumber;
                k = 0;
                continue;
            }
            if (newSheet)
                newSheet();
            ++pageNumber;
            DrawStatementFrame(canvas, values, layout, pageNumber);
            ++pagesDrawn;
            k = 0;
            pageStarts = true;
        }
        // Frame drawing and fitted texts change the font, so every row restores the figures' font
        // before it is measured and drawn.
        canvas.setFont(Mincho, 10);
        // The scales are measured once per page, from this row over the page's rows.
        if (pageStarts)
            figures.startPage(canvas, table, i, perPage);
        const int top = layout.firstRowTop + StatementRowHeight * k;
        for (int c = 0; c < StatementColumnCount; ++c) {
            const std::string& cell = table.cell(i, c);
            if (cell.empty())
                continue;
            const DeviceRect r = canvas.RectToDevice(columns[c].left, top, columns[c].right, top + StatementRowHeight);
            // Figures use the shared scale of their page's column; other cells condense themselves
            // in DrawTextInRect, with no margin.
            if (columns[c].align == AlignRightEdge)
                canvas.DrawFigureInRect(r, toText(cell), columns[c].margin, figures.scale(c));
            else
                canvas.DrawTextInRect(r, toText(cell), columns[c].align, 0);
        }
        ++k;
    }
    // Without remarks the note goes below the table of the last page, the table keeping its rows.
    const int lastPage = StatementPageCount(values.rowCount, perPage);
    // The last page comes from rowCount, not from the rows walked, and the note is drawn only when
    // that page was drawn in this pass.
    if (pagesDrawn > 0 && range.contains(lastPage) && !values.rateNote.isEmpty() && !layout.noteInBox) {
        canvas.setFont(Mincho, 10);
        DrawFittedText(canvas,
            canvas.RectToDevice(230, StatementNoteBelowTop, 2270, StatementNoteBelowTop + StatementNoteHeight),
            values.rateNote, 0);
    }
    return pagesDrawn;
}

QImage RenderStatementPage(const StatementValues& values, int pageNumber)
{
    // The image is drawn in colour on white; StatementPageImages converts it to grey afterwards.
    QImage image(PreviewPageWidth, PreviewPageHeight, QImage::Format_RGB32);
    // Fonts take their point sizes at the image's resolution, 120 dots per inch.
    const int dotsPerMetre = static_cast<int>(std::lround(PreviewDotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    StatementCanvas canvas(painter, PreviewDotsPerInch, PreviewDotsPerInch);
    // One page, so no newSheet is needed.
    DrawStatementPages(canvas, values, PageRange {pageNumber, pageNumber}, {});
    // The painter is ended before the image is returned.
    painter.end();
    return image;
}

int DeviceDotsPerInchX(const QPagedPaintDevice& device)
{
    // The device's width in dots against its width in inches, counted as 254 tenths of a
    // millimetre per inch against widthMM × 10.
    return RoundHalfEven(device.width(), 254, std::int64_t(device.widthMM()) * 10);
}

int DeviceDotsPerInchY(const QPagedPaintDevice& device)
{
    return RoundHalfEven(device.height(), 254, std::int64_t(device.heightMM()) * 10);
}

QString PaintOnDevice(QPagedPaintDevice& device, const std::function<void(StatementCanvas&)>& draw)
{
    // A device that reports no paper size gets an error text before any painting begins.
    if (device.widthMM() <= 0 || device.heightMM() <= 0)
        return QStringLiteral("用紙の大きさがわかりません。");
    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("出力先を開けません。");
    StatementCanvas canvas(painter, DeviceDotsPerInchX(device), DeviceDotsPerInchY(device));
    draw(canvas);
    // On success the returned text is empty; a failure to finish the output is reported like a
    // failure to begin it.
    if (!painter.end())
        return QStringLiteral("出力を完了できません。");
    return {};
}

QString PrintStatementPages(QPagedPaintDevice& device, const StatementValues& values, const PageRange& range)
{
    // newPage is called only between pages, since the first page is the one opened when painting
    // began.
    return PaintOnDevice(
        device, [&](StatementCanvas& canvas) { DrawStatementPages(canvas, values, range, [&] { device.newPage(); }); });
}

} // namespace rivola
