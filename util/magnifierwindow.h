#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace rivola {

// The magnifier window of the preview ("拡大表示"): a resizable tool window that shows part of a
// page at full size from its top left corner. Its client size is the size of the part shown.
class MagnifierWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int InitialWidth = 226;
    static constexpr int InitialHeight = 130;

    explicit MagnifierWindow(QWidget* owner);

    QSize regionSize() const;
    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }

private:
    QLabel* m_image;
    QImage m_picture;
};

} // namespace rivola
