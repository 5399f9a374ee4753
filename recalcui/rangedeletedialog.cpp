#include "recalcui/rangedeletedialog.h"

#include "input/numberedit.h"
#include "recalcui/casewizard.h"
#include "recalcui/historygrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace rivola {

namespace {

NumberEdit* lineEdit(const QString& name, QWidget* parent)
{
    auto* edit = new NumberEdit(parent);
    edit->setObjectName(name);
    edit->setComma(false);
    edit->setMaxDegits(3);
    edit->setValue(0);
    edit->setFixedWidth(60);
    return edit;
}

} // namespace

RangeDeleteDialog::RangeDeleteDialog(CaseWizard& wizard)
    : HistoryToolDialog(
        wizard, QStringLiteral("Tessaro50ACF"), QStringLiteral("範囲選択データ一括削除"), QStringLiteral("削除(&D)"))
{
    m_first = lineEdit(QStringLiteral("NumEdit3"), this);
    m_last = lineEdit(QStringLiteral("NumEdit1"), this);
    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(m_first);
    firstRow->addWidget(new QLabel(QStringLiteral("行目から"), this));
    firstRow->addStretch();
    auto* lastRow = new QHBoxLayout;
    lastRow->addWidget(m_last);
    lastRow->addWidget(new QLabel(QStringLiteral("行目までのすべてを削除"), this));
    lastRow->addStretch();
    body()->addLayout(firstRow);
    body()->addLayout(lastRow);

    for (NumberEdit* field : {m_first, m_last})
        connect(field, &QLineEdit::textChanged, this, &RangeDeleteDialog::fieldChanged);
    m_first->setFocus();
    placeOnWizard();
}

void RangeDeleteDialog::fieldChanged()
{
    const long double first = m_first->Value();
    const long double last = m_last->Value();
    saveButton()->setEnabled(first != 0 && last != 0 && first <= last);
}

bool RangeDeleteDialog::pendingInput() const
{
    return saveButton()->isEnabled() && m_first->Value() != 0 && m_last->Value() != 0;
}

QString RangeDeleteDialog::pendingQuestion() const
{
    return QStringLiteral(
        "データは入力されていますが\r\n削除が反映されていません。\r\n削除が反映してから「終了」しますか？");
}

void RangeDeleteDialog::SBSaveClick()
{
    RirekiList& history = wizard().historyList();
    const auto first = static_cast<std::size_t>(m_first->Value());
    const std::size_t last = std::min(static_cast<std::size_t>(m_last->Value()), history.size());
    // A first line beyond the last row deletes nothing.
    if (first >= 1 && first <= last)
        history.removeRange(first - 1, last - first + 1);
    HistoryGrid* grid = wizard().historyGrid();
    grid->ClearGrid();
    grid->ShowList();
    saveButton()->setEnabled(false);
    accept();
}

} // namespace rivola
