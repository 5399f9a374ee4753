#pragma once

#include "util/magnifierwindow.h"
#include "util/pageimages.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QWidget;

namespace rivola {

// The pixels of page stretched to size. A reduction keeps black: each pixel shown is the darkest
// of the page pixels it stands for, so thin rules and text stay visible at small zoom.
QImage StretchKeepingBlack(const QImage& page, QSize size);

// The print preview ("印刷プレビュー"): shows the pages of a document one at a time at a few zoom
// levels, with a magnifier. It never prints: exec() ends with Accepted for "印刷(&P)" and with
// Rejected for "閉じる(&C)" or the close box, and may be run again.
class PrintPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintPreviewDialog(QWidget* owner);
    ~PrintPreviewDialog() override;

    // Set-up by the caller before the first showing: the pages (kept by the caller), the zoom step
    // and the displayed size; the picture of the first page is made here and the window sized to
    // the picture plus 40 x 90, but no larger than the available area of the owner's screen, so
    // that it opens whole on the screen (the page scrolls in it).
    void setDocument(PageImageSource* pages, QSize zoomStep, QSize displayedSize);
    // Shows the "PDF保存(&F)..." button, which runs action.
    void setPdfSaveAction(std::function<void()> action);

    int currentPage() const { return m_currentIndex; } // from 0
    QSize displayedSize() const { return m_displayed; }
    QString zoomText() const;
    bool magnifierMode() const { return m_magnifierMode; }
    MagnifierWindow* magnifier() const { return m_magnifier; }
    QImage shownPicture() const { return m_picture; }

    // Actions of the tool bar, also run by its buttons.
    void zoomIn();
    void zoomOut();
    void actualSize();
    void toggleMagnifier();
    void copyPageToClipboard();
    // The magnifier for a press or a move at a point of the page image control.
    void pressOnPage(QPoint at);
    void moveOnPage(QPoint at);

    // The part of the page the magnifier shows for a point of the displayed picture.
    QPoint magnifierOrigin(QPoint at) const;
    // Puts the magnifier beside the preview window when it first opens.
    void placeMagnifier();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QSize fittedToScreen(QSize wanted) const;
    void showPage(int pageNumber);
    void rebuildPicture();
    void updateZoomText();
    void setMagnifierMode(bool on);
    void refreshMagnifier(QPoint at);

    PageImageSource* m_pages = nullptr;
    int m_currentIndex = 0;
    QImage m_currentImage;
    QImage m_picture;
    QSize m_step;
    QSize m_displayed;
    bool m_magnifierMode = false;
    bool m_firstShown = false;
    QPointer<MagnifierWindow> m_magnifier;
    bool m_magnifierPlaced = false;
    std::function<void()> m_savePdf;

    QToolButton* m_closeButton;
    QToolButton* m_printButton;
    QToolButton* m_actualButton;
    QLineEdit* m_zoomText;
    QToolButton* m_zoomInButton;
    QToolButton* m_zoomOutButton;
    QToolButton* m_magnifierButton;
    QWidget* m_pagePanel;
    QSpinBox* m_pageSpin;
    QLineEdit* m_pageTotal;
    QToolButton* m_saveImageButton;
    QToolButton* m_pdfButton;
    QScrollArea* m_scrollBox;
    QLabel* m_image;
};

} // namespace rivola
