#pragma once

#include "db/casestore.h"
#include "recalc/calculatehistory.h"
#include "recalc/casemodel.h"
#include "recalc/claim.h"
#include "recalc/rirekilist.h"
#include "statement/statementvalues.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rivola {

// What the wizard asks when the start date lies after the first history row: the history cannot
// follow such a start date, so "Yes" empties it and the wizard goes on; any other answer stays.
struct StartDateQuestion {
    QString text;
};

// The case being edited, as a value: its attributes in the engine's units (whole yen, rates as
// stored; the rate accessors give fixed point), its history, the copy the recalculation rewrites
// and the two result tables. Storage goes through db/casestore; every failure of storage or of
// the calculation raises, leaving the editor as it was.
class CaseEditor {
public:
    CaseEditor(QString databaseFolder, std::int32_t seq);

    const QString& databaseFolder() const { return m_databaseFolder; }
    std::int32_t seq() const { return m_attributes.SEQ; }

    // Reads case seq into the editor. False when the folder has no such case (deleted meanwhile
    // by another PC): the editor then keeps an empty case under the same number.
    bool load();
    // Stores the attributes and the history (one transaction). A case never loaded is a new case:
    // it gets the next free number at the moment of the save. A loaded case is stored only while
    // the stored one is still as it was loaded; otherwise nothing is stored and the outcome says
    // what became of it (then overwrite() or saveAsNewCase() decide).
    SaveCheck save();
    // Stores the case under its number whatever is stored there now.
    void overwrite();
    // Stores the case under the next free number; seq() is that number afterwards.
    void saveAsNewCase();
    // Deletes the case with its history.
    void remove() const;

    const CaseAttributes& attributes() const { return m_attributes; }
    CaseAttributes& attributes() { return m_attributes; }
    // The contract rate and the overpayment rate, percent x 10,000. Setting a rate that equals the
    // stored one in fixed point keeps the stored value as it was.
    std::int64_t rate() const;
    void setRate(std::int64_t rate);
    std::int64_t overpaymentRate() const;
    void setOverpaymentRate(std::int64_t rate);

    RirekiList& history() { return m_history; }
    const RirekiList& history() const { return m_history; }
    // The rows the recalculation rewrites: a copy of the history taken for each calculation.
    const RirekiList& recalcList() const { return m_recalcList; }
    const ResultTable& lenderTable() const { return m_lenderTable; }
    const ResultTable& recalcTable() const { return m_recalcTable; }

    // The question to ask before the pages after the start date, or none.
    std::optional<StartDateQuestion> startDateQuestion() const;
    // The answer to it: Yes empties the history and returns true (go on); otherwise false (stay).
    bool answerStartDate(bool yes);

    // The lender's calculation over the history into the lender's table; the recalculation list
    // is taken afresh from the history first. Dates in the tables are Western when useWesternDates.
    void runLenderCalculation(bool useWesternDates, const WarningHandler& onWarning);
    // The recalculation over the recalculation list into the recalculation table.
    void runRecalculation(bool useWesternDates, const WarningHandler& onWarning);
    // The borrowings after which the lender's own balance had come to 0, as positions in the
    // history: found by the last lender's calculation (CandidateBreaks).
    const std::vector<std::size_t>& candidateBreaks() const { return m_candidateBreaks; }

    // The day of the last history row; 0 without rows.
    DayNumber lastHistoryDay() const;
    // The case's claim on claimDay, both ways, with the case's choice, known day and demand day.
    // Throws as ClaimCase (no rows, a claim day before the last row, the walk's errors).
    CaseClaim claimOn(DayNumber claimDay) const;

    // What the statement prints of this case and its recalculation table.
    StatementValues statementValues(bool useWesternDates) const;

private:
    std::vector<T_RIREKI_REC> storedRows() const;

    QString m_databaseFolder;
    CaseAttributes m_attributes;
    // The case as it was read or last stored; none for a new case.
    std::optional<StoredCase> m_loaded;
    RirekiList m_history;
    RirekiList m_recalcList;
    ResultTable m_lenderTable {ResultKind::Lender};
    ResultTable m_recalcTable {ResultKind::Recalc};
    std::vector<std::size_t> m_candidateBreaks;
};

// The start date as the wizard's date field shows it and the statement prints it:
// "yyyy年mm月dd日" or the era form "gggee年mm月dd日".
QString StartDateText(DayNumber day, bool useWesternDates);

} // namespace rivola
