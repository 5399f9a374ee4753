#include "db/casestore.h"

#include "db/storedvalues.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace rivola {

namespace {

// Cases deleted per transaction: few commits for a large selection, and progress to show between
// them.
constexpr std::size_t kDeleteBatch = 500;

QString fromModel(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string toModel(const QString& text)
{
    return text.toStdString();
}

// A case table not yet converted by a start of this version lacks the columns added since: their
// default (0) fits it and is not written; any other value is refused by the table rather than
// dropped.
void setAddedColumn(Table& table, const QString& field, std::int64_t value)
{
    if (value != 0 || table.hasField(field))
        table.setInteger(field, value);
}

// A column added since the table may have been made: 0 when it is absent.
std::int64_t addedColumn(const Table& table, const QString& field)
{
    return table.hasField(field) ? table.asInteger(field) : 0;
}

void writeCaseRow(Table& cases, const CaseAttributes& attributes)
{
    cases.setString(QStringLiteral("NAME"), fromModel(attributes.NAME));
    cases.setString(QStringLiteral("GYOSYA_NAME"), fromModel(attributes.GYOSYA_NAME));
    cases.setString(QStringLiteral("BIKO"), fromModel(attributes.BIKO));
    cases.setDate(QStringLiteral("START_DAY"), attributes.START_DAY);
    cases.setInteger(QStringLiteral("KEISAN_KIND"), attributes.KEISAN_KIND);
    cases.setFloat(QStringLiteral("RIRITSU"), attributes.RIRITSU);
    cases.setFloat(QStringLiteral("KABARAI_RIRITSU"), attributes.KABARAI_RIRITSU);
    cases.setInteger(QStringLiteral("START_KARI"), attributes.START_KARI);
    cases.setInteger(QStringLiteral("NOW_ZAN"), 0);
    cases.setInteger(QStringLiteral("HIKINAOSIGO_ZAN"), 0);
    cases.setBoolean(QStringLiteral("SYONITI_UMU"), attributes.SYONITI_UMU);
    cases.setInteger(QStringLiteral("HIKI_RIRITU"), attributes.HIKI_RIRITU);
    cases.setInteger(QStringLiteral("SEISAN_KIND"), attributes.SEISAN_KIND);
    cases.setInteger(QStringLiteral("CHECKBOX"), attributes.CHECKBOX);
    setAddedColumn(cases, QStringLiteral("KABARAI_HOUTEI"), attributes.KABARAI_HOUTEI);
    setAddedColumn(cases, QStringLiteral("BUNDAN"), attributes.BUNDAN);
    setAddedColumn(cases, QStringLiteral("SEIKYU_DAY"), attributes.SEIKYU_DAY);
    setAddedColumn(cases, QStringLiteral("SITTA_DAY"), attributes.SITTA_DAY);
    setAddedColumn(cases, QStringLiteral("SAIKOKU_DAY"), attributes.SAIKOKU_DAY);
}

CaseAttributes readCaseRow(const Table& cases)
{
    CaseAttributes attributes;
    attributes.CODE = static_cast<std::int32_t>(cases.asInteger(QStringLiteral("CODE")));
    attributes.SEQ = static_cast<std::int32_t>(cases.asInteger(QStringLiteral("SEQ")));
    attributes.NAME = toModel(cases.asString(QStringLiteral("NAME")));
    attributes.GYOSYA_NAME = toModel(cases.asString(QStringLiteral("GYOSYA_NAME")));
    attributes.BIKO = toModel(cases.asString(QStringLiteral("BIKO")));
    attributes.START_DAY = cases.asDate(QStringLiteral("START_DAY"));
    attributes.KEISAN_KIND = static_cast<std::int32_t>(cases.asInteger(QStringLiteral("KEISAN_KIND")));
    attributes.RIRITSU = cases.asFloat(QStringLiteral("RIRITSU"));
    attributes.KABARAI_RIRITSU = cases.asFloat(QStringLiteral("KABARAI_RIRITSU"));
    attributes.START_KARI = static_cast<std::int32_t>(cases.asInteger(QStringLiteral("START_KARI")));
    attributes.HIKI_RIRITU = static_cast<std::int32_t>(cases.asInteger(QStringLiteral("HIKI_RIRITU")));
    attributes.SYONITI_UMU = cases.asBoolean(QStringLiteral("SYONITI_UMU"));
    // Any settlement value but 0 means 1; only a CHECKBOX of 1 is on.
    attributes.SEISAN_KIND = cases.asInteger(QStringLiteral("SEISAN_KIND")) != 0 ? 1 : 0;
    attributes.CHECKBOX = cases.asInteger(QStringLiteral("CHECKBOX")) == 1 ? 1 : 0;
    // The choices are on only at 1.
    attributes.KABARAI_HOUTEI = addedColumn(cases, QStringLiteral("KABARAI_HOUTEI")) == 1 ? 1 : 0;
    attributes.BUNDAN = addedColumn(cases, QStringLiteral("BUNDAN")) == 1 ? 1 : 0;
    attributes.SEIKYU_DAY = static_cast<DayNumber>(addedColumn(cases, QStringLiteral("SEIKYU_DAY")));
    attributes.SITTA_DAY = static_cast<DayNumber>(addedColumn(cases, QStringLiteral("SITTA_DAY")));
    attributes.SAIKOKU_DAY = static_cast<DayNumber>(addedColumn(cases, QStringLiteral("SAIKOKU_DAY")));
    return attributes;
}

} // namespace

CaseTables::CaseTables(const QString& databaseFolder)
    : database(databaseFolder)
    , cases(database, TableName::SinseiT13())
    , rows(database, TableName::SinseiT32())
{
    cases.open();
    rows.open();
}

namespace {

// The case row and history rows of case seq, read inside the caller's transaction.
std::optional<StoredCase> readStoredCase(CaseTables& tables, std::int32_t seq)
{
    Table& cases = tables.cases;
    Table& rows = tables.rows;
    if (!cases.findKey({CaseCode, seq}))
        return std::nullopt;
    StoredCase stored;
    stored.attributes = readCaseRow(cases);

    // The rows come in one walk; counting them first would read them twice.
    rows.setRange({CaseCode, seq});
    const int date = rows.fieldNumber(QStringLiteral("DATE"));
    const int seqno = rows.fieldNumber(QStringLiteral("SEQNO"));
    const int kariire = rows.fieldNumber(QStringLiteral("KARIIRE"));
    const int hensai = rows.fieldNumber(QStringLiteral("HENSAI"));
    const int riritsu = rows.fieldNumber(QStringLiteral("RIRITSU"));
    const int kugiri = rows.hasField(QStringLiteral("KUGIRI")) ? rows.fieldNumber(QStringLiteral("KUGIRI")) : -1;
    for (bool more = rows.first(); more; more = rows.next()) {
        T_RIREKI_REC row;
        row.DATE = rows.asDate(date);
        row.SEQNO = static_cast<std::int32_t>(rows.asInteger(seqno));
        row.KARIIRE = static_cast<std::int32_t>(rows.asInteger(kariire));
        row.HENSAI = static_cast<std::int32_t>(rows.asInteger(hensai));
        row.RIRITSU = RateFromStoredPercent(rows.asFloat(riritsu));
        row.KUGIRI = kugiri >= 0 && rows.asInteger(kugiri) == 1 ? 1 : 0;
        stored.history.push_back(row);
    }
    return stored;
}

// Writes case attributes.SEQ: its case row (added when absent) and all its history rows,
// replacing the old ones, inside the caller's write transaction.
void writeCase(CaseTables& tables, const CaseAttributes& attributes, const std::vector<T_RIREKI_REC>& history)
{
    Table& cases = tables.cases;
    Table& rows = tables.rows;
    if (cases.findKey({CaseCode, attributes.SEQ})) {
        cases.edit();
    } else {
        cases.append();
        cases.setInteger(QStringLiteral("CODE"), CaseCode);
        cases.setInteger(QStringLiteral("SEQ"), attributes.SEQ);
    }
    writeCaseRow(cases, attributes);
    cases.post();

    rows.setRange({CaseCode, attributes.SEQ});
    rows.emptyRange();
    const int code = rows.fieldNumber(QStringLiteral("CODE"));
    const int seq = rows.fieldNumber(QStringLiteral("SEQ"));
    const int seqno = rows.fieldNumber(QStringLiteral("SEQNO"));
    const int date = rows.fieldNumber(QStringLiteral("DATE"));
    const int kariire = rows.fieldNumber(QStringLiteral("KARIIRE"));
    const int hensai = rows.fieldNumber(QStringLiteral("HENSAI"));
    const int riritsu = rows.fieldNumber(QStringLiteral("RIRITSU"));
    const bool hasMarks = rows.hasField(QStringLiteral("KUGIRI"));
    const int kugiri = hasMarks ? rows.fieldNumber(QStringLiteral("KUGIRI")) : -1;
    rows.appendRows(static_cast<std::int64_t>(history.size()), [&](std::int64_t position) {
        const T_RIREKI_REC& row = history[static_cast<std::size_t>(position)];
        rows.setInteger(code, CaseCode);
        rows.setInteger(seq, attributes.SEQ);
        rows.setInteger(seqno, position);
        rows.setDate(date, row.DATE);
        rows.setInteger(kariire, row.KARIIRE);
        rows.setInteger(hensai, row.HENSAI);
        rows.setFloat(riritsu, StoredPercentFromRate(row.RIRITSU));
        if (hasMarks)
            rows.setInteger(kugiri, row.KUGIRI);
        else
            setAddedColumn(rows, QStringLiteral("KUGIRI"), row.KUGIRI);
    });
}

// Writes the case and, when asked, reads it back as stored, in the caller's transaction.
void writeCase(CaseTables& tables, const CaseAttributes& attributes, const std::vector<T_RIREKI_REC>& history,
    StoredCase* storedNow)
{
    writeCase(tables, attributes, history);
    if (storedNow)
        *storedNow = readStoredCase(tables, attributes.SEQ).value();
}

// The next free case number of the table as it is now: the highest + 1, or 0 for an empty table.
std::int32_t nextFreeNumber(CaseTables& tables)
{
    Table& cases = tables.cases;
    cases.setRange({CaseCode});
    if (!cases.last())
        return 0;
    const std::int64_t highest = cases.asInteger(QStringLiteral("SEQ"));
    if (highest >= std::numeric_limits<std::int32_t>::max())
        throw std::range_error("no case number is left after the highest one");
    return static_cast<std::int32_t>(highest + 1);
}

} // namespace

std::optional<StoredCase> LoadCase(const QString& databaseFolder, std::int32_t seq)
{
    CaseTables tables(databaseFolder);
    // One read transaction: the rows belong to the case row read, even while another PC saves.
    Transaction reading(tables.database, TransactionKind::Read);
    std::optional<StoredCase> stored = readStoredCase(tables, seq);
    reading.commit();
    return stored;
}

void SaveCase(const QString& databaseFolder, const CaseAttributes& attributes, const std::vector<T_RIREKI_REC>& history,
    StoredCase* storedNow)
{
    CaseTables tables(databaseFolder);
    Transaction transaction(tables.database);
    writeCase(tables, attributes, history, storedNow);
    transaction.commit();
}

std::int32_t SaveNewCase(const QString& databaseFolder, const CaseAttributes& attributes,
    const std::vector<T_RIREKI_REC>& history, StoredCase* storedNow)
{
    CaseTables tables(databaseFolder);
    // The number is taken under the write lock of the save itself, so two PCs saving new cases at
    // the same moment never take one number.
    Transaction transaction(tables.database);
    CaseAttributes numbered = attributes;
    numbered.SEQ = nextFreeNumber(tables);
    writeCase(tables, numbered, history, storedNow);
    transaction.commit();
    return numbered.SEQ;
}

SaveCheck SaveCaseIfUnchanged(const QString& databaseFolder, const CaseAttributes& attributes,
    const std::vector<T_RIREKI_REC>& history, const StoredCase& loaded, StoredCase* storedNow)
{
    CaseTables tables(databaseFolder);
    Transaction transaction(tables.database);
    const std::optional<StoredCase> stored = readStoredCase(tables, attributes.SEQ);
    if (!stored)
        return SaveCheck::DeletedElsewhere;
    if (stored->attributes != loaded.attributes || stored->history != loaded.history)
        return SaveCheck::ChangedElsewhere;
    writeCase(tables, attributes, history, storedNow);
    transaction.commit();
    return SaveCheck::Saved;
}

void DeleteCase(const QString& databaseFolder, std::int32_t seq)
{
    DeleteCases(databaseFolder, {seq});
}

void DeleteCases(const QString& databaseFolder, const std::vector<std::int32_t>& seqs,
    const std::function<void(std::size_t deleted)>& deleted)
{
    if (seqs.empty())
        return;
    CaseTables tables(databaseFolder);
    // Deletes seqs[from, to) in one transaction: all of them or, when it raises, none.
    const auto deleteTogether = [&tables, &seqs](std::size_t from, std::size_t to) {
        Transaction transaction(tables.database);
        for (std::size_t i = from; i < to; ++i) {
            tables.cases.setRange({CaseCode, seqs[i]});
            tables.cases.emptyRange();
            tables.rows.setRange({CaseCode, seqs[i]});
            tables.rows.emptyRange();
        }
        transaction.commit();
    };
    // Deletes seqs[from, to) in as few transactions as it can. A range that fails was rolled back
    // and goes again in halves, so the cases before the failing one go (in few commits) and the
    // failing case's own error is the one raised.
    const std::function<void(std::size_t, std::size_t)> deleteRange = [&](std::size_t from, std::size_t to) {
        try {
            deleteTogether(from, to);
        } catch (const std::exception&) {
            if (to - from == 1)
                throw;
            const std::size_t middle = from + (to - from) / 2;
            deleteRange(from, middle);
            deleteRange(middle, to);
            return;
        }
        if (deleted)
            deleted(to);
    };
    for (std::size_t from = 0; from < seqs.size(); from += kDeleteBatch)
        deleteRange(from, std::min(seqs.size(), from + kDeleteBatch));
}

std::vector<CaseListEntry> ListCases(const QString& databaseFolder)
{
    CaseTables tables(databaseFolder);
    Table& cases = tables.cases;
    Table& rows = tables.rows;
    Transaction reading(tables.database, TransactionKind::Read);
    // The row counts of all cases in one query, not one per case: both come in case number
    // order and are merged as they go.
    rows.setRange({CaseCode});
    const std::vector<std::pair<KeyValues, std::int64_t>> counts = rows.recordCounts(2);
    auto count = counts.begin();
    const int seq = cases.fieldNumber(QStringLiteral("SEQ"));
    const int creditor = cases.fieldNumber(QStringLiteral("GYOSYA_NAME"));
    const int debtor = cases.fieldNumber(QStringLiteral("NAME"));
    std::vector<CaseListEntry> list;
    cases.setRange({CaseCode});
    for (bool more = cases.first(); more; more = cases.next()) {
        CaseListEntry entry;
        entry.SEQ = static_cast<std::int32_t>(cases.asInteger(seq));
        entry.GYOSYA_NAME = cases.asString(creditor);
        entry.NAME = cases.asString(debtor);
        while (count != counts.end() && count->first[1] < entry.SEQ)
            ++count;
        entry.rows = count != counts.end() && count->first[1] == entry.SEQ ? count->second : 0;
        list.push_back(std::move(entry));
    }
    reading.commit();
    return list;
}

std::int32_t NextNewCaseNumber(const std::vector<CaseListEntry>& cases)
{
    return cases.empty() ? 0 : cases.back().SEQ + 1;
}

bool HoldsCaseTables(const QString& databaseFolder)
{
    const Database database(databaseFolder);
    return database.tableExists(TableName::SinseiT13()) && database.tableExists(TableName::SinseiT32());
}

} // namespace rivola
