#include "recalcui/rangedeletedialog.h"

#include "caseedit/caseeditor.h"
#include "caseedit/historytools.h"
#include "input/numberedit.h"
#include "recalcui/fieldvalues.h"
#include "recalcui/historygrid.h"
#include "util/helppage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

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

RangeDeleteDialog::RangeDeleteDialog(const HistoryToolTarget& target)
    : HistoryToolDialog(
        target, QStringLiteral("Tessaro50ACF"), QStringLiteral("範囲選択データ一括削除"), QStringLiteral("削除(&D)"))
{
    SetHelpPage(this, QStringLiteral("rangedelete.html"));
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
    saveButton()->setEnabled(RangeDeleteOffered(LineFromField(m_first->Value()), LineFromField(m_last->Value())));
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
    DeleteLines(editor().history(), LineFromField(m_first->Value()), LineFromField(m_last->Value()));
    grid().ClearGrid();
    grid().ShowList();
    saveButton()->setEnabled(false);
    accept();
}

} // namespace rivola
