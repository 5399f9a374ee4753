#include "tests/recalcui/historytoolstest.h"

namespace rivola::test::historytools {

// Types into a field as the user does: the focus goes there, then the keys.
void typeInto(QWidget* field, const char* text)
{
    field->setFocus();
    test::TypeText(QString::fromLatin1(text));
}

// The five rows of the case: a borrowing on 10 January 2008, then four repayments of 20,000.
std::vector<T_RIREKI_REC> FiveRows()
{
    std::vector<T_RIREKI_REC> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(Row(2008, 1 + i, 10, i == 0 ? 500000 : 0, i == 0 ? 0 : 20000, 180000, i));
    return rows;
}

} // namespace rivola::test::historytools
