#include "recalcui/repaymentscheduledialog.h"

#include "caseedit/caseeditor.h"
#include "caseedit/historytools.h"
#include "input/numberedit.h"
#include "platform/os/ask.h"
#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalcui/fieldvalues.h"
#include "recalcui/historygrid.h"
#include "util/helppage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace rivola {

namespace {

// The dates the history grid can show and read back ("yy/mm/dd", 1950 to 2049).
const QDate kFirstGridDate(1950, 1, 1);
const QDate kLastGridDate(2049, 12, 31);

QDate toDate(DayNumber day)
{
    const YearMonthDay ymd = YmdFromDayNumber(day);
    return QDate(ymd.year, ymd.month, ymd.day);
}

// The order of ComboBox1's items.
constexpr HolidaySetting kSettings[]
    = {HolidaySetting::SaturdaysSundaysHolidays, HolidaySetting::SundaysHolidays, HolidaySetting::None};

} // namespace

HistoryDatePicker::HistoryDatePicker(QWidget* parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    setCalendarPopup(true);
    setDateRange(kFirstGridDate, kLastGridDate);
}

DayNumber HistoryDatePicker::day() const
{
    const QDate picked = date();
    return DayNumberFromYmd(picked.year(), picked.month(), picked.day());
}

void HistoryDatePicker::setDay(DayNumber day)
{
    setDate(toDate(day));
}

QString HistoryDatePicker::textFromDateTime(const QDateTime& dateTime) const
{
    const QDate shown = dateTime.date();
    return QString::fromStdString(FormatDate("yyyy/mm/dd", DayNumberFromYmd(shown.year(), shown.month(), shown.day())));
}

RepaymentScheduleDialog::RepaymentScheduleDialog(const HistoryToolTarget& target)
    : HistoryToolDialog(
        target, QStringLiteral("Tessaro50ABF"), QStringLiteral("推定返済データ一括生成"), QStringLiteral("作成(&S)"))
{
    SetHelpPage(this, QStringLiteral("generate.html"));
    const RirekiList& history = target.editor->history();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto label = [&](const QString& text, int row) {
        auto* caption = new QLabel(text, this);
        grid->addWidget(caption, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        return caption;
    };

    m_first = new HistoryDatePicker(this);
    m_first->setObjectName(QStringLiteral("DateTimePicker1"));
    m_first->setToolTip(QStringLiteral("【休日の設定】に係わらず返済日は入力日付になります。"));
    m_first->setDay(history.empty() ? DayNumberFromYmd(2003, 12, 25) : history[0].DATE);
    label(QStringLiteral("１件目返済日"), 0)->setBuddy(m_first);
    grid->addWidget(m_first, 0, 1, Qt::AlignLeft);

    auto* contract = new QHBoxLayout;
    m_monthEnd = new QCheckBox(QStringLiteral("月末"), this);
    m_monthEnd->setObjectName(QStringLiteral("CheckBox1"));
    m_contractDay = new QSpinBox(this);
    m_contractDay->setObjectName(QStringLiteral("SpinEdit1"));
    m_contractDay->setRange(1, 30);
    m_contractDay->setValue(25);
    m_contractDay->setFixedWidth(60);
    contract->addWidget(m_contractDay);
    contract->addWidget(new QLabel(QStringLiteral("日"), this));
    contract->addSpacing(12);
    contract->addWidget(m_monthEnd);
    contract->addStretch();
    label(QStringLiteral("約定返済日"), 1)->setBuddy(m_contractDay);
    grid->addLayout(contract, 1, 1);

    m_last = new HistoryDatePicker(this);
    m_last->setObjectName(QStringLiteral("DateTimePicker2"));
    m_last->setToolTip(QStringLiteral("【休日の設定】がある場合は、返済日は調整されます。"));
    m_last->setDay(history.empty() ? DayNumberFromYmd(2009, 12, 25) : history[history.size() - 1].DATE);
    label(QStringLiteral("最終約定返済日"), 2)->setBuddy(m_last);
    grid->addWidget(m_last, 2, 1, Qt::AlignLeft);

    m_amount = new NumberEdit(this);
    m_amount->setObjectName(QStringLiteral("NumEdit1"));
    m_amount->setMaxDegits(9);
    m_amount->setValue(0);
    m_amount->setFixedWidth(120);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amount);
    amountRow->addWidget(new QLabel(QStringLiteral("円"), this));
    amountRow->addStretch();
    label(QStringLiteral("毎月返済額"), 3)->setBuddy(m_amount);
    grid->addLayout(amountRow, 3, 1);

    m_holidays = new QComboBox(this);
    m_holidays->setObjectName(QStringLiteral("ComboBox1"));
    m_holidays->addItems(
        {QStringLiteral("土曜・日曜・祭日"), QStringLiteral("日曜・祭日"), QStringLiteral("休日設定なし")});
    m_holidays->setCurrentIndex(2);
    label(QStringLiteral("休日の設定"), 4)->setBuddy(m_holidays);
    grid->addWidget(m_holidays, 4, 1, Qt::AlignLeft);

    m_shiftGroup = new QGroupBox(QStringLiteral("休日の処理"), this);
    m_shiftGroup->setObjectName(QStringLiteral("KyujituH"));
    auto* shiftLayout = new QHBoxLayout(m_shiftGroup);
    m_shift = new QButtonGroup(this);
    auto* next = new QRadioButton(QStringLiteral("翌営業日"), m_shiftGroup);
    next->setObjectName(QStringLiteral("KyujituH0"));
    auto* previous = new QRadioButton(QStringLiteral("前営業日"), m_shiftGroup);
    previous->setObjectName(QStringLiteral("KyujituH1"));
    m_shift->addButton(next, 0);
    m_shift->addButton(previous, 1);
    next->setChecked(true);
    shiftLayout->addWidget(next);
    shiftLayout->addWidget(previous);
    shiftLayout->addStretch();
    m_shiftGroup->setEnabled(false);
    grid->addWidget(m_shiftGroup, 5, 0, 1, 2);

    m_keep = new QCheckBox(QStringLiteral("既存データは消去しない。"), this);
    m_keep->setObjectName(QStringLiteral("CheckBox2"));
    m_keep->setToolTip(QStringLiteral("入力済みのデータは消去されません。"));
    grid->addWidget(m_keep, 6, 0, 1, 2);
    body()->addLayout(grid);
    auto* note = new QLabel(QStringLiteral("毎月返済のみ作成対象です。"), this);
    note->setObjectName(QStringLiteral("Label1"));
    body()->addWidget(note);

    connect(m_amount, &QLineEdit::textChanged, this, [this] { saveButton()->setEnabled(true); });
    connect(m_shift, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            saveButton()->setEnabled(true);
    });
    connect(m_holidays, &QComboBox::currentIndexChanged, this, &RepaymentScheduleDialog::holidaySettingChanged);
    m_first->setFocus();
    placeOnWizard();
}

void RepaymentScheduleDialog::holidaySettingChanged()
{
    m_shiftGroup->setEnabled(kSettings[m_holidays->currentIndex()] != HolidaySetting::None);
}

ScheduleRequest RepaymentScheduleDialog::request() const
{
    ScheduleRequest request;
    request.firstDate = m_first->day();
    request.lastDate = m_last->day();
    request.monthEnd = m_monthEnd->isChecked();
    request.contractDay = m_contractDay->value();
    request.monthlyAmount = YenFromField(m_amount->Value());
    request.holidays = kSettings[m_holidays->currentIndex()];
    request.shift = m_shift->checkedId() == 1 ? HolidayShift::PreviousBusinessDay : HolidayShift::NextBusinessDay;
    request.rate = editor().rate();
    request.startDay = editor().attributes().START_DAY;
    request.keepExisting = m_keep->isChecked();
    request.existingRows = editor().history().size();
    return request;
}

void RepaymentScheduleDialog::SBSaveClick()
{
    const ScheduleRequest schedule = request();
    const ScheduleProblem problem = GenerateRepayments(editor().history(), schedule);
    if (problem != ScheduleProblem::None) {
        Ask(AskKind::Warning, QString::fromStdString(ScheduleProblemMessage(problem, schedule)), AskButtons::Ok);
        switch (problem) {
        case ScheduleProblem::NoAmount:
            saveButton()->setEnabled(false);
            m_amount->setFocus();
            break;
        case ScheduleProblem::LastNotMonthEnd:
        case ScheduleProblem::LastNotContractDay:
        case ScheduleProblem::Contradiction:
            m_last->setFocus();
            break;
        default:
            m_first->setFocus();
            break;
        }
        return;
    }
    grid().ClearGrid();
    grid().ShowList();
    accept();
}

} // namespace rivola
