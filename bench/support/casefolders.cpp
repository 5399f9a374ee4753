#include "bench/support/casefolders.h"

#include "db/casestore.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "recalc/casemodel.h"

#include <QTemporaryDir>

namespace rivola::bench {

void FillTenThousandCases(const QString& databaseFolder)
{
    CaseTables tables(databaseFolder);
    Table& cases = tables.cases;
    Table& rows = tables.rows;
    Transaction transaction(tables.database);
    for (int seq = 0; seq < kTenThousandCases; ++seq) {
        cases.append();
        cases.setInteger(QStringLiteral("CODE"), CaseCode);
        cases.setInteger(QStringLiteral("SEQ"), seq);
        cases.setString(QStringLiteral("GYOSYA_NAME"), QStringLiteral("債権者%1").arg(seq));
        cases.setString(QStringLiteral("NAME"), QStringLiteral("債務者%1").arg(seq));
        cases.post();
        for (int seqno = 0; seqno < 1 + seq % 40; ++seqno) {
            rows.append();
            rows.setInteger(QStringLiteral("CODE"), CaseCode);
            rows.setInteger(QStringLiteral("SEQ"), seq);
            rows.setInteger(QStringLiteral("SEQNO"), seqno);
            rows.setDate(QStringLiteral("DATE"), 36000 + seqno);
            rows.setInteger(QStringLiteral("HENSAI"), 20000);
            rows.setFloat(QStringLiteral("RIRITSU"), 29.2);
            rows.post();
        }
    }
    transaction.commit();
}

const QString& TenThousandCaseFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString path = dir.path() + QLatin1Char('/');
        Database database(path);
        database.createTable(SinseiT13Def());
        database.createTable(SinseiT32Def());
        FillTenThousandCases(path);
        return path;
    }();
    return folder;
}

} // namespace rivola::bench
