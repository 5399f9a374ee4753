#include "util/screenprint.h"

#include "platform/os/ask.h"
#include "platform/os/fonts.h"
#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "util/helppage.h"
#include "util/pageimages.h"
#include "util/printpreviewdialog.h"
#include "util/printunits.h"
#include "util/waitcursor.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace rivola {
namespace {

const QString Gothic = QStringLiteral("ＭＳ ゴシック");

// Page positions in 1/300 inch.
constexpr int TextLeft = 200;
constexpr int DateTop = 100;
constexpr int TitleTop = 250;
constexpr int PictureLeft = 200;
constexpr int PictureTop = 300;
// The free area for a fitted picture: the page less these.
constexpr int ReservedWidth = 250;
constexpr int ReservedHeight = 400;
// One screen pixel is three units, 1/100 inch.
constexpr int UnitsPerPixel = 3;

QString toText(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The preview page's size, the displayed size at 66 % and the zoom step, by orientation.
QSize previewPageSize(bool landscape)
{
    return landscape ? QSize(ScreenPrintPageLong, ScreenPrintPageShort)
                     : QSize(ScreenPrintPageShort, ScreenPrintPageLong);
}

QSize previewDisplayedSize(bool landscape)
{
    return landscape ? QSize(678, 472) : QSize(472, 678);
}

QSize previewZoomStep(bool landscape)
{
    return landscape ? QSize(339, 236) : QSize(236, 339);
}

// Prints the page on a printer the print dialog confirmed. Returns an empty text or what went wrong.
QString printOn(QPrinter& printer, const ScreenPrintContent& content, bool landscape)
{
    const WaitCursor wait;
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(content.title);
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("出力先を開けません。");
    // The printer's own logical resolution; fonts on a printer take it as well.
    ComposeScreenPrintPage(
        painter, printer.logicalDpiX(), printer.logicalDpiY(), QSize(printer.width(), printer.height()), content);
    if (!painter.end())
        return QStringLiteral("出力を完了できません。");
    return {};
}

} // namespace

bool ScreenPrintLandscape(int pictureWidth)
{
    return pictureWidth > ScreenPrintPortraitMaxWidth;
}

QString ScreenPrintTitle(const QString& caption)
{
    return caption + QStringLiteral("画面の印刷");
}

QString ScreenPrintDateLine(const QDate& date)
{
    return toText(FormatDate(U8(u8"yyyy/mm/dd\"(\"aaa\")\""), DayNumberFromYmd(date.year(), date.month(), date.day())));
}

QRect ScreenPrintPictureRect(QSize dialogOuter, QSize pageSize, int dotsPerInchX, int dotsPerInchY)
{
    const std::int64_t p = LogicalToDevice(dialogOuter.width(), dotsPerInchX);
    const std::int64_t a = LogicalToDevice(dialogOuter.height(), dotsPerInchY);
    const std::int64_t w = pageSize.width() - LogicalToDevice(ReservedWidth, dotsPerInchX);
    const std::int64_t h = pageSize.height() - LogicalToDevice(ReservedHeight, dotsPerInchY);
    const QPoint origin(LogicalToDevice(PictureLeft, dotsPerInchX), LogicalToDevice(PictureTop, dotsPerInchY));
    if (p <= 0 || a <= 0 || w <= 0 || h <= 0)
        return QRect(origin, QSize(0, 0));
    if (UnitsPerPixel * p <= w && UnitsPerPixel * a <= h)
        return QRect(origin, QSize(static_cast<int>(UnitsPerPixel * p), static_cast<int>(UnitsPerPixel * a)));
    // Fitted: the side that reaches the free area first sets the scale (h / w > a / p, cross-multiplied).
    if (h * p > a * w)
        return QRect(origin, QSize(static_cast<int>(w), static_cast<int>(w * a / p)));
    return QRect(origin, QSize(static_cast<int>(h * p / a), static_cast<int>(h)));
}

void ComposeScreenPrintPage(
    QPainter& painter, int dotsPerInchX, int dotsPerInchY, QSize pageSize, const ScreenPrintContent& content)
{
    // The two lines in "ＭＳ ゴシック" 10 point, whole black pixels as a printer driver draws them,
    // each from its top edge at the text's left position.
    QFont font(FontFamilyFor(Gothic));
    font.setPointSize(10);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setKerning(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black));
    painter.setFont(font);
    const QFontMetrics metrics(painter.font(), painter.device());
    const int left = LogicalToDevice(TextLeft, dotsPerInchX);
    painter.drawText(QPoint(left, LogicalToDevice(DateTop, dotsPerInchY) + metrics.ascent()), content.dateLine);
    painter.drawText(QPoint(left, LogicalToDevice(TitleTop, dotsPerInchY) + metrics.ascent()), content.title);
    const QRect target = ScreenPrintPictureRect(content.dialogOuter, pageSize, dotsPerInchX, dotsPerInchY);
    if (!content.picture.isNull() && !target.isEmpty())
        painter.drawImage(target, content.picture);
}

QImage RenderScreenPrintPage(const ScreenPrintContent& content)
{
    const bool landscape = ScreenPrintLandscape(content.dialogOuter.width());
    const QSize size = previewPageSize(landscape);
    QImage image(size, QImage::Format_RGB32);
    // Fonts take their point sizes at the image's resolution, 90 dots per inch.
    const int dotsPerMetre = static_cast<int>(std::lround(ScreenPrintPreviewDotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    ComposeScreenPrintPage(painter, ScreenPrintPreviewDotsPerInch, ScreenPrintPreviewDotsPerInch, size, content);
    painter.end();
    return image;
}

QImage CaptureDialogWindow(QWidget* dialog)
{
    QWidget* window = dialog->window();
    const QRect frame = window->frameGeometry();
    // A frame drawn by a window manager is only on the screen: read that area back.
    if (frame != window->geometry()) {
        if (QScreen* screen = window->screen()) {
            const QPoint at = frame.topLeft() - screen->geometry().topLeft();
            const QPixmap shot = screen->grabWindow(0, at.x(), at.y(), frame.width(), frame.height());
            if (!shot.isNull())
                return shot.toImage();
        }
    }
    return window->grab().toImage();
}

void ScreenPrint(QWidget* dialog, PrintUi* ui)
{
    PrintUi plainUi;
    PrintUi& out = ui ? *ui : plainUi;
    QWidget* window = dialog->window();

    ScreenPrintContent content;
    content.dialogOuter = window->frameGeometry().size();
    content.title = ScreenPrintTitle(window->windowTitle());
    content.dateLine = ScreenPrintDateLine(out.today());
    content.picture = CaptureDialogWindow(window);
    const bool landscape = ScreenPrintLandscape(content.dialogOuter.width());

    // The page, its list and the preview live for this call and go on every way out.
    std::unique_ptr<FixedPageImages> pages;
    PrintPreviewDialog preview(window);
    SetHelpPage(&preview, QStringLiteral("preview.html#screenprint"));
    {
        const WaitCursor wait;
        pages = std::make_unique<FixedPageImages>(std::vector<QImage> {RenderScreenPrintPage(content)});
        preview.setDocument(pages.get(), previewZoomStep(landscape), previewDisplayedSize(landscape));
    }
    if (out.runPreview(preview) != QDialog::Accepted)
        return;

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFromTo(1, 1);
    printer.setPrintRange(QPrinter::AllPages);
    if (!out.askPrintDialog(printer, window))
        return;
    const QString problem = printOn(printer, content, landscape);
    if (!problem.isEmpty())
        Ask(AskKind::Error, QStringLiteral("印刷できませんでした。\n") + problem);
}

ScreenPrintKey::ScreenPrintKey(QWidget* dialog, PrintUi* ui)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_ui(ui)
{
    dialog->installEventFilter(this);
    for (QWidget* control : dialog->findChildren<QWidget*>())
        control->installEventFilter(this);
}

bool ScreenPrintKey::isScreenPrintKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_P && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool ScreenPrintKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!isScreenPrintKey(*key))
        return QObject::eventFilter(watched, event);
    // Taking the shortcut override keeps a control's or a button's own use of the key away.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (!key->isAutoRepeat())
        ScreenPrint(m_dialog, m_ui);
    return true;
}

} // namespace rivola
