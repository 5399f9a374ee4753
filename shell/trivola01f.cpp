#include "shell/trivola01f.h"

namespace rivola {

TRivola01F::TRivola01F(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Rivola01F"));
    setWindowTitle(QStringLiteral("Rivola"));
    resize(640, 480);
}

} // namespace rivola
