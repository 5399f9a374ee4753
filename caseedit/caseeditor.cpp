#include "caseedit/caseeditor.h"

#include "db/casestore.h"
#include "recalc/candidatebreaks.h"
#include "recalc/displayformat.h"
#include "recalc/rate.h"

#include <algorithm>

namespace rivola {

CaseEditor::CaseEditor(QString databaseFolder, std::int32_t seq)
    : m_databaseFolder(std::move(databaseFolder))
{
    m_attributes.SEQ = seq;
}

bool CaseEditor::load()
{
    std::optional<StoredCase> stored = LoadCase(m_databaseFolder, m_attributes.SEQ);
    if (!stored)
        return false;
    m_attributes = stored->attributes;
    m_history.clear();
    for (const T_RIREKI_REC& row : stored->history)
        m_history.add(row);
    m_loaded = std::move(stored);
    return true;
}

std::vector<T_RIREKI_REC> CaseEditor::storedRows() const
{
    std::vector<T_RIREKI_REC> rows;
    rows.reserve(m_history.size());
    for (std::size_t i = 0; i < m_history.size(); ++i)
        rows.push_back(m_history[i]);
    return rows;
}

SaveCheck CaseEditor::save()
{
    if (!m_loaded) {
        saveAsNewCase();
        return SaveCheck::Saved;
    }
    const std::vector<T_RIREKI_REC> rows = storedRows();
    // What the next save compares with is the case as this save stored it, read back in its transaction.
    StoredCase stored;
    const SaveCheck outcome = SaveCaseIfUnchanged(m_databaseFolder, m_attributes, rows, *m_loaded, &stored);
    if (outcome == SaveCheck::Saved)
        m_loaded = std::move(stored);
    return outcome;
}

void CaseEditor::overwrite()
{
    const std::vector<T_RIREKI_REC> rows = storedRows();
    StoredCase stored;
    SaveCase(m_databaseFolder, m_attributes, rows, &stored);
    m_loaded = std::move(stored);
}

void CaseEditor::saveAsNewCase()
{
    const std::vector<T_RIREKI_REC> rows = storedRows();
    StoredCase stored;
    m_attributes.SEQ = SaveNewCase(m_databaseFolder, m_attributes, rows, &stored);
    m_loaded = std::move(stored);
}

void CaseEditor::remove() const
{
    DeleteCase(m_databaseFolder, m_attributes.SEQ);
}

std::int64_t CaseEditor::rate() const
{
    return RateFromPercent(m_attributes.RIRITSU);
}

void CaseEditor::setRate(std::int64_t rate)
{
    if (rate != this->rate())
        m_attributes.RIRITSU = PercentFromRate(rate);
}

std::int64_t CaseEditor::overpaymentRate() const
{
    return RateFromPercent(m_attributes.KABARAI_RIRITSU);
}

void CaseEditor::setOverpaymentRate(std::int64_t rate)
{
    if (rate != overpaymentRate())
        m_attributes.KABARAI_RIRITSU = PercentFromRate(rate);
}

std::optional<StartDateQuestion> CaseEditor::startDateQuestion() const
{
    if (m_attributes.START_DAY == 0 || m_history.empty())
        return std::nullopt;
    // The earliest row: rows committed in the grid without a re-sort may still stand below later ones.
    DayNumber firstDay = m_history[0].DATE;
    for (std::size_t i = 1; i < m_history.size(); ++i)
        firstDay = std::min(firstDay, m_history[i].DATE);
    if (m_attributes.START_DAY <= firstDay)
        return std::nullopt;
    const QString first = QString::fromStdString(FormatDate(U8(u8"yyyy\"年\"m\"月\"d\"日\""), firstDay));
    return StartDateQuestion {QStringLiteral("【１件目返済日(") + first
        + QStringLiteral(")】よりも後の[計算開始年月日]は処理できません。") + QStringLiteral("\r\n")
        + QStringLiteral("入力済の[返済履歴データ]を消去しますか？")};
}

bool CaseEditor::answerStartDate(bool yes)
{
    if (!yes)
        return false;
    m_history.clear();
    return true;
}

void CaseEditor::runLenderCalculation(bool useWesternDates, const WarningHandler& onWarning)
{
    m_recalcList.copyFrom(m_history);
    m_candidateBreaks.clear();
    CalculateHistory(m_lenderTable, m_history, m_attributes, useWesternDates, onWarning);
    m_candidateBreaks = CandidateBreaks(m_history, m_attributes);
}

void CaseEditor::runRecalculation(bool useWesternDates, const WarningHandler& onWarning)
{
    CalculateHistory(m_recalcTable, m_recalcList, m_attributes, useWesternDates, onWarning);
}

DayNumber CaseEditor::lastHistoryDay() const
{
    DayNumber last = 0;
    for (std::size_t i = 0; i < m_history.size(); ++i)
        last = std::max(last, m_history[i].DATE);
    return last;
}

CaseClaim CaseEditor::claimOn(DayNumber claimDay) const
{
    std::vector<T_RIREKI_REC> rows;
    rows.reserve(m_history.size());
    for (std::size_t i = 0; i < m_history.size(); ++i)
        rows.push_back(m_history[i]);
    // The walk's warnings were shown with the recalculation; the claim walks the same rows again.
    return ClaimCase(m_attributes, rows, claimDay);
}

StatementValues CaseEditor::statementValues(bool useWesternDates) const
{
    StatementValues values;
    values.creditor = QString::fromStdString(m_attributes.GYOSYA_NAME);
    values.debtor = QString::fromStdString(m_attributes.NAME);
    values.remarks = QString::fromStdString(m_attributes.BIKO);
    values.rateNote = StatementRateNote(m_attributes.KABARAI_HOUTEI == 1);
    values.hasStart = m_attributes.START_DAY != 0;
    if (values.hasStart)
        values.startDateText = StartDateText(m_attributes.START_DAY, useWesternDates);
    values.openingBalance = m_attributes.START_KARI;
    values.table = &m_recalcTable;
    values.rowCount = static_cast<int>(m_history.size());
    return values;
}

QString StartDateText(DayNumber day, bool useWesternDates)
{
    return QString::fromStdString(FormatFieldDate(day, useWesternDates));
}

} // namespace rivola
