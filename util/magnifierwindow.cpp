/*
 * A tool window owned by the preview that shows a picture unscaled from its top left corner. The
 * preview reads regionSize() to cut that much of the page and hands the cut to setPicture(), which
 * also keeps it for picture().
 */
#include "util/magnifierwindow.h"
#include "util/helppage.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace rivola {

MagnifierWindow::MagnifierWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool)
    , m_image(new QLabel(this))
{
    setObjectName(QStringLiteral("TTesPRV2F"));
    SetHelpPage(this, QStringLiteral("preview.html#magnifier"));
    setWindowTitle(QStringLiteral("拡大表示"));
    // The white background fills whatever the picture leaves uncovered, as when the window is
    // larger than the part it was given.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_image);
    resize(InitialWidth, InitialHeight);
}

QSize MagnifierWindow::regionSize() const
{
    return size();
}

void MagnifierWindow::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_image->setPixmap(QPixmap::fromImage(picture));
}

} // namespace rivola
