#include "preferences/dateinputmethoddialog.h"

#include "input/dateinput.h"
#include "input/enablecontrol.h"
#include "platform/os/ask.h"
#include "platform/os/fonts.h"
#include "platform/os/settings.h"
#include "preferences/toolbar.h"
#include "util/helppage.h"
#include "util/screenprint.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace rivola {

namespace {

const QString kSection = QStringLiteral("CALENDAR");
const QString kHelpPage = QStringLiteral("dateinput.html");

QRadioButton* Choice(const QString& objectName, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* choice = new QRadioButton(caption, parent);
    choice->setObjectName(objectName);
    choice->setToolTip(hint);
    return choice;
}

QLabel* Heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// A read-only field that opens a test window, with its button beside it.
QLineEdit* TestField(const QString& name, const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setToolTip(hint);
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Reached by a click, not by Tab.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setMinimumWidth(200);
    return field;
}

QPushButton* TestButton(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("ﾃｽﾄ表示"), parent);
    button->setObjectName(name);
    button->setToolTip(QStringLiteral("ｸﾘｯｸでｶﾚﾝﾀﾞｰが開きます"));
    button->setAutoDefault(false);
    return button;
}

} // namespace

DateInputMethodDialog::DateInputMethodDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("NEN4F"));
    // F1 closes this dialog; its page opens from the ヘルプ button.
    SetHelpPage(this, kHelpPage);
    LeaveHelpKeyToWindow(this);
    setWindowTitle(QStringLiteral("日付入力方式の設定"));
    setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ToolBar bar(this);
    m_setButton = bar.button(QStringLiteral("SetBtn"), QStringLiteral("設定(&S)"), {});
    m_closeButton
        = bar.button(QStringLiteral("CloseBtn"), QStringLiteral("閉じる(&C)"), QStringLiteral("画面を閉じる"));
    QPushButton* help = bar.button(QStringLiteral("HelpBtn"), QStringLiteral("ヘルプ"), {});
    layout->addWidget(bar.panel());

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 24, 0);
    body->setSpacing(6);
    body->addWidget(Heading(QStringLiteral("◆ 一般入力方式"), this));

    m_calendar = Choice(QStringLiteral("CalendarRadio"), QStringLiteral("カレンダー入力"), {}, this);
    m_keyboard = Choice(QStringLiteral("KeyboardRadio"), QStringLiteral("キーボード入力"), {}, this);
    m_calendarChoices = new QWidget(this);
    m_calendarChoices->setObjectName(QStringLiteral("CalendarChoices"));
    m_nextMonth = Choice(QStringLiteral("NextMonthRadio"), QStringLiteral("前回入力値の翌月を表示"),
        QStringLiteral("カレンダーで前回入力日の翌月を表示"), m_calendarChoices);
    m_today = Choice(QStringLiteral("TodayRadio"), QStringLiteral("常に本日を表示"),
        QStringLiteral("カレンダーで今日の属する月を表示"), m_calendarChoices);
    m_keyboardChoices = new QWidget(this);
    m_keyboardChoices->setObjectName(QStringLiteral("KeyboardChoices"));
    m_era = Choice(QStringLiteral("EraRadio"), QStringLiteral("和暦で入力"), QStringLiteral("450207（昭和45年2月7日）"),
        m_keyboardChoices);
    m_western = Choice(QStringLiteral("WesternRadio"), QStringLiteral("西暦で入力"),
        QStringLiteral("19700207（1970年2月7日）"), m_keyboardChoices);
    for (auto [choices, first, second] :
        {std::tuple {m_calendarChoices, m_nextMonth, m_today}, std::tuple {m_keyboardChoices, m_era, m_western}}) {
        auto* column = new QVBoxLayout(choices);
        column->setContentsMargins(24, 0, 0, 0);
        column->addWidget(first);
        column->addWidget(second);
    }
    m_mainGroup = new QButtonGroup(this);
    m_mainGroup->addButton(m_calendar);
    m_mainGroup->addButton(m_keyboard);
    m_calendarGroup = new QButtonGroup(this);
    m_calendarGroup->addButton(m_nextMonth);
    m_calendarGroup->addButton(m_today);
    m_keyboardGroup = new QButtonGroup(this);
    m_keyboardGroup->addButton(m_era);
    m_keyboardGroup->addButton(m_western);

    auto* choices = new QGridLayout;
    choices->setContentsMargins(12, 0, 0, 0);
    choices->setHorizontalSpacing(24);
    choices->addWidget(m_calendar, 0, 0);
    choices->addWidget(m_calendarChoices, 1, 0);
    choices->addWidget(m_keyboard, 0, 1);
    choices->addWidget(m_keyboardChoices, 1, 1);
    body->addLayout(choices);

    m_test1 = TestField(QStringLiteral("TestEdit1"), QStringLiteral("ｽﾍﾟｰｽ又はｸﾘｯｸでｶﾚﾝﾀﾞｰが開きます"), this);
    QPushButton* test1 = TestButton(QStringLiteral("TestBtn1"), this);
    auto* testRow1 = new QHBoxLayout;
    testRow1->setContentsMargins(12, 4, 0, 8);
    testRow1->addWidget(m_test1);
    testRow1->addWidget(test1);
    testRow1->addStretch();
    body->addLayout(testRow1);

    body->addWidget(Heading(QStringLiteral("◆ 保険加入歴の期間入力"), this));
    auto* insurance = new QVBoxLayout;
    insurance->setContentsMargins(12, 0, 0, 0);
    insurance->addWidget(new QLabel(QStringLiteral("上記の一般入力方式の設定に関わらず、保険加入歴入力時に"), this));
    m_monCalendar = new QCheckBox(QStringLiteral("年月カレンダーを使用 （日付指定は不要）"), this);
    m_monCalendar->setObjectName(QStringLiteral("MonCalendarCheck"));
    insurance->addWidget(m_monCalendar);
    m_test2 = TestField(QStringLiteral("TestEdit2"), {}, this);
    QPushButton* test2 = TestButton(QStringLiteral("TestBtn2"), this);
    auto* testRow2 = new QHBoxLayout;
    testRow2->setContentsMargins(0, 4, 0, 0);
    testRow2->addWidget(m_test2);
    testRow2->addWidget(test2);
    testRow2->addStretch();
    insurance->addLayout(testRow2);
    // The setting is kept for the date-input library's other programs; Rivola has no such field.
    auto* unused = new QLabel(
        QStringLiteral(
            "※ Rivola には保険加入歴の入力欄はありません。この設定は日付入力画面を使う他のプログラム用です。"),
        this);
    unused->setObjectName(QStringLiteral("InsuranceNote"));
    unused->setWordWrap(true);
    insurance->addWidget(unused);
    body->addLayout(insurance);
    layout->addLayout(body);

    // Opening: a missing "INPUT" reads as the calendar opening on today's month here (a date field
    // reads it as the Western keyboard entry).
    {
        const Settings settings(AppKey());
        m_openMonCalendar = settings.readBool(kSection, QStringLiteral("MON_CALENDAR"), false);
        m_openCode = settings.readInteger(kSection, QStringLiteral("INPUT"), 1);
    }
    m_monCalendar->setChecked(m_openMonCalendar);
    switch (m_openCode) {
    case 0:
        m_calendar->setChecked(true);
        m_nextMonth->setChecked(true);
        m_era->setChecked(true);
        break;
    case 1:
        m_calendar->setChecked(true);
        m_today->setChecked(true);
        m_era->setChecked(true);
        break;
    case 2:
        m_keyboard->setChecked(true);
        m_era->setChecked(true);
        m_nextMonth->setChecked(true);
        break;
    case 3:
        m_keyboard->setChecked(true);
        m_western->setChecked(true);
        m_nextMonth->setChecked(true);
        break;
    default:
        // A code of no method selects nothing.
        break;
    }
    EnableControlTree(m_calendarChoices, m_calendar->isChecked());
    EnableControlTree(m_keyboardChoices, m_keyboard->isChecked());

    for (QRadioButton* choice : {m_calendar, m_keyboard, m_nextMonth, m_today, m_era, m_western})
        connect(choice, &QRadioButton::clicked, this, &DateInputMethodDialog::choiceChanged);
    connect(m_setButton, &QPushButton::clicked, this, &DateInputMethodDialog::SetBtnClick);
    connect(m_closeButton, &QPushButton::clicked, this, &DateInputMethodDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpPage(kHelpPage); });
    connect(test1, &QPushButton::clicked, this, &DateInputMethodDialog::OpenTest1);
    connect(test2, &QPushButton::clicked, this, &DateInputMethodDialog::OpenTest2);

    // The form sees every key first (Enter, F1, F3), and the test fields open on a click.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    new ScreenPrintKey(this);
}

int DateInputMethodDialog::MethodCode() const
{
    if (m_calendar->isChecked())
        return m_nextMonth->isChecked() ? 0 : 1;
    return m_era->isChecked() ? 2 : 3;
}

void DateInputMethodDialog::choiceChanged()
{
    const bool calendar = m_calendar->isChecked();
    const bool keyboard = m_keyboard->isChecked();
    EnableControlTree(m_calendarChoices, calendar);
    EnableControlTree(m_keyboardChoices, keyboard);
    if (calendar && !m_nextMonth->isChecked() && !m_today->isChecked())
        m_nextMonth->setChecked(true);
    if (keyboard && !m_era->isChecked() && !m_western->isChecked())
        m_era->setChecked(true);
}

void DateInputMethodDialog::SetBtnClick()
{
    {
        Settings settings(AppKey());
        settings.writeInteger(kSection, QStringLiteral("INPUT"), MethodCode());
        settings.writeBool(kSection, QStringLiteral("MON_CALENDAR"), m_monCalendar->isChecked());
    }
    m_saved = true;
    accept();
}

void DateInputMethodDialog::reject()
{
    const bool unchanged = MethodCode() == m_openCode && m_monCalendar->isChecked() == m_openMonCalendar;
    if (!unchanged && !m_saved) {
        switch (Ask(
            AskKind::Confirmation, QStringLiteral("内容が変更されています。設定しますか？"), AskButtons::YesNoCancel)) {
        case AskAnswer::Yes:
            SetBtnClick();
            return;
        case AskAnswer::Cancel:
            return;
        default:
            break;
        }
    }
    QDialog::reject();
}

void DateInputMethodDialog::OpenTest1()
{
    const QRect frame = frameGeometry();
    QString result;
    DateInputWindows& windows = DateInput();
    if (m_calendar->isChecked()) {
        result = m_nextMonth->isChecked() ? windows.showCalendar2(frame.left() + 20, frame.top() + 180, AppKey())
                                          : windows.showCalendar(frame.left() + 20, frame.top() + 180, AppKey());
    } else if (m_keyboard->isChecked()) {
        result = m_era->isChecked() ? windows.showDyginpEx(frame.left() + 40, frame.top() + 180, TodayYyyymmdd())
                                    : windows.showDysinp(frame.left() + 40, frame.top() + 180, AppKey());
    }
    if (const DayNumber day = result.isEmpty() ? 0 : DayFromLibraryText(result))
        m_test1->setText(DateFieldText(day));
}

void DateInputMethodDialog::OpenTest2()
{
    const QRect frame = frameGeometry();
    const QString result = DateInput().showMonCalendar(frame.left() + 40, frame.top() + 50);
    if (const DayNumber day = result.isEmpty() ? 0 : DayFromLibraryText(result + QStringLiteral("10")))
        m_test2->setText(YearMonthText(day));
}

bool DateInputMethodDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (formKey(key))
            return true;
        if (watched == m_test1 && testFieldKey(key))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_test1) {
            OpenTest1();
            return true;
        }
        if (watched == m_test2) {
            OpenTest2();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool DateInputMethodDialog::formKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return true;
    case Qt::Key_F1:
        if (m_closeButton->isEnabled())
            m_closeButton->click();
        return true;
    case Qt::Key_F3:
        if (m_setButton->isEnabled())
            m_setButton->click();
        return true;
    default:
        return false;
    }
}

bool DateInputMethodDialog::testFieldKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        m_test1->clear();
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    if ((digit || letter || key == Qt::Key_Space) && modifiers == Qt::NoModifier) {
        OpenTest1();
        return true;
    }
    return false;
}

void DateInputMethodDialog::showEvent(QShowEvent* event)
{
    CentreOnOwner(this);
    QDialog::showEvent(event);
}

void ShowDateInputMethodDialog(QWidget* owner)
{
    DateInputMethodDialog dialog(owner);
    dialog.exec();
}

} // namespace rivola
