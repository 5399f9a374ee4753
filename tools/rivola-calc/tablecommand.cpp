#include "tools/rivola-calc/tablecommand.h"

#include "recalc/displayformat.h"
#include "recalc/resultcsv.h"
#include "tools/rivola-calc/output.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <numeric>
#include <vector>

namespace rivola {
namespace {

std::string_view headerLine(ResultKind kind)
{
    return kind == ResultKind::Recalc
        ? U8(u8"取引日\t借入額\t返済額\t日数\t利率\t利息\t元金返済額\t残元金\t未払利息\t過払利息\t未払過払利息\n")
        : U8(u8"取引日\t借入額\t返済額\t日数\t利率\t利息\t元金返済額\t残元金\t未払利息\n");
}

// The lines of a table gathered in one buffer that goes to the sink whenever it is nearly full.
class LineWriter {
public:
    explicit LineWriter(const TextSink& out)
        : m_out(out)
    {
    }

    void append(std::string_view text)
    {
        if (m_used + text.size() > sizeof m_buffer)
            flush();
        if (text.size() > sizeof m_buffer) {
            m_out(text);
            return;
        }
        std::memcpy(m_buffer + m_used, text.data(), text.size());
        m_used += text.size();
    }

    void appendLine(const WalkLine& line, bool recalc, bool useWesternDates)
    {
        // The date is the only cell that is a string of its own; it fits the string's inner
        // buffer, so it is no allocation either.
        append(FormatTableDate(line.date, useWesternDates));
        // Ten cells and their tabs.
        if (m_used + 11 * (kMaxCellChars + 1) > sizeof m_buffer)
            flush();
        char* p = m_buffer + m_used;
        const auto amount = [&](std::int64_t value) {
            *p++ = '\t';
            p = WriteAmount(p, value);
        };
        amount(line.kariire);
        amount(line.hensai);
        *p++ = '\t';
        if (line.hasDays)
            p = WriteCount(p, line.days);
        *p++ = '\t';
        p = WriteRate(p, line.rate);
        amount(line.interest);
        amount(line.principal);
        amount(line.balance);
        *p++ = '\t';
        if (line.hasUnpaidMovement)
            p = WriteAmount(p, line.unpaidMovement);
        if (recalc) {
            amount(line.overpayment);
            *p++ = '\t';
            if (line.hasUnpaidOverpayment)
                p = WriteAmount(p, line.unpaidOverpayment);
        }
        *p++ = '\n';
        m_used = static_cast<std::size_t>(p - m_buffer);
    }

    void flush()
    {
        if (m_used > 0)
            m_out(std::string_view(m_buffer, m_used));
        m_used = 0;
    }

private:
    const TextSink& m_out;
    char m_buffer[64 * 1024];
    std::size_t m_used = 0;
};

} // namespace

void WriteCaseTable(CaseFile& file, ResultKind kind, const WarningHandler& onWarning, const TextSink& out, bool csv)
{
    std::vector<T_RIREKI_REC>& rows = file.history;
    // The wizard's sort (std::sort of its list by ComesBefore), here on the positions of the rows:
    // the same comparisons give the same order, and each row keeps its place in the file for a
    // message.
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0U);
    const SameDayOrder sameDay = SameDayOrderFor(file.attributes.CHECKBOX);
    std::sort(order.begin(), order.end(),
        [&](std::uint32_t a, std::uint32_t b) { return ComesBefore(rows[a], rows[b], sameDay); });
    // Rows into that order in place, one cycle of the permutation after another.
    std::vector<bool> placed(rows.size());
    for (std::size_t start = 0; start < rows.size(); ++start) {
        if (placed[start])
            continue;
        const T_RIREKI_REC held = rows[start];
        for (std::size_t to = start;;) {
            placed[to] = true;
            const std::size_t from = order[to];
            if (from == start) {
                rows[to] = held;
                break;
            }
            rows[to] = rows[from];
            to = from;
        }
    }

    // The recalculation writes the rates it applies into the rows; the second walk starts from
    // the rows as the first one found them.
    const bool recalc = kind == ResultKind::Recalc;
    std::vector<std::int64_t> rates;
    if (recalc) {
        rates.reserve(rows.size());
        for (const T_RIREKI_REC& row : rows)
            rates.push_back(row.RIRITSU);
    }
    std::size_t lines = 0;
    try {
        WalkHistory(kind, rows, file.attributes, onWarning, [&](const WalkLine&) { ++lines; });
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // Lines come out once their row is done, the first one only with the second row; a fault
        // before any line is at one of the first two rows.
        std::size_t failed = lines;
        if (lines == 0 && rows.size() > 1) {
            T_RIREKI_REC first = rows[0];
            if (recalc)
                first.RIRITSU = rates[0];
            try {
                WalkHistory(kind, std::span(&first, 1), file.attributes, {}, [](const WalkLine&) {});
                failed = 1;
            } catch (const std::exception&) {
                failed = 0;
            }
        }
        throw RowNotCalculated(order.at(failed), error.what());
    }
    for (std::size_t i = 0; i < rates.size(); ++i)
        rows[i].RIRITSU = rates[i];

    if (csv) {
        // The result pages' CSV lines, handed on in pieces below 64 KB.
        constexpr std::size_t piece = 60 * 1024;
        std::string text;
        AppendResultCsvHeader(text, kind);
        std::array<std::string, ResultTable::MaxColumns> cells;
        WalkHistory(kind, rows, file.attributes, {}, [&](const WalkLine& line) {
            FillResultCells(cells, line, kind, file.useWesternDates);
            AppendResultCsvLine(text, kind, cells);
            if (text.size() >= piece) {
                out(text);
                text.clear();
            }
        });
        if (!text.empty())
            out(text);
        return;
    }
    LineWriter writer(out);
    writer.append(headerLine(kind));
    WalkHistory(kind, rows, file.attributes, {},
        [&](const WalkLine& line) { writer.appendLine(line, recalc, file.useWesternDates); });
    writer.flush();
}

int RunTableCommand(const std::string& casePath, ResultKind kind, bool csv)
{
    const auto complain = [&](const std::string& message) {
        PrintError(casePath + ": " + message);
        return 2;
    };
    CaseFileResult read = ReadCaseFile(casePath);
    if (!read.caseFile)
        return complain(read.error);

    // Warnings are held back until the table can be written, so that a refusal is the only message.
    std::string warnings;
    struct OutputFailed {
        std::string reason;
    };
    try {
        WriteCaseTable(
            *read.caseFile, kind,
            [&](const std::string& warning) {
                warnings += warning;
                warnings += '\n';
            },
            [&](std::string_view text) {
                if (!warnings.empty()) {
                    WriteAll(2, warnings);
                    warnings.clear();
                }
                if (std::string failure = WriteToStandardOutput(text); !failure.empty())
                    throw OutputFailed {std::move(failure)};
            },
            csv);
    } catch (const RowNotCalculated& error) {
        return complain("history[" + std::to_string(error.fileRow) + "]: cannot be calculated: " + error.what());
    } catch (const OutputFailed& failed) {
        PrintError("cannot write the table to standard output: " + failed.reason);
        return 1;
    }
    return 0;
}

} // namespace rivola
