#pragma once

#include "util/printui.h"

#include <QDate>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QKeyEvent;
class QPainter;
class QWidget;

// The screen print: a picture of the dialog the user is looking at, with its title and the date,
// shown in the print preview and printed from there. Started by Ctrl+P in the dialogs that offer it.
namespace rivola {

// Landscape when the picture is wider than this many screen pixels.
inline constexpr int ScreenPrintPortraitMaxWidth = 640;
// The preview page at 90 dots per inch.
inline constexpr int ScreenPrintPageShort = 708;
inline constexpr int ScreenPrintPageLong = 1017;
inline constexpr int ScreenPrintPreviewDotsPerInch = 90;

bool ScreenPrintLandscape(int pictureWidth);
// The dialog's caption followed by "画面の印刷": the page title and the print job's name.
QString ScreenPrintTitle(const QString& caption);
// "yyyy/mm/dd(aaa)", e.g. "2026/12/16(水)".
QString ScreenPrintDateLine(const QDate& date);

// Where the picture goes on a page of pageSize device pixels: its top left corner 200 units right
// of and 300 units below the page's, 3 units (1/100 inch) per screen pixel of the dialog's outer
// size; a dialog too large for that is fitted to the page less 250 x 400 units, keeping its
// proportions.
QRect ScreenPrintPictureRect(QSize dialogOuter, QSize pageSize, int dotsPerInchX, int dotsPerInchY);

// What one page shows.
struct ScreenPrintContent {
    QImage picture;
    QSize dialogOuter; // screen pixels
    QString title;
    QString dateLine;
};

// Draws the page: the date line at (200, 100), the title at (200, 250), the picture below them.
// The painter's device must give fonts the resolution dotsPerInchX.
void ComposeScreenPrintPage(
    QPainter& painter, int dotsPerInchX, int dotsPerInchY, QSize pageSize, const ScreenPrintContent& content);

// The preview's page: white, 708 x 1017 (portrait) or 1017 x 708 (landscape), 90 dots per inch.
QImage RenderScreenPrintPage(const ScreenPrintContent& content);

// The dialog's window as shown on the screen, frame and title bar included where a window
// manager draws them; where none does (or the screen cannot be read), the dialog's own contents.
QImage CaptureDialogWindow(QWidget* dialog);

// Shows the screen print of dialog in the print preview; its print command leads to the print
// dialog and the printout. Returns when the preview is closed, the print dialog cancelled or the
// page printed.
void ScreenPrint(QWidget* dialog, PrintUi* ui = nullptr);

// Runs ScreenPrint(dialog) on Ctrl+P (Ctrl alone with P) in the dialog and any of its controls
// that exist when this is made, and consumes the key; other keys, Ctrl+Shift+P and Ctrl+Alt+P
// among them, pass on. Owned by the dialog.
class ScreenPrintKey : public QObject {
public:
    explicit ScreenPrintKey(QWidget* dialog, PrintUi* ui = nullptr);

    static bool isScreenPrintKey(const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_dialog;
    PrintUi* m_ui;
};

} // namespace rivola
