#include "recalcui/historytooldialog.h"

#include "platform/os/ask.h"
#include "platform/os/fonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace rivola {

namespace {

constexpr int kBottomGap = 30;
// Room in the title bar beside the caption: the window icon, the close box and the margins.
constexpr int kTitleBarExtra = 110;

QToolButton* toolButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumWidth(80);
    return button;
}

} // namespace

HistoryToolDialog::HistoryToolDialog(
    const HistoryToolTarget& target, const QString& name, const QString& caption, const QString& saveCaption)
    : QDialog(
        target.window, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_target(target)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolBar = new QFrame(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setAutoFillBackground(true);
    QPalette grey = toolBar->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    toolBar->setPalette(grey);
    toolBar->setFrameShape(QFrame::StyledPanel);
    // The style's disabled text is grey on this grey bar: a disabled button would not be seen at
    // all. It keeps a frame and a darker grey, still plainly lighter than an enabled caption.
    toolBar->setStyleSheet(QStringLiteral(
        "QToolButton:disabled { color: rgb(112, 112, 112); border: 1px solid rgb(136, 136, 136); border-radius: 2px;"
        " padding: 2px 4px; }"));
    auto* toolLayout = new QHBoxLayout(toolBar);
    toolLayout->setContentsMargins(4, 3, 4, 3);
    toolLayout->setSpacing(2);
    auto* closeButton = toolButton(QStringLiteral("SpeedButton1"), QStringLiteral("閉じる(&C)"), toolBar);
    closeButton->setToolTip(QStringLiteral("画面を閉じる"));
    m_saveButton = toolButton(QStringLiteral("SBSave"), saveCaption, toolBar);
    m_saveButton->setEnabled(false);
    toolLayout->addWidget(closeButton);
    toolLayout->addWidget(m_saveButton);
    toolLayout->addStretch();
    layout->addWidget(toolBar);
    connect(closeButton, &QToolButton::clicked, this, &HistoryToolDialog::reject);
    connect(m_saveButton, &QToolButton::clicked, this, [this] { SBSaveClick(); });

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(16, 12, 16, 14);
    m_body->setSpacing(8);
    layout->addLayout(m_body, 1);
    qApp->installEventFilter(this);
}

void HistoryToolDialog::placeOnWizard()
{
    // Wide enough for the whole title in the title bar: the caption and, as Qt writes it there,
    // the program's name after a dash, in the bold system font of the usual desktops.
    QString title = windowTitle();
    if (const QString program = QGuiApplication::applicationDisplayName(); !program.isEmpty())
        title += QStringLiteral(" \u2014 ") + program;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarExtra);
    adjustSize();
    setFixedSize(size());
    // The frame of this dialog is taken to be that of the window, which is shown already.
    const QRect wizardFrame = m_target.window->frameGeometry();
    const QRect wizardClient = m_target.window->geometry();
    const int frameWidth = wizardFrame.width() - wizardClient.width();
    const int frameHeight = wizardFrame.height() - wizardClient.height();
    const int right = wizardFrame.x() + wizardFrame.width();
    const int bottom = wizardFrame.y() + wizardFrame.height() - kBottomGap;
    move(right - (width() + frameWidth), bottom - (height() + frameHeight));
}

void HistoryToolDialog::reject()
{
    if (pendingInput()) {
        switch (Ask(AskKind::Information, pendingQuestion(), AskButtons::YesNoCancel)) {
        case AskAnswer::Yes:
            SBSaveClick();
            return;
        case AskAnswer::No:
            break;
        default:
            return;
        }
    }
    QDialog::reject();
}

bool HistoryToolDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget && widget->window() == this) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace rivola
