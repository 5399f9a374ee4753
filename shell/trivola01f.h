#pragma once

#include <QMainWindow>

namespace rivola {

// The case list main window.
class TRivola01F : public QMainWindow {
    Q_OBJECT

public:
    explicit TRivola01F(QWidget* parent = nullptr);
};

} // namespace rivola
