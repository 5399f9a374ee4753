#include "recalcui/ratechangedialog.h"

#include "caseedit/caseeditor.h"
#include "caseedit/historytools.h"
#include "input/numberedit.h"
#include "platform/os/ask.h"
#include "recalcui/fieldvalues.h"
#include "recalcui/historygrid.h"
#include "util/helppage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace rivola {

RateChangeDialog::RateChangeDialog(const HistoryToolTarget& target)
    : HistoryToolDialog(
        target, QStringLiteral("Tessaro50AAF"), QStringLiteral("利率の一括変換"), QStringLiteral("変更(&S)"))
{
    SetHelpPage(this, QStringLiteral("ratechange.html"));
    // The rate as the case's rate field takes it: two integer digits, three fixed decimals.
    m_rate = new NumberEdit(this);
    m_rate->setObjectName(QStringLiteral("NumEdit1"));
    m_rate->setComma(false);
    m_rate->setMaxDegits(2);
    m_rate->setValue(0);
    m_rate->setFixDecimal(3);
    m_rate->setFixZeroFormat(true);
    m_rate->setFixedWidth(80);
    m_line = new NumberEdit(this);
    m_line->setObjectName(QStringLiteral("NumEdit3"));
    m_line->setComma(false);
    m_line->setMaxDegits(3);
    m_line->setValue(0);
    m_line->setFixedWidth(60);

    auto* rateRow = new QHBoxLayout;
    auto* caption = new QLineEdit(QStringLiteral("変更後利率（％）"), this);
    caption->setObjectName(QStringLiteral("Edit1"));
    caption->setReadOnly(true);
    caption->setFocusPolicy(Qt::NoFocus);
    caption->setFixedWidth(130);
    rateRow->addWidget(caption);
    rateRow->addWidget(m_rate);
    rateRow->addStretch();
    auto* lineRow = new QHBoxLayout;
    lineRow->addSpacing(134);
    lineRow->addWidget(m_line);
    lineRow->addWidget(new QLabel(QStringLiteral("行目以降のすべて"), this));
    lineRow->addStretch();
    body()->addLayout(rateRow);
    body()->addLayout(lineRow);

    for (NumberEdit* field : {m_rate, m_line})
        connect(field, &QLineEdit::textChanged, this, [this] { saveButton()->setEnabled(true); });
    m_rate->setFocus();
    placeOnWizard();
}

bool RateChangeDialog::pendingInput() const
{
    return saveButton()->isEnabled() && m_rate->Value() != 0 && m_line->Value() != 0;
}

QString RateChangeDialog::pendingQuestion() const
{
    return QStringLiteral(
        "データは入力されていますが\r\n変更が反映されていません。\r\n変更が反映してから「終了」しますか？");
}

void RateChangeDialog::SBSaveClick()
{
    const std::int64_t rate = RateFromField(m_rate->Value());
    const int firstLine = LineFromField(m_line->Value());
    const RateChangeProblem problem = CheckRateChange(rate, firstLine);
    if (problem != RateChangeProblem::None) {
        Ask(AskKind::Warning, RateChangeProblemMessage(problem), AskButtons::Ok);
        saveButton()->setEnabled(false);
        (problem == RateChangeProblem::NoRate ? m_rate : m_line)->setFocus();
        return;
    }
    ChangeRatesFrom(editor().history(), firstLine, rate);
    grid().ShowRates(firstLine);
    saveButton()->setEnabled(false);
    accept();
}

} // namespace rivola
