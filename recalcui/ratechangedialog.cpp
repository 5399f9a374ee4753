#include "recalcui/ratechangedialog.h"

#include "input/numberedit.h"
#include "platform/os/ask.h"
#include "recalc/rate.h"
#include "recalcui/casewizard.h"
#include "recalcui/historygrid.h"
#include "recalcui/historygridtext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace rivola {

RateChangeDialog::RateChangeDialog(CaseWizard& wizard)
    : HistoryToolDialog(
        wizard, QStringLiteral("Tessaro50AAF"), QStringLiteral("利率の一括変換"), QStringLiteral("変更(&S)"))
{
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
    if (m_rate->Value() == 0) {
        Ask(AskKind::Warning, QStringLiteral("【変更後の利率】を入力して下さい。"), AskButtons::Ok);
        saveButton()->setEnabled(false);
        m_rate->setFocus();
        return;
    }
    if (m_line->Value() == 0) {
        Ask(AskKind::Warning, QStringLiteral("【何行目】を入力して下さい。"), AskButtons::Ok);
        saveButton()->setEnabled(false);
        m_line->setFocus();
        return;
    }
    const std::int64_t rate = RateFromPercent(static_cast<double>(m_rate->Value()));
    HistoryGridModel* lines = wizard().historyGrid()->gridModel();
    for (int line = static_cast<int>(m_line->Value()); line <= lines->lineCount(); ++line) {
        if (T_RIREKI_REC* row = lines->rowAt(line)) {
            row->RIRITSU = rate;
            lines->setCell(line, 4, GridRateText(rate));
        }
    }
    saveButton()->setEnabled(false);
    accept();
}

} // namespace rivola
