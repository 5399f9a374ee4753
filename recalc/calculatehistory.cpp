#include "recalc/calculatehistory.h"

#include "recalc/displayformat.h"
#include "recalc/rate.h"

#include <algorithm>
#include <stdexcept>

namespace rivola {
namespace {

[[noreturn]] void amountOutOfRange()
{
    throw std::overflow_error("amount out of range in the calculation");
}

std::int64_t add(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        amountOutOfRange();
    return sum;
}

std::int64_t sub(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        amountOutOfRange();
    return difference;
}

// Whole yen as a walk balance (yen x 10,000).
std::int64_t toFixed(std::int64_t yen)
{
    std::int64_t fixed = 0;
    if (__builtin_mul_overflow(yen, AmountScale, &fixed))
        amountOutOfRange();
    return fixed;
}

// The walk over any list of rows that has size() and operator[].
template <typename Rows>
void walkRows(ResultKind kind, Rows& list, const CaseAttributes& conditions, const WarningHandler& onWarning,
    const WalkLineSink& sink)
{
    const int method = conditions.KEISAN_KIND;
    if (method < 0 || method > 5)
        throw std::invalid_argument("day-count method outside 0..5");
    const bool recalc = kind == ResultKind::Recalc;
    const bool startSet = conditions.START_DAY != 0;
    const bool borrowingDayInterest = conditions.SYONITI_UMU;
    const bool settleAgainstBorrowings = conditions.SEISAN_KIND == 0;
    const bool statutoryOverpaymentRate = conditions.KABARAI_HOUTEI == 1;
    const std::int64_t fixedOverpaymentRate
        = recalc && !statutoryOverpaymentRate ? RateFromPercent(conditions.KABARAI_RIRITSU) : 0;
    // With the statutory choice, an overpayment bears the rate in force on the day it arose, for
    // as long as the balance stays below zero.
    std::int64_t episodeRate = 0;
    // Without the borrowing-day option, and with no start date, the first row's ceiling rate is
    // decided by the balance after it, when the second row is reached. A start date with neither an
    // opening balance nor a reference borrowing gives the first row no rate of its own either (it
    // would be 0 % and carried through the whole history), so it is decided the same way.
    const bool firstRateFromSecondRow
        = !borrowingDayInterest && (!startSet || (conditions.HIKI_RIRITU == 0 && conditions.START_KARI <= 0));

    std::int64_t balance = 0; // yen x 10,000
    std::int64_t unpaidInterest = 0;
    std::int64_t unpaidOverpaymentInterest = 0;
    std::int64_t ceilingRate = 0;

    // The first line waits for the second row, which may still settle its rate.
    WalkLine first;
    WalkLine line;
    for (std::size_t i = 0; i < list.size(); ++i) {
        T_RIREKI_REC& row = list[i];
        T_RIREKI_REC* previous = i > 0 ? &list[i - 1] : nullptr;
        // Every field is set on every row (field by field: cheaper than clearing the record).
        line.row = &row;
        line.date = row.DATE;
        line.kariire = row.KARIIRE;
        line.hensai = row.HENSAI;
        line.hasDays = false;
        line.hasUnpaidMovement = false;
        line.unpaidMovement = 0;
        line.overpayment = 0;
        line.hasUnpaidOverpayment = false;
        line.unpaidOverpayment = 0;
        std::int64_t borrowing = row.KARIIRE;

        // The period: from the previous row, or from the start date with the opening balance.
        DayNumber from = row.DATE;
        if (previous) {
            from = previous->DATE;
            line.hasDays = true;
        } else if (startSet) {
            from = conditions.START_DAY;
            line.hasDays = true;
            balance = toFixed(conditions.START_KARI);
            // An overpayment carried in at the start date arose by then.
            episodeRate = StatutoryRateOn(conditions.START_DAY);
        }
        line.days = line.hasDays ? static_cast<std::int64_t>(row.DATE) - from : 0;

        // The ceiling rate is chosen from the principal before the row and never rises.
        if (recalc) {
            if (i == 0 && conditions.HIKI_RIRITU != 0)
                ceilingRate = CeilingRateFor(conditions.HIKI_RIRITU);
            else if (balance > 0)
                ceilingRate = CeilingRateFor(balance / AmountScale);
            else if (previous)
                ceilingRate = previous->RIRITSU;

            if (borrowingDayInterest) {
                if (i == 0) {
                    ceilingRate = CeilingRateFor(conditions.HIKI_RIRITU != 0 ? conditions.HIKI_RIRITU : row.KARIIRE);
                    row.RIRITSU = ceilingRate;
                } else {
                    row.RIRITSU = std::min(ceilingRate, previous->RIRITSU);
                }
            } else {
                if (previous)
                    row.RIRITSU = std::min(ceilingRate, previous->RIRITSU);
                if (i == 0 && !firstRateFromSecondRow)
                    row.RIRITSU = ceilingRate;
                if (i == 1 && firstRateFromSecondRow) {
                    row.RIRITSU = ceilingRate;
                    previous->RIRITSU = ceilingRate;
                    first.rate = ceilingRate;
                }
            }
        }
        line.rate = row.RIRITSU;

        std::int64_t interest = 0;
        if (balance > 0)
            interest = InterestForPeriod(method, balance, row.RIRITSU, line.days * DayScale, from, row.DATE, onWarning);
        if (borrowingDayInterest && row.KARIIRE != 0) {
            interest = add(interest,
                InterestForPeriod(method, toFixed(row.KARIIRE), row.RIRITSU, DayScale, row.DATE, row.DATE, onWarning));
        }
        line.interest = interest;

        // The repayment pays the period's interest, then earlier unpaid interest, then principal.
        std::int64_t principal = sub(row.HENSAI, interest);
        if (principal > 0 && unpaidInterest > 0) {
            line.hasUnpaidMovement = true;
            if (principal < unpaidInterest) {
                unpaidInterest -= principal;
                line.unpaidMovement = -principal;
                principal = 0;
            } else {
                principal -= unpaidInterest;
                line.unpaidMovement = -unpaidInterest;
                unpaidInterest = 0;
            }
        }
        if (principal < 0) {
            line.hasUnpaidMovement = true;
            unpaidInterest = sub(unpaidInterest, principal);
            line.unpaidMovement = -principal;
            principal = 0;
        }
        line.principal = principal;

        if (recalc) {
            // The overpayment bears interest for the period during which it stood.
            std::int64_t overpayment = 0;
            if (balance < 0) {
                overpayment = InterestForPeriod(method, sub(0, balance),
                    statutoryOverpaymentRate ? episodeRate : fixedOverpaymentRate, line.days * DayScale, from, row.DATE,
                    onWarning);
            }
            line.overpayment = overpayment;
            unpaidOverpaymentInterest = add(unpaidOverpaymentInterest, overpayment);
            if (unpaidOverpaymentInterest != 0) {
                if (borrowing != 0 && settleAgainstBorrowings) {
                    if (unpaidOverpaymentInterest <= borrowing) {
                        borrowing -= unpaidOverpaymentInterest;
                        unpaidOverpaymentInterest = 0;
                    } else {
                        unpaidOverpaymentInterest = sub(unpaidOverpaymentInterest, borrowing);
                        borrowing = 0;
                    }
                }
                line.hasUnpaidOverpayment = true;
                line.unpaidOverpayment = unpaidOverpaymentInterest;
            }
        }

        const bool overpaidBefore = balance < 0;
        balance = sub(balance, toFixed(principal));
        if (borrowing != 0)
            balance = add(balance, toFixed(borrowing));
        if (balance < 0 && !overpaidBefore)
            episodeRate = StatutoryRateOn(row.DATE);
        line.balance = balance / AmountScale;
        line.overpaymentRate = statutoryOverpaymentRate ? episodeRate : fixedOverpaymentRate;
        if (i == 0) {
            first = line;
            continue;
        }
        if (i == 1)
            sink(first);
        sink(line);
    }
    if (list.size() == 1)
        sink(first);
}

} // namespace

void WalkHistory(ResultKind kind, RirekiList& list, const CaseAttributes& conditions, const WarningHandler& onWarning,
    const WalkLineSink& sink)
{
    walkRows(kind, list, conditions, onWarning, sink);
}

void WalkHistory(ResultKind kind, std::span<T_RIREKI_REC> rows, const CaseAttributes& conditions,
    const WarningHandler& onWarning, const WalkLineSink& sink)
{
    walkRows(kind, rows, conditions, onWarning, sink);
}

std::vector<WalkLine> WalkHistory(
    ResultKind kind, RirekiList& list, const CaseAttributes& conditions, const WarningHandler& onWarning)
{
    std::vector<WalkLine> lines;
    lines.reserve(list.size());
    WalkHistory(kind, list, conditions, onWarning, [&](const WalkLine& line) { lines.push_back(line); });
    return lines;
}

int ResultColumnCount(ResultKind kind)
{
    return kind == ResultKind::Recalc ? 11 : 9;
}

std::string ResultHeader(int column)
{
    static constexpr std::u8string_view headers[] = {u8"取引日", u8"借入額", u8"返済額", u8"日数", u8"利率", u8"利息",
        u8"元金返済額", u8"残元金", u8"未払利息", u8"過払利息", u8"未払過払利息"};
    return std::string(U8(headers[static_cast<std::size_t>(column)]));
}

void FillResultCells(std::array<std::string, ResultTable::MaxColumns>& cells, const WalkLine& line, ResultKind kind,
    bool useWesternDates)
{
    const auto amountIf = [](bool shown, std::int64_t value) { return shown ? FormatAmount(value) : std::string(); };
    cells[0] = FormatTableDate(line.date, useWesternDates);
    cells[1] = FormatAmount(line.kariire);
    cells[2] = FormatAmount(line.hensai);
    cells[3] = line.hasDays ? FormatCount(line.days) : std::string();
    cells[4] = FormatRate(line.rate);
    cells[5] = FormatAmount(line.interest);
    cells[6] = FormatAmount(line.principal);
    cells[7] = FormatAmount(line.balance);
    cells[8] = amountIf(line.hasUnpaidMovement, line.unpaidMovement);
    const bool recalc = kind == ResultKind::Recalc;
    cells[9] = amountIf(recalc, line.overpayment);
    cells[10] = amountIf(recalc && line.hasUnpaidOverpayment, line.unpaidOverpayment);
}

ResultTable::ResultTable(ResultKind kind)
    : m_kind(kind)
    , m_lines(MinimumLines)
{
    for (int column = 0; column < ResultColumnCount(kind); ++column)
        m_header[static_cast<std::size_t>(column)] = ResultHeader(column);
}

int ResultTable::columnCount() const
{
    return m_kind == ResultKind::Recalc ? 11 : 10;
}

void ResultTable::prepare(std::size_t rowCount)
{
    for (Line& line : m_lines) {
        for (std::string& cell : line.cells)
            cell.clear();
        line.row = nullptr;
    }
    if (rowCount > m_lines.size())
        m_lines.resize(rowCount);
}

void CalculateHistory(ResultTable& target, RirekiList& list, const CaseAttributes& conditions, bool useWesternDates,
    const WarningHandler& onWarning)
{
    target.prepare(list.size());
    std::size_t index = 0;
    WalkHistory(target.kind(), list, conditions, onWarning, [&](const WalkLine& walked) {
        ResultTable::Line& line = target.m_lines[index++];
        FillResultCells(line.cells, walked, target.kind(), useWesternDates);
        line.row = walked.row;
    });
}

} // namespace rivola
