/*
 * A print preview that shows one page of a PageImageSource at a time, reduced to the displayed
 * size by StretchKeepingBlack, with zoom steps, a page spinner and a magnifier window. setDocument
 * comes before the first showing: it sets the size, step and first page, and showEvent then sets
 * up the page spinner once. Zoom actions change m_displayed and rebuild the picture from the held
 * page image, and showPage asks the source only when the index changes. Mouse events on the page
 * label reach pressOnPage and moveOnPage through the event filter, which cut the page part under
 * the cursor into the magnifier.
 */
#include "util/printpreviewdialog.h"

#include "platform/os/ask.h"
#include "util/helppage.h"
#include "util/magnifierwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace rivola {

QImage StretchKeepingBlack(const QImage& page, QSize size)
{
    if (page.isNull() || size.isEmpty())
        return {};
    // Enlarging in both directions, or keeping the same size, needs no darkest-pixel search, so a
    // plain nearest-neighbour scale is used.
    if (size.width() >= page.width() && size.height() >= page.height())
        return page.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A reduction works on one grey byte per pixel, so the reduced picture has no colour.
    const QImage grey
        = page.format() == QImage::Format_Grayscale8 ? page : page.convertToFormat(QImage::Format_Grayscale8);
    const int sw = grey.width();
    const int sh = grey.height();
    const int dw = size.width();
    const int dh = size.height();
    // The page columns each shown column stands for: [first[x], first[x + 1]), at least one.
    std::vector<int> firstColumn(static_cast<std::size_t>(dw) + 1);
    for (int x = 0; x <= dw; ++x)
        firstColumn[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * sw / dw);
    QImage result(size, QImage::Format_Grayscale8);
    std::vector<uchar> darkest(static_cast<std::size_t>(sw));
    for (int y = 0; y < dh; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * sh / dh);
        // y1 is at least y0 + 1, so each shown row reads at least one page row even when the
        // height grows while the width shrinks.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * sh / dh));
        // darkest holds, for each page column, the minimum over this band of page rows. It is
        // reset to white for every shown row.
        std::fill(darkest.begin(), darkest.end(), uchar(255));
        for (int sy = y0; sy < std::min(y1, sh); ++sy) {
            const uchar* line = grey.constScanLine(sy);
            for (int sx = 0; sx < sw; ++sx)
                darkest[static_cast<std::size_t>(sx)] = std::min(darkest[static_cast<std::size_t>(sx)], line[sx]);
        }
        uchar* out = result.scanLine(y);
        for (int x = 0; x < dw; ++x) {
            const int x0 = firstColumn[static_cast<std::size_t>(x)];
            // At least one column, so a shown column still reads a page column when the width
            // grows while the height shrinks and first columns repeat.
            const int x1 = std::min(sw, std::max(x0 + 1, firstColumn[static_cast<std::size_t>(x) + 1]));
            uchar value = 255;
            for (int sx = x0; sx < x1; ++sx)
                value = std::min(value, darkest[static_cast<std::size_t>(sx)]);
            out[x] = value;
        }
    }
    return result;
}

namespace {

// Text-only tool buttons that take no focus, so clicking one leaves the keyboard focus where it
// was.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

PrintPreviewDialog::PrintPreviewDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TTesPRVF"));
    SetHelpPage(this, QStringLiteral("preview.html#preview"));
    setWindowTitle(QStringLiteral("印刷プレビュー"));

    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setAutoFillBackground(true);
    QPalette grey = toolBar->palette();
    grey.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    toolBar->setPalette(grey);
    auto* bar = new QHBoxLayout(toolBar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);

    m_closeButton = toolButton(toolBar, "CloseBtn", QStringLiteral("閉じる(&C)"), QStringLiteral("画面を閉じる"));
    m_printButton = toolButton(toolBar, "PrintBtn", QStringLiteral("印刷(&P)"), QString());
    m_pdfButton = toolButton(
        toolBar, "PdfSaveBtn", QStringLiteral("PDF保存(&F)..."), QStringLiteral("PDFファイルに保存します。"));
    m_actualButton = toolButton(toolBar, "ActualSizeBtn", QStringLiteral("実寸"), QStringLiteral("実寸表示(F6)"));
    m_zoomText = new QLineEdit(toolBar);
    m_zoomText->setObjectName(QStringLiteral("ZoomText"));
    m_zoomText->setReadOnly(true);
    m_zoomText->setToolTip(QStringLiteral("表示ｻｲｽﾞ"));
    m_zoomText->setFixedWidth(56);
    m_zoomText->setAlignment(Qt::AlignRight);
    m_zoomText->setFocusPolicy(Qt::NoFocus);
    m_zoomInButton = toolButton(toolBar, "ZoomInBtn", QStringLiteral("拡大"), QStringLiteral("拡大(F7)"));
    m_zoomOutButton = toolButton(toolBar, "ZoomOutBtn", QStringLiteral("縮小"), QStringLiteral("縮小(F8)"));
    m_magnifierButton
        = toolButton(toolBar, "MagnifierBtn", QStringLiteral("部分拡大"), QStringLiteral("一部を拡大表示(F9)"));
    m_magnifierButton->setCheckable(true);
    m_saveImageButton = toolButton(toolBar, "SaveImageBtn", QStringLiteral("画像"), QStringLiteral("画像をﾌｧｲﾙに保存"));
    // The PDF button appears once setPdfSaveAction gets an action. The image button stays hidden,
    // and its command is reached by Ctrl+Shift+S in keyPressEvent.
    m_saveImageButton->hide();
    m_pdfButton->hide();

    m_pagePanel = new QWidget(toolBar);
    m_pagePanel->setObjectName(QStringLiteral("PagePanel"));
    auto* panel = new QHBoxLayout(m_pagePanel);
    panel->setContentsMargins(8, 0, 0, 0);
    panel->setSpacing(2);
    panel->addWidget(new QLabel(QStringLiteral("P."), m_pagePanel));
    m_pageSpin = new QSpinBox(m_pagePanel);
    m_pageSpin->setObjectName(QStringLiteral("PageSpin"));
    m_pageSpin->setToolTip(QStringLiteral("現在の表示ﾍﾟｰｼﾞ（↑と↓で増減）"));
    // The range stays 0..0 until showEvent knows the page count. A value of 0 tells actualSize and
    // copyPageToClipboard not to reread a page.
    m_pageSpin->setRange(0, 0);
    // Arrows only: the number cannot be typed.
    if (auto* edit = m_pageSpin->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    m_pageSpin->setMinimumWidth(64);
    panel->addWidget(m_pageSpin);
    panel->addWidget(new QLabel(QStringLiteral("／"), m_pagePanel));
    m_pageTotal = new QLineEdit(m_pagePanel);
    m_pageTotal->setObjectName(QStringLiteral("PageTotal"));
    m_pageTotal->setReadOnly(true);
    m_pageTotal->setToolTip(QStringLiteral("総ﾍﾟｰｼﾞ数"));
    m_pageTotal->setFixedWidth(48);
    m_pageTotal->setFocusPolicy(Qt::NoFocus);
    panel->addWidget(m_pageTotal);

    for (QWidget* widget : std::initializer_list<QWidget*> {m_closeButton, m_printButton, m_pdfButton, m_actualButton,
             m_zoomText, m_zoomInButton, m_zoomOutButton, m_magnifierButton, m_saveImageButton, m_pagePanel})
        bar->addWidget(widget);
    bar->addStretch(1);

    m_scrollBox = new QScrollArea(this);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Created without a parent, because setWidget makes the scroll area its owner.
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("PageImage"));
    // Scaled contents plus a fixed size of m_displayed keep the label exactly the picture's size,
    // which the point mapping in magnifierOrigin relies on.
    m_image->setScaledContents(true);
    // Mouse tracking lets moves without a pressed button reach moveOnPage as well.
    m_image->setMouseTracking(true);
    m_image->installEventFilter(this);
    m_scrollBox->setWidget(m_image);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_scrollBox, 1);

    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_printButton, &QToolButton::clicked, this, &QDialog::accept);
    connect(m_actualButton, &QToolButton::clicked, this, &PrintPreviewDialog::actualSize);
    connect(m_zoomInButton, &QToolButton::clicked, this, &PrintPreviewDialog::zoomIn);
    connect(m_zoomOutButton, &QToolButton::clicked, this, &PrintPreviewDialog::zoomOut);
    connect(m_magnifierButton, &QToolButton::clicked, this, &PrintPreviewDialog::toggleMagnifier);
    connect(m_saveImageButton, &QToolButton::clicked, this, &PrintPreviewDialog::copyPageToClipboard);
    connect(m_pdfButton, &QToolButton::clicked, this, [this] {
        if (m_savePdf)
            m_savePdf();
    });
    // Spinner changes go straight to showPage, which ignores numbers outside 1..count.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, &PrintPreviewDialog::showPage);
}

PrintPreviewDialog::~PrintPreviewDialog() = default;

void PrintPreviewDialog::setDocument(PageImageSource* pages, QSize zoomStep, QSize displayedSize)
{
    m_pages = pages;
    m_step = zoomStep;
    m_displayed = displayedSize;
    m_currentIndex = 0;
    // The first page is read here, so the picture exists before the first showing. showEvent's
    // showPage(1) then finds index 0 already loaded and does not ask the source again.
    m_currentImage = m_pages && m_pages->pageCount() > 0 ? m_pages->page(0) : QImage();
    rebuildPicture();
    updateZoomText();
    // Zooming out needs room for a full step. For example, with a step width of 100, a displayed
    // width of 150 allows it and 100 does not.
    m_zoomOutButton->setEnabled(m_displayed.width() > m_step.width());
    // At or above the page width, zoom in and the magnifier are both turned off. With no source,
    // the picture does not count as full.
    const bool full = m_pages && m_displayed.width() >= m_pages->pageSize().width();
    m_zoomInButton->setEnabled(!full);
    m_magnifierButton->setEnabled(!full);
    resize(fittedToScreen(QSize(m_displayed.width() + 40, m_displayed.height() + 90)));
}

QSize PrintPreviewDialog::fittedToScreen(QSize wanted) const
{
    // The owner's top-level window decides the screen. Without an owner, the primary screen is
    // used.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    // The frame is taken to be the owner's, as QDialog does when it centres the window on its
    // owner and keeps it on the screen; without a shown owner, QDialog's own guess.
    QSize frame(10, 40);
    if (owner && owner->isVisible())
        frame = owner->frameGeometry().size() - owner->geometry().size();
    return wanted.boundedTo(screen->availableGeometry().size() - frame);
}

void PrintPreviewDialog::setPdfSaveAction(std::function<void()> action)
{
    m_savePdf = std::move(action);
    // The button shows exactly when an action is set, and an empty function hides it again.
    m_pdfButton->setVisible(static_cast<bool>(m_savePdf));
}

QString PrintPreviewDialog::zoomText() const
{
    return m_zoomText->text();
}

void PrintPreviewDialog::showEvent(QShowEvent* event)
{
    // Only the first showing sets up the page panel. Later showings, after another exec(), keep
    // the current page.
    if (!m_firstShown) {
        m_firstShown = true;
        const int count = m_pages ? m_pages->pageCount() : 0;
        // With zero or one page there is nothing to step through, so the panel is hidden and the
        // spinner stays at 0.
        if (count < 2) {
            m_pagePanel->hide();
            m_pagePanel->setEnabled(false);
        } else {
            m_pageSpin->setRange(1, count);
            m_pageTotal->setText(QString::number(count));
            m_pageSpin->setValue(1);
            // Called directly because setRange may already have clamped the spinner to 1, in which
            // case setValue(1) changes nothing and emits nothing.
            showPage(1);
        }
    }
    QDialog::showEvent(event);
}

void PrintPreviewDialog::showPage(int pageNumber)
{
    // Page numbers start at 1. With no source, or a number outside the source's range, the call
    // does nothing.
    if (!m_pages || pageNumber < 1 || pageNumber > m_pages->pageCount())
        return;
    // The source is asked only for a new index or when the held image is null. The picture is
    // rebuilt either way at the current zoom.
    if (pageNumber - 1 != m_currentIndex || m_currentImage.isNull()) {
        m_currentIndex = pageNumber - 1;
        m_currentImage = m_pages->page(m_currentIndex);
    }
    rebuildPicture();
}

void PrintPreviewDialog::rebuildPicture()
{
    m_picture = StretchKeepingBlack(m_currentImage, m_displayed);
    m_image->setPixmap(QPixmap::fromImage(m_picture));
    // The label takes m_displayed even when the page is missing and the picture is null.
    m_image->setFixedSize(m_displayed);
}

void PrintPreviewDialog::updateZoomText()
{
    const int pageWidth = m_pages ? m_pages->pageSize().width() : 0;
    // An integer percent of the page width. For example, a displayed width of 425 on a page 850
    // wide gives 50％; with no source or a zero width it shows 0％.
    const int percent = pageWidth > 0 ? m_displayed.width() * 100 / pageWidth : 0;
    m_zoomText->setText(QString::number(percent) + QStringLiteral("％"));
}

void PrintPreviewDialog::setMagnifierMode(bool on)
{
    m_magnifierMode = on;
    m_magnifierButton->setChecked(on);
    m_image->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    // Leaving the mode hides the magnifier but keeps it for the next press.
    if (!on && m_magnifier)
        m_magnifier->hide();
}

void PrintPreviewDialog::zoomIn()
{
    m_displayed += m_step;
    rebuildPicture();
    updateZoomText();
    // At or past the page width, zoom in and the magnifier turn off, the same rule setDocument
    // applies.
    if (m_pages && m_displayed.width() >= m_pages->pageSize().width()) {
        setMagnifierMode(false);
        m_zoomInButton->setEnabled(false);
        m_magnifierButton->setEnabled(false);
    }
    m_zoomOutButton->setEnabled(true);
}

void PrintPreviewDialog::zoomOut()
{
    m_displayed -= m_step;
    rebuildPicture();
    updateZoomText();
    // Turned off once the width is no more than one step, for example step 100 and displayed 100,
    // so the next step cannot reach zero width.
    if (m_displayed.width() <= m_step.width())
        m_zoomOutButton->setEnabled(false);
    m_zoomInButton->setEnabled(true);
    // Below full size again, zoom in and the magnifier come back.
    m_magnifierButton->setEnabled(true);
}

void PrintPreviewDialog::actualSize()
{
    if (!m_pages)
        return;
    // The spinner's page is read first, so the full-size picture is of the page the spinner names.
    if (m_pageSpin->value() > 0)
        showPage(m_pageSpin->value());
    // Exactly the page size, so StretchKeepingBlack scales without reducing anything.
    m_displayed = m_pages->pageSize();
    rebuildPicture();
    m_zoomText->setText(QStringLiteral("100％"));
    m_zoomInButton->setEnabled(false);
    setMagnifierMode(false);
    m_magnifierButton->setEnabled(false);
    m_zoomOutButton->setEnabled(true);
}

void PrintPreviewDialog::toggleMagnifier()
{
    setMagnifierMode(!m_magnifierMode);
}

void PrintPreviewDialog::copyPageToClipboard()
{
    if (m_pageSpin->value() > 0)
        showPage(m_pageSpin->value());
    // The page image is copied at its own resolution, not the reduced picture on screen.
    QApplication::clipboard()->setImage(m_currentImage);
    Ask(AskKind::Information, QStringLiteral("貼り付け完了！！"));
}

QPoint PrintPreviewDialog::magnifierOrigin(QPoint at) const
{
    const QSize page = m_currentImage.size();
    // Before the first press no magnifier exists, so the window's initial client size is used.
    const QSize region = m_magnifier ? m_magnifier->regionSize()
                                     : QSize(MagnifierWindow::InitialWidth, MagnifierWindow::InitialHeight);
    // A displayed point maps to the page by the ratio of the sizes. For example, a page 2000 wide
    // shown 500 wide turns x 100 into page x 400.
    const int px = m_displayed.width() > 0 ? at.x() * page.width() / m_displayed.width() : 0;
    const int py = m_displayed.height() > 0 ? at.y() * page.height() / m_displayed.height() : 0;
    // Centred on that point, then pushed in from the right and bottom edges. For example, a region
    // 226 wide at page x 1950 of 2000 starts at 1837, which would end at 2063, so it moves to
    // 1774.
    int ax = std::max(0, px - region.width() / 2);
    if (ax + region.width() > page.width())
        ax = page.width() - region.width();
    int ay = std::max(0, py - region.height() / 2);
    if (ay + region.height() > page.height())
        ay = page.height() - region.height();
    return {ax, ay};
}

void PrintPreviewDialog::refreshMagnifier(QPoint at)
{
    const QPoint origin = magnifierOrigin(at);
    // Callers check m_magnifier first. The cut is as large as the window's client area, so the
    // window shows page pixels one to one.
    m_magnifier->setPicture(m_currentImage.copy(QRect(origin, m_magnifier->regionSize())));
}

void PrintPreviewDialog::pressOnPage(QPoint at)
{
    // The window is created on the first press even outside magnifier mode, and stays hidden until
    // the mode is on.
    if (!m_magnifier)
        m_magnifier = new MagnifierWindow(this);
    if (!m_magnifierMode)
        return;
    refreshMagnifier(at);
    m_magnifier->show();
    // Placed once its size as shown is known; afterwards it stays where the user moves it.
    if (!m_magnifierPlaced) {
        placeMagnifier();
        m_magnifierPlaced = true;
    }
}

void PrintPreviewDialog::placeMagnifier()
{
    // Beside the preview, level with its top: on the right where the screen has room, else on the
    // left. Where neither side has room it goes to the screen's lower right corner, over the page
    // rather than over the preview's buttons and page number; always on the screen.
    const QRect preview = frameGeometry();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : preview;
    // Frame sizes are used on both sides, so title bars and borders stay on the screen too.
    const QSize size = m_magnifier->frameGeometry().size();
    constexpr int gap = 4;
    // lowest is the top edge that puts the window's bottom on the screen's bottom, but never above
    // the screen's top for a window taller than the screen.
    const int lowest = std::max(screen.top(), screen.bottom() + 1 - size.height());
    int x = preview.right() + 1 + gap;
    int y = std::clamp(preview.top(), screen.top(), lowest);
    // For example, with a screen from 0 to 1919 and a magnifier 250 wide, a preview right edge of
    // 1500 gives x 1505, ending at 1755, which fits. A right edge of 1700 would end at 1955, so
    // the window goes to the left.
    if (x + size.width() > screen.right() + 1)
        x = preview.left() - gap - size.width();
    if (x < screen.left()) {
        x = screen.right() + 1 - size.width();
        y = lowest;
    }
    m_magnifier->move(x, y);
}

void PrintPreviewDialog::moveOnPage(QPoint at)
{
    if (!m_magnifier || !m_magnifierMode)
        return;
    refreshMagnifier(at);
    // repaint paints at once instead of waiting for the event loop, so both windows keep up with
    // the moving cursor.
    m_magnifier->repaint();
    m_image->repaint();
}

bool PrintPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_image) {
        if (event->type() == QEvent::MouseButtonPress)
            pressOnPage(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseMove)
            moveOnPage(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    // The base class still decides whether the event goes on to the label.
    return QDialog::eventFilter(watched, event);
}

void PrintPreviewDialog::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() == Qt::Key_S && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) {
        copyPageToClipboard();
        return;
    }
    // Return and Enter stop here and never reach QDialog's handling. Escape still reaches QDialog
    // and rejects.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // swallowed
    QDialog::keyPressEvent(event);
}

void PrintPreviewDialog::done(int result)
{
    if (m_magnifier) {
        // The magnifier is deleted each time exec() ends. The QPointer then reads null, and the
        // next press makes a new window.
        m_magnifier->close();
        delete m_magnifier.data();
    }
    QDialog::done(result);
}

} // namespace rivola
