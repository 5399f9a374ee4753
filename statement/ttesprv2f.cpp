#include "statement/ttesprv2f.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace rivola {

TTesPRV2F::TTesPRV2F(QWidget* owner)
    : QWidget(owner, Qt::Tool)
    , m_image(new QLabel(this))
{
    setObjectName(QStringLiteral("TTesPRV2F"));
    setWindowTitle(QStringLiteral("拡大表示"));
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

QSize TTesPRV2F::regionSize() const
{
    return size();
}

void TTesPRV2F::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_image->setPixmap(QPixmap::fromImage(picture));
}

} // namespace rivola
