#include "shell/lockwaitwindow.h"
#include "util/helppage.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace rivola {

LockWaitWindow::LockWaitWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("LockWaitWindow"));
    SetHelpPage(this, QStringLiteral("lockwait.html"));
    m_label->setObjectName(QStringLiteral("LockWaitLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    setWindowTitle(QStringLiteral("Rivola"));
    setStyleSheet(QStringLiteral("#LockWaitWindow { background: rgb(228, 228, 228); border: 1px solid gray; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(m_label);
}

QString LockWaitWindow::TextAfter(int waitedMs)
{
    return QStringLiteral("他のパソコンがデータベースを準備中です。しばらくお待ち下さい…\n（%1秒経過）")
        .arg(waitedMs / 1000);
}

void LockWaitWindow::waiting(int waitedMs)
{
    m_label->setText(TextAfter(waitedMs));
    if (!isVisible()) {
        adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
        raise();
    }
    QApplication::processEvents();
}

void LockWaitWindow::finished()
{
    hide();
    QApplication::processEvents();
}

void LockWaitWindow::Pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace rivola
