// The print preview driven as the user drives it: zoom, page stepping, magnifier, clipboard, result.
#include "tests/support/scriptedasker.h"
#include "util/printpreviewdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Pages of one grey level each, with a black mark whose place tells the pages apart.
std::vector<QImage> pages(int count, QSize size)
{
    std::vector<QImage> result;
    for (int i = 0; i < count; ++i) {
        QImage page(size, QImage::Format_Grayscale8);
        page.fill(255);
        // Each page gets a two-pixel zigzag in column width - 1 - 3 * index and the column left of
        // it, alternating by row: on a 944-wide page, page 0 marks columns 943 and 942, page 1
        // columns 940 and 939.
        for (int y = 0; y < size.height(); ++y)
            page.setPixel(size.width() - 1 - i * 3 - (y % 2), y, qRgb(0, 0, 0));
        // A gradient so that every region of the page differs from every other.
        for (int y = 0; y < size.height(); y += 7)
            for (int x = 0; x < size.width(); x += 5)
                page.setPixel(x, y, qRgb((x + y + i * 40) % 200, (x + y + i * 40) % 200, (x + y + i * 40) % 200));
        // The grey dots sit on a 5 by 7 grid with level (x + y + 40 * index) % 200, below the
        // white fill, so both the page and the place on it change a dot's value.
        result.push_back(page);
    }
    return result;
}

// Tool buttons are looked up by object name; findChild gives null when no child has that name.
QToolButton* button(PrintPreviewDialog& preview, const char* name)
{
    return preview.findChild<QToolButton*>(QLatin1String(name));
}

// Declared before the dialog, the images are built first and destroyed after it, so the document
// pointer handed to setDocument stays valid for the dialog's whole life. The defaults are a 944 x
// 1356 page, zoom steps of a quarter of it and a start at half.
struct Preview {
    explicit Preview(
        int pageCount, QSize page = QSize(944, 1356), QSize step = QSize(236, 339), QSize start = QSize(472, 678))
        : images(pages(pageCount, page))
        , window(nullptr)
    {
        // The step is the size added or removed per zoom click and the start the size shown first;
        // with the defaults that is 25 % per click from 50 %.
        window.setDocument(&images, step, start);
        window.show();
    }
    FixedPageImages images;
    PrintPreviewDialog window;
};

TEST(PrintPreviewDialog, StatementZoomStepsGoFrom25To100Percent)
{
    Preview p(2);
    PrintPreviewDialog& w = p.window;
    // The percentage is the start width over the page width, 472 / 944, written with a full-width
    // percent sign.
    EXPECT_EQ(w.zoomText().toStdString(), "50％");
    // The picture plus 40 x 90, or the tool bar's width when that is wider; no taller than the
    // screen has room for (without an owner, with QDialog's guess of a 40-pixel frame).
    EXPECT_EQ(w.height(), std::min(678 + 90, w.screen()->availableGeometry().height() - 40));
    // The width follows the same rule as the height: 472 + 40 = 512 unless the tool bar asks for
    // more.
    EXPECT_EQ(w.width(), std::max(472 + 40, w.minimumSizeHint().width()));
    button(w, "ZoomOutBtn")->click();
    EXPECT_EQ(w.zoomText().toStdString(), "25％");
    EXPECT_EQ(w.displayedSize(), QSize(236, 339));
    // One step, 236 x 339, is the smallest size, so zooming out further is switched off.
    EXPECT_FALSE(button(w, "ZoomOutBtn")->isEnabled());
    EXPECT_EQ(w.shownPicture().size(), QSize(236, 339));

    button(w, "MagnifierBtn")->click();
    EXPECT_TRUE(w.magnifierMode());
    // Each click adds 236 x 339: 472, 708, then 944, the full page.
    for (const char* expected : {"50％", "75％", "100％"}) {
        button(w, "ZoomInBtn")->click();
        EXPECT_EQ(w.zoomText().toStdString(), expected);
        EXPECT_TRUE(button(w, "ZoomOutBtn")->isEnabled());
    }
    EXPECT_FALSE(button(w, "ZoomInBtn")->isEnabled());
    EXPECT_FALSE(button(w, "MagnifierBtn")->isEnabled());
    EXPECT_FALSE(w.magnifierMode()) << "100 % switches the magnifier off";
    // At 100 % the shown picture is the page itself, no longer reduced.
    EXPECT_EQ(w.shownPicture(), p.images.page(0).convertToFormat(QImage::Format_Grayscale8));
}

TEST(PrintPreviewDialog, OpensWholeOnTheScreenAndNoTallerThanItsAvailableHeight)
{
    // The window it previews for, shown, as the wizard or a printed dialog is.
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QRect available = owner.screen()->availableGeometry();
    // The frame adds the title bar and borders; since the whole frame must fit in the available
    // area, the client height may use only what remains.
    const int frameHeight = owner.frameGeometry().height() - owner.geometry().height();
    const int high = available.height();
    struct Case {
        const char* what;
        QSize page, step, start;
    } const cases[] = {
        {"statement at 50 %", {944, 1356}, {236, 339}, {472, 678}},
        {"screen print, portrait", {708, 1017}, {236, 339}, {472, 678}},
        {"screen print, landscape", {1017, 708}, {339, 236}, {678, 472}},
        {"a picture as high as the screen", {600, 2 * high}, {150, high / 2}, {300, high}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own images and dialog, dropped at the end of the loop body; the
        // images come first so they outlive the dialog.
        FixedPageImages images(pages(1, c.page));
        PrintPreviewDialog window(&owner);
        window.setDocument(&images, c.step, c.start);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // For example a 678-high start gives 678 + 90 = 768 where the screen has room; the last
        // case, as tall as the screen, is cut to the available height less the frame.
        EXPECT_EQ(window.height(), std::min(c.start.height() + 90, available.height() - frameHeight));
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.frameGeometry().y() << " + " << window.frameGeometry().height() << " on " << available.height();
        // The page is shown at its zoom whatever the window's size, and scrolls in it.
        EXPECT_EQ(window.shownPicture().size(), c.start);
    }
}

TEST(PrintPreviewDialog, ScreenPrintStepsGiveThirds)
{
    // A 708-wide page with 236-wide steps gives thirds: 472 / 708 is 66.7 %, shown as 66, and one
    // step down, 236 / 708, as 33.
    Preview p(1, QSize(708, 1017), QSize(236, 339), QSize(472, 678));
    PrintPreviewDialog& w = p.window;
    EXPECT_EQ(w.zoomText().toStdString(), "66％");
    button(w, "ZoomOutBtn")->click();
    EXPECT_EQ(w.zoomText().toStdString(), "33％");
    button(w, "ZoomInBtn")->click();
    button(w, "ZoomInBtn")->click();
    // Two steps up from 236 reach 708, the whole page, where zooming in stops.
    EXPECT_EQ(w.zoomText().toStdString(), "100％");
    EXPECT_FALSE(button(w, "ZoomInBtn")->isEnabled());
}

TEST(PrintPreviewDialog, ActualSizeShowsTheCurrentPageAtFullSize)
{
    Preview p(3);
    PrintPreviewDialog& w = p.window;
    // The spin box counts from 1, so value 3 is page index 2.
    w.findChild<QSpinBox*>(QStringLiteral("PageSpin"))->setValue(3);
    button(w, "MagnifierBtn")->click();
    // Actual size jumps straight to 100 %, which, as in stepping, turns the magnifier off and
    // leaves only zooming out.
    button(w, "ActualSizeBtn")->click();
    EXPECT_EQ(w.zoomText().toStdString(), "100％");
    EXPECT_EQ(w.shownPicture(), p.images.page(2));
    EXPECT_FALSE(w.magnifierMode());
    EXPECT_FALSE(button(w, "ZoomInBtn")->isEnabled());
    EXPECT_FALSE(button(w, "MagnifierBtn")->isEnabled());
    EXPECT_TRUE(button(w, "ZoomOutBtn")->isEnabled());
}

TEST(PrintPreviewDialog, APageOfItsOwnShowsNoPagePanel)
{
    // With one page the page panel is hidden and disabled, yet zooming still works: 472 + 236 =
    // 708 of 944 is 75 %.
    Preview one(1);
    auto* panel = one.window.findChild<QWidget*>(QStringLiteral("PagePanel"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->isEnabled());
    button(one.window, "ZoomInBtn")->click();
    EXPECT_EQ(one.window.zoomText().toStdString(), "75％");

    Preview three(3);
    auto* spin = three.window.findChild<QSpinBox*>(QStringLiteral("PageSpin"));
    EXPECT_TRUE(three.window.findChild<QWidget*>(QStringLiteral("PagePanel"))->isVisible());
    // Three pages give a spin from 1 to 3 starting at the first page and a total field reading 3.
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 3);
    EXPECT_EQ(spin->value(), 1);
    EXPECT_EQ(three.window.findChild<QLineEdit*>(QStringLiteral("PageTotal"))->text().toStdString(), "3");
}

TEST(PrintPreviewDialog, TheMagnifierOpensBesideThePreviewOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        bool previewAtLeft;
    } const cases[] = {{"room on the right", true}, {"room on the left only", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A 236 x 339 start keeps the preview narrow, so the assertion below can require room for
        // it, the magnifier's initial width and 8 spare pixels on one screen.
        Preview p(1, QSize(944, 1356), QSize(118, 170), QSize(236, 339));
        PrintPreviewDialog& w = p.window;
        ASSERT_LE(w.frameGeometry().width() + MagnifierWindow::InitialWidth + 8, screen.width());
        // The preview is put against the left or the right edge of the available area, leaving
        // room only on the other side.
        w.move(c.previewAtLeft ? screen.left() : screen.right() + 1 - w.frameGeometry().width(), screen.top() + 20);
        button(w, "MagnifierBtn")->click();
        // A press on the page image in magnifier mode opens the magnifier window.
        QTest::mousePress(w.findChild<QWidget*>(QStringLiteral("PageImage")), Qt::LeftButton, {}, QPoint(100, 100));
        ASSERT_NE(w.magnifier(), nullptr);
        ASSERT_TRUE(w.magnifier()->isVisible());
        const QRect magnifier = w.magnifier()->frameGeometry();
        const QRect preview = w.frameGeometry();
        EXPECT_FALSE(magnifier.intersects(preview));
        EXPECT_TRUE(screen.contains(magnifier));
        // The magnifier is top-aligned with the preview and 4 pixels from it; QRect's right() is
        // the last pixel inside, hence the + 1 and - 1.
        EXPECT_EQ(magnifier.top(), preview.top());
        if (c.previewAtLeft)
            EXPECT_EQ(magnifier.left(), preview.right() + 1 + 4);
        else
            EXPECT_EQ(magnifier.right(), preview.left() - 1 - 4);
    }
}

TEST(PrintPreviewDialog, WithoutRoomBesideThePreviewTheMagnifierLeavesItsButtonsAndPageNumberClear)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Preview p(3, QSize(944, 1356), QSize(118, 170), QSize(236, 339));
    PrintPreviewDialog& w = p.window;
    // Centred and wide enough that neither side of the screen has room for the magnifier.
    const int width = screen.width() - MagnifierWindow::InitialWidth;
    // Taking the magnifier's width off the screen's leaves each side under half of it once the
    // preview is centred, so the magnifier has to overlap the preview.
    w.resize(width, screen.height() - 60);
    w.move(screen.left() + (screen.width() - w.frameGeometry().width()) / 2, screen.top());
    button(w, "MagnifierBtn")->click();
    QTest::mousePress(w.findChild<QWidget*>(QStringLiteral("PageImage")), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_NE(w.magnifier(), nullptr);
    const QRect magnifier = w.magnifier()->frameGeometry();
    ASSERT_TRUE(magnifier.intersects(w.frameGeometry()));
    EXPECT_TRUE(screen.contains(magnifier));
    // Overlap is allowed only away from the tool bar and the page panel.
    for (const char* name : {"ToolBar1", "PagePanel"}) {
        const auto* widget = w.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        // The widget's rectangle is mapped to screen coordinates to compare it with the
        // magnifier's frame geometry.
        const QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        EXPECT_FALSE(magnifier.intersects(shown)) << name;
    }
}

TEST(PrintPreviewDialog, SteppingPagesShowsThemAndTheMagnifierCopiesFromTheShownPage)
{
    Preview p(3);
    PrintPreviewDialog& w = p.window;
    auto* spin = w.findChild<QSpinBox*>(QStringLiteral("PageSpin"));
    // Stepping the spin from 1 to 2 shows page index 1; the reduced picture is that page stretched
    // by StretchKeepingBlack, and it must differ from page 0's.
    spin->stepUp();
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_EQ(w.shownPicture(), StretchKeepingBlack(p.images.page(1), QSize(472, 678)));
    EXPECT_NE(w.shownPicture(), StretchKeepingBlack(p.images.page(0), QSize(472, 678)));
    // One zoom step takes the picture from 472 x 678 to 708 x 1017.
    button(w, "ZoomInBtn")->click();
    EXPECT_EQ(w.shownPicture(), StretchKeepingBlack(p.images.page(1), QSize(708, 1017)));

    button(w, "MagnifierBtn")->click();
    QTest::mousePress(w.findChild<QWidget*>(QStringLiteral("PageImage")), Qt::LeftButton, {}, QPoint(354, 508));
    ASSERT_NE(w.magnifier(), nullptr);
    EXPECT_TRUE(w.magnifier()->isVisible());
    // The point (354, 508) of 708 x 1017 is page point (472, 677); the 226 x 130 region is centred on it.
    EXPECT_EQ(w.magnifier()->picture(), p.images.page(1).copy(472 - 113, 677 - 65, 226, 130));

    // The magnifier follows the pointer.
    QTest::mouseMove(w.findChild<QWidget*>(QStringLiteral("PageImage")), QPoint(100, 100));
    // (100, 100) on the 708-wide picture is page point (133, 133), 100 * 4 / 3 with the fraction
    // dropped, so the region starts at (20, 68).
    EXPECT_EQ(w.magnifier()->picture(), p.images.page(1).copy(133 - 113, 133 - 65, 226, 130));
}

TEST(PrintPreviewDialog, TheMagnifierRegionIsClampedToThePage)
{
    Preview p(1);
    PrintPreviewDialog& w = p.window;
    button(w, "MagnifierBtn")->click();
    auto* image = w.findChild<QWidget*>(QStringLiteral("PageImage"));
    struct Case {
        QPoint at;
        QPoint origin;
    };
    // At the 50 % start one picture pixel is two page pixels: (471, 677) is page point (942,
    // 1354), whose centred origin (829, 1289) is pulled back to (718, 1226) so the 226 x 130
    // region stays on the 944 x 1356 page; near (0, 0) the origin clamps to zero, and (236, 339)
    // gives an unclamped (359, 613).
    const Case cases[] = {
        {{471, 677}, {944 - 226, 1356 - 130}}, // bottom right corner
        {{1, 1}, {0, 0}}, // (0, 0) would be the centre to QTest
        {{471, 0}, {944 - 226, 0}},
        {{0, 677}, {0, 1356 - 130}},
        {{236, 339}, {472 - 113, 678 - 65}},
    };
    for (const Case& c : cases) {
        QTest::mousePress(image, Qt::LeftButton, {}, c.at);
        QTest::mouseRelease(image, Qt::LeftButton, {}, c.at);
        // magnifierOrigin reports the region's clamped top-left for a picture point, and the
        // magnifier's picture must be exactly that part of the page.
        EXPECT_EQ(w.magnifierOrigin(c.at), c.origin) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(w.magnifier()->picture(), p.images.page(0).copy(QRect(c.origin, QSize(226, 130))))
            << c.at.x() << "," << c.at.y() << " size " << w.magnifier()->picture().width() << "x"
            << w.magnifier()->picture().height();
    }
}

TEST(PrintPreviewDialog, ReductionKeepsThinBlackLines)
{
    // One-pixel black lines, row 101 and column 333, on a white page reduced to a quarter each way
    // land on row 101 * 339 / 1356 = 25 and column 333 * 236 / 944 = 83, and every pixel of each
    // must stay black.
    QImage page(944, 1356, QImage::Format_Grayscale8);
    page.fill(255);
    for (int x = 0; x < 944; ++x)
        page.setPixel(x, 101, qRgb(0, 0, 0));
    for (int y = 0; y < 1356; ++y)
        page.setPixel(333, y, qRgb(0, 0, 0));
    const QImage small = StretchKeepingBlack(page, QSize(236, 339));
    for (int x = 0; x < 236; ++x)
        EXPECT_EQ(qGray(small.pixel(x, 101 * 339 / 1356)), 0) << x;
    for (int y = 0; y < 339; ++y)
        EXPECT_EQ(qGray(small.pixel(333 * 236 / 944, y)), 0) << y;
    // Away from the lines the reduction stays white.
    EXPECT_EQ(qGray(small.pixel(10, 10)), 255);
    // A smooth reduction would have greyed the line out.
    EXPECT_GT(qGray(page.scaled(236, 339, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(10, 25)), 100);
}

TEST(PrintPreviewDialog, CtrlShiftSCopiesTheShownPageToTheClipboard)
{
    // The scripted asker collects the messages the dialog shows, read back through shown().
    test::ScriptedAsker asker;
    Preview p(2);
    // The spin's value 2 is page index 1, the page the clipboard must then hold.
    p.window.findChild<QSpinBox*>(QStringLiteral("PageSpin"))->setValue(2);
    QTest::keyClick(&p.window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].text.toStdString(), "貼り付け完了！！");
    // The clipboard image is converted to the pages' grey format before the comparison.
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_Grayscale8), p.images.page(1));
}

TEST(PrintPreviewDialog, PrintEndsWithAcceptedAndClosingTakesTheMagnifierAlong)
{
    FixedPageImages images(pages(2, QSize(944, 1356)));
    PrintPreviewDialog preview(nullptr);
    preview.setDocument(&images, QSize(236, 339), QSize(472, 678));
    // exec runs its own event loop, so the key and clicks are queued with a zero timer and run
    // once the dialog is up.
    QTimer::singleShot(0, &preview, [&] {
        QTest::keyClick(&preview, Qt::Key_Return); // swallowed
        EXPECT_TRUE(preview.isVisible());
        button(preview, "PrintBtn")->click();
    });
    EXPECT_EQ(preview.exec(), QDialog::Accepted);

    // Shown again, as after a cancelled print dialog; the magnifier goes with the window.
    QTimer::singleShot(0, &preview, [&] {
        button(preview, "MagnifierBtn")->click();
        QTest::mousePress(preview.findChild<QWidget*>(QStringLiteral("PageImage")), Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_TRUE(preview.magnifier() && preview.magnifier()->isVisible());
        button(preview, "CloseBtn")->click();
    });
    EXPECT_EQ(preview.exec(), QDialog::Rejected);
    // After closing, magnifier() gives null, and the page spin still reads the first page.
    EXPECT_EQ(preview.magnifier(), nullptr);
    EXPECT_EQ(preview.findChild<QSpinBox*>(QStringLiteral("PageSpin"))->value(), 1);
}

} // namespace
} // namespace rivola
