#include "statement/claimsummary.h"

#include "statement/claimsummarylayout.h"
#include "statement/fittedtext.h"
#include "statement/statementpainter.h"
#include "statement/statementpdf.h"

#include <QPdfWriter>

#include <algorithm>
#include <vector>

namespace rivola {
namespace {

const QString Mincho = QStringLiteral("ＭＳ 明朝");
const QString Gothic = QStringLiteral("ＭＳ ゴシック");

constexpr int Left = ClaimSummaryLeft;
constexpr int Right = ClaimSummaryRight;

void heading(StatementCanvas& canvas, int top, const QString& text)
{
    canvas.setFont(Gothic, 11);
    canvas.DrawTextInRect(canvas.RectToDevice(Left, top, Right, top + 60), text, AlignLeftEdge, 0);
}

// A row of label and value cells in a rounded box; labels shaded and centred, values fitted.
void labelledRow(StatementCanvas& canvas, int top, int bottom, const std::vector<int>& edges,
    const std::vector<QString>& cells, bool boxed)
{
    for (std::size_t i = 0; i + 1 < edges.size(); i += 2)
        canvas.Shade(edges[i], top, edges[i + 1], bottom);
    if (boxed) {
        canvas.setPen(5);
        canvas.RoundBox(Left, top, Right, bottom);
    }
    canvas.setPen(1);
    for (std::size_t i = 1; i + 1 < edges.size(); ++i)
        canvas.Line(edges[i], top, edges[i], bottom);
    for (std::size_t i = 0; i + 1 < edges.size() && i < cells.size(); ++i) {
        const DeviceRect r = canvas.RectToDevice(edges[i], top, edges[i + 1], bottom);
        if (i % 2 == 0) {
            canvas.setFont(Gothic, 10);
            canvas.DrawTextInRect(r, cells[i], AlignCentre, 0);
        } else {
            canvas.setFont(Mincho, 11);
            DrawFittedText(canvas, r, cells[i], 25);
        }
    }
}

void drawLines(StatementCanvas& canvas, const ClaimSheet& sheet, const ClaimSummaryLayout& layout)
{
    const auto& edges = ClaimLineEdges();
    const int headerBottom = ClaimLinesTop + ClaimLinesHeaderHeight;
    canvas.Shade(Left, ClaimLinesTop, Right, headerBottom);
    canvas.setPen(5);
    canvas.RoundBox(Left, ClaimLinesTop, Right, layout.linesBottom);
    canvas.setPen(1);
    canvas.Line(Left, headerBottom, Right, headerBottom);
    canvas.setFont(Gothic, 10);
    for (int c = 0; c < ClaimLineColumns; ++c) {
        if (c > 0)
            canvas.Line(edges[c], ClaimLinesTop, edges[c], layout.linesBottom);
        canvas.DrawTextInRect(canvas.RectToDevice(edges[c], ClaimLinesTop, edges[c + 1], headerBottom),
            ClaimLineHeader(c), AlignCentre, 0);
    }
    // Thin lines keep their text inside: the size follows the line's height.
    const int size = std::clamp(layout.lineHeight * 10 / ClaimLineHeight, 4, 10);
    canvas.setFont(Mincho, size);
    for (std::size_t i = 0; i < sheet.lines.size(); ++i) {
        const int top = headerBottom + layout.lineHeight * static_cast<int>(i);
        if (i > 0)
            canvas.DrawRule(QPoint(canvas.deviceX(Left), canvas.deviceY(top)),
                QPoint(canvas.deviceX(Right), canvas.deviceY(top)), 0, 2);
        for (int c = 0; c < ClaimLineColumns; ++c) {
            const DeviceRect r = canvas.RectToDevice(edges[c], top, edges[c + 1], top + layout.lineHeight);
            canvas.DrawTextInRect(r, sheet.lines[i].cells[static_cast<std::size_t>(c)],
                IsClaimAmountColumn(c) ? AlignRightEdge : AlignCentre, IsClaimAmountColumn(c) ? 20 : 0);
        }
    }
}

void drawTotals(StatementCanvas& canvas, const ClaimSheet& sheet, const ClaimSummaryLayout& layout)
{
    const auto& edges = ClaimTotalEdges();
    const int headerBottom = layout.totalsTop + ClaimLinesHeaderHeight;
    canvas.Shade(Left, layout.totalsTop, Right, headerBottom);
    canvas.Shade(edges[0], headerBottom, edges[1], layout.totalsBottom);
    canvas.setPen(5);
    canvas.RoundBox(Left, layout.totalsTop, Right, layout.totalsBottom);
    canvas.setPen(1);
    canvas.Line(Left, headerBottom, Right, headerBottom);
    for (int c = 1; c < 4; ++c)
        canvas.Line(edges[c], layout.totalsTop, edges[c], layout.totalsBottom);
    canvas.setFont(Gothic, 10);
    for (int c = 0; c < 3; ++c)
        canvas.DrawTextInRect(canvas.RectToDevice(edges[c + 1], layout.totalsTop, edges[c + 2], headerBottom),
            ClaimTotalColumnName(c, sheet.separateChosen), AlignCentre, 0);
    for (int row = 0; row < ClaimTotalRows; ++row) {
        const int top = headerBottom + ClaimLineHeight * row;
        if (row > 0)
            canvas.Line(Left, top, Right, top);
        canvas.setFont(Gothic, 10);
        canvas.DrawTextInRect(canvas.RectToDevice(edges[0], top, edges[1], top + ClaimLineHeight),
            ClaimTotalRowName(row), AlignCentre, 0);
        canvas.setFont(Mincho, 11);
        for (int c = 0; c < 3; ++c)
            canvas.DrawTextInRect(canvas.RectToDevice(edges[c + 1], top, edges[c + 2], top + ClaimLineHeight),
                sheet.totals[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)], AlignRightEdge, 30);
    }
}

} // namespace

QString ClaimSummaryJobTitle()
{
    return QStringLiteral("過払金の請求");
}

void DrawClaimSummary(StatementCanvas& canvas, const ClaimSheet& sheet)
{
    const ClaimSummaryLayout layout = ClaimSummaryLayoutFor(static_cast<int>(sheet.lines.size()));

    canvas.setFont(Gothic, 16);
    canvas.setPen(1);
    canvas.DrawTextInRect(canvas.RectToDevice(600, 100, 1800, 200), QStringLiteral("過払金の請求"), AlignCentre, 0);
    canvas.setFont(Mincho, 10);
    canvas.DrawTextInRect(canvas.RectToDevice(Left, 170, 1400, 230),
        QStringLiteral("（利息制限法所定の制限金利で計算）"), AlignLeftEdge, 0);

    labelledRow(canvas, 240, 320, {200, 450, 1450, 1650, 2300},
        {QStringLiteral("債権者名"), sheet.creditor, QStringLiteral("債務者"), sheet.debtor}, true);

    canvas.setPen(5);
    canvas.RoundBox(Left, 340, Right, 500);
    labelledRow(canvas, 340, 420, {200, 450, 1250, 1500, 2300},
        {QStringLiteral("請求日"), sheet.claimDay, QStringLiteral("取引の扱い"), sheet.way}, false);
    canvas.setPen(1);
    canvas.Line(Left, 420, Right, 420);
    labelledRow(canvas, 420, 500, {200, 450, 1250, 1500, 2300},
        {QStringLiteral("知った日"), sheet.knewDay.isEmpty() ? QStringLiteral("—") : sheet.knewDay,
            QStringLiteral("催告日"), sheet.demandDay.isEmpty() ? QStringLiteral("—") : sheet.demandDay},
        false);

    heading(canvas, 530, QStringLiteral("取引ごとの請求（") + sheet.way + QStringLiteral("）"));
    drawLines(canvas, sheet, layout);

    heading(canvas, layout.totalsHeading, QStringLiteral("一連と分断の比較"));
    drawTotals(canvas, sheet, layout);

    labelledRow(canvas, layout.feeTop, layout.feeBottom, {200, 400, 900, 1100, 1500, 1700, 2300},
        {QStringLiteral("訴額"), sheet.claimValue, QStringLiteral("印紙額"), sheet.stampFee, QStringLiteral("管轄"),
            sheet.court},
        true);

    heading(canvas, layout.reliefHeading, QStringLiteral("請求の趣旨"));
    canvas.setPen(5);
    canvas.RoundBox(Left, layout.reliefTop, Right, layout.reliefBottom);
    canvas.setFont(Mincho, 12);
    DrawWrappedText(
        canvas, canvas.RectToDevice(Left, layout.reliefTop, Right, layout.reliefBottom), sheet.reliefSought, 40);
}

QString PrintClaimSummaryOn(QPagedPaintDevice& device, const ClaimSheet& sheet)
{
    return PaintOnDevice(device, [&](StatementCanvas& canvas) { DrawClaimSummary(canvas, sheet); });
}

QString WriteClaimSummaryPdf(const ClaimSheet& sheet, const QString& path)
{
    return WritePdfFile(
        path, ClaimSummaryJobTitle(), [&](QPdfWriter& writer) { return PrintClaimSummaryOn(writer, sheet); });
}

} // namespace rivola
