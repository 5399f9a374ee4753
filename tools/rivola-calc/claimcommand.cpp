/*
 * Computes a case's claim on a given day and prints it as one JSON line, and prints the stamp fee
 * and court for a claim value. RunClaimCommand first checks the day and reads the case file. It
 * refuses a day before the latest history row, then runs ClaimCase while collecting its warnings,
 * prints those on standard error, lets an optional writer act on the result, and only then prints
 * ClaimJson. ClaimJson nests text built by JsonObject: segment objects go into each way's segments
 * array, and both ways go raw into the top object. Every refusal goes through refuse, so it ends
 * with status 2.
 */
#include "tools/rivola-calc/claimcommand.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/reliefsought.h"
#include "tools/rivola-calc/casefile.h"
#include "tools/rivola-calc/jsontokenizer.h"
#include "tools/rivola-calc/output.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>
#include <vector>

namespace rivola {
namespace {

// A JSON object written member by member, without spaces.
class JsonObject {
public:
    JsonObject& text(std::string_view key, std::string_view value)
    {
        member(key);
        quoted(value);
        return *this;
    }
    // Writes digits unquoted and unchecked, so the caller must pass valid JSON text; integer,
    // boolean and raw all go through here.
    JsonObject& number(std::string_view key, std::string_view digits)
    {
        member(key);
        m_out += digits;
        return *this;
    }
    JsonObject& integer(std::string_view key, std::int64_t value) { return number(key, std::to_string(value)); }
    JsonObject& boolean(std::string_view key, bool value) { return number(key, value ? "true" : "false"); }
    // value: JSON text already written (an object or an array).
    JsonObject& raw(std::string_view key, std::string_view value) { return number(key, value); }

    // Moves the text out and closes it, so call it once, after the last member; an object with no
    // members yields "{}".
    std::string done() { return std::move(m_out) + '}'; }

private:
    // A comma is added only when m_out holds more than the opening brace, so the first member gets
    // none; the key is escaped like any text value.
    void member(std::string_view key)
    {
        m_out += m_out.size() == 1 ? "" : ",";
        quoted(key);
        m_out += ':';
    }
    void quoted(std::string_view value)
    {
        m_out += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                m_out += '\\';
                m_out += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                m_out += escaped;
            } else {
                m_out += c;
            }
        }
        m_out += '"';
    }

    // Starts with the opening brace; member relies on a size of 1 meaning no member yet.
    std::string m_out = "{";
};

std::string isoDate(DayNumber day)
{
    return FormatDate("yyyy-mm-dd", day);
}

// percent x 10,000 as a JSON number in percent: 5, 3, 5.5.
std::string percentNumber(std::int64_t rate)
{
    return FormatNumber("0.####", rate, 4);
}

// Any law other than LimitationLaw::New is written as "old"; the rate goes out unquoted, as
// percentNumber formats it.
std::string segmentJson(const TransactionClaim& t)
{
    return JsonObject()
        .text("first", isoDate(t.first))
        .text("end", isoDate(t.end))
        .integer("overpayment", t.overpayment)
        .integer("interest", t.interest)
        .integer("claim", t.claim)
        .integer("debt", t.debt)
        .number("rate", percentNumber(t.rate))
        .text("law", t.limitation.law == LimitationLaw::New ? "new" : "old")
        .text("limitation", isoDate(t.limitation.date))
        .boolean("time_barred", t.timeBarred)
        .done();
}

std::string wayJson(const WayClaim& way)
{
    // The array is built by hand: a comma goes before every element but the first, told by "["
    // being the only character so far, and a way with no transactions gives "[]".
    std::string segments = "[";
    for (const TransactionClaim& t : way.transactions) {
        if (segments.size() > 1)
            segments += ',';
        segments += segmentJson(t);
    }
    segments += ']';
    return JsonObject()
        .raw("segments", segments)
        .integer("overpayment", way.overpayment)
        .integer("interest", way.interest)
        .integer("claim", way.claim)
        .integer("debt", way.debt)
        .done();
}

// Prints the message on standard error and returns 2, the status of every refused input in this
// file.
int refuse(const std::string& message)
{
    PrintError(message);
    return 2;
}

} // namespace

std::string ClaimJson(const CaseClaim& claim)
{
    // Both ways are always written; mode names the one separateChosen picks, and shushi is built
    // from claim.chosen() for the claim day.
    return JsonObject()
        .text("claim_date", isoDate(claim.claimDay))
        .text("mode", claim.separateChosen ? "bundan" : "ichiren")
        .raw("ichiren", wayJson(claim.continuous))
        .raw("bundan", wayJson(claim.separate))
        .integer("sogaku", claim.claimValue)
        .integer("inshi", claim.stampFee)
        .text("court", CourtName(claim.court))
        .text("shushi", ReliefSoughtText(claim.chosen(), claim.claimDay))
        .done();
}

int RunClaimCommand(const std::string& casePath, const std::string& claimDayText, const ClaimWriter& writeAlso)
{
    const IsoDate claimDay = ReadIsoDate(claimDayText);
    // Both flags are needed, so text of the wrong shape and a well-shaped impossible day are both
    // refused; the text is shown through json::Printable since it may hold anything.
    if (!claimDay.shaped || !claimDay.valid)
        return refuse(std::string(U8(u8"--claim: 請求日 \"")) + json::Printable(claimDayText)
            + std::string(U8(u8"\" は YYYY-MM-DD の正しい日付ではありません")));
    const CaseFileResult read = ReadCaseFile(casePath);
    if (!read.caseFile)
        return refuse(casePath + std::string(U8(u8": ケースファイルを使えません: ")) + read.error);
    const CaseFile& file = *read.caseFile;
    // Must come before max_element, which on an empty history would return end() and have it
    // dereferenced.
    if (file.history.empty())
        return refuse(casePath + std::string(U8(u8": 履歴がないため請求を計算できません")));
    // The latest DATE of any row, not of the last row, so the check holds in whatever order the
    // rows come. A claim day equal to it is accepted; only an earlier one is refused.
    const DayNumber lastDay
        = std::max_element(file.history.begin(), file.history.end(), [](const T_RIREKI_REC& a, const T_RIREKI_REC& b) {
              return a.DATE < b.DATE;
          })->DATE;
    if (claimDay.day < lastDay)
        return refuse(std::string(U8(u8"--claim: 請求日 ")) + claimDayText + std::string(U8(u8" が最後の取引日 "))
            + isoDate(lastDay) + std::string(U8(u8" より前です")));

    std::vector<std::string> warnings;
    CaseClaim claim;
    try {
        // The callback keeps each distinct warning once, in the order first reported; they are
        // printed only after the calculation succeeds.
        claim = ClaimCase(file.attributes, file.history, claimDay.day, [&](const std::string& warning) {
            if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end())
                warnings.push_back(warning);
        });
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        return refuse(casePath + std::string(U8(u8": 請求を計算できません: ")) + error.what());
    }
    // Warnings go to standard error before writeAlso runs and before the JSON, so they appear even
    // when writeAlso stops the command.
    for (const std::string& warning : warnings)
        WriteAll(2, warning + '\n');
    if (writeAlso) {
        // A non-zero return from the writer ends the command with that status and no JSON on
        // standard output.
        if (const int written = writeAlso(file, claim); written != 0)
            return written;
    }
    // PrintResult's return is the exit code, so a failed write to standard output shows in the
    // status.
    return PrintResult(ClaimJson(claim) + '\n');
}

int RunCourtFeeCommand(const std::string& amountText)
{
    std::int64_t amount = 0;
    const char* end = amountText.data() + amountText.size();
    const auto [stop, error] = std::from_chars(amountText.data(), end, amount);
    // from_chars alone would take a leading minus sign, so the text must also be digits only; this
    // rejects an empty text, signs, spaces and decimals.
    const bool digitsOnly = !amountText.empty()
        && std::all_of(amountText.begin(), amountText.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Only an all-digit text too big for a 64-bit integer, such as twenty nines, gets the
    // too-large message; it is shown raw because it holds only digits.
    if (error == std::errc::result_out_of_range && digitsOnly)
        return refuse(std::string(U8(u8"--court-fee: 訴額 \"")) + amountText + std::string(U8(u8"\" が大きすぎます")));
    // stop != end catches trailing characters, and amount <= 0 rejects "0" and "000".
    if (!digitsOnly || error != std::errc() || stop != end || amount <= 0)
        return refuse(std::string(U8(u8"--court-fee: 訴額 \"")) + json::Printable(amountText)
            + std::string(U8(u8"\" は正の整数（円）ではありません")));
    // The fee, a tab, then the court name, both derived from the same amount.
    return PrintResult(std::to_string(StampFeeFor(amount)) + '\t' + std::string(CourtName(CourtFor(amount))) + '\n');
}

} // namespace rivola
