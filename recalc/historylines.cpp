#include "recalc/historylines.h"

#include "recalc/daynumber.h"
#include "recalc/displayformat.h"
#include "recalc/era.h"
#include "recalc/rate.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace rivola {
namespace {

// The highest rate a line may give, in percent: what the rate fields of a case take.
constexpr double MaxLinePercent = 99.999;

// Appends the code point as UTF-8.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The line with full-width ASCII forms made ASCII, the ideographic space a blank, the yen signs a
// backslash (what Shift-JIS text shows as the yen sign) and the triangles that mark negative
// amounts a minus. Anything else, a broken UTF-8 sequence included, is copied unchanged.
std::string normalised(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length == 1 || i + length > line.size()) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t c = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0;
        else if (c == 0x3000)
            c = U' ';
        else if (c == 0xFFE5 || c == 0x00A5)
            c = U'\\';
        else if (c == 0x25B2 || c == 0x25B3 || c == 0x2212)
            c = U'-';
        appendUtf8(out, c);
        i += length;
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A field without its surrounding double quotes; "" inside stands for one quote.
std::string unquoted(std::string_view field)
{
    field = trimmed(field);
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return std::string(field);
    field = field.substr(1, field.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        out += field[i];
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"')
            ++i;
    }
    return std::string(trimmed(out));
}

// One cell of a line; quoted tells that it was enclosed in double quotes in a comma-separated line.
struct Field {
    std::string text;
    bool quoted = false;
};

struct SplitLine {
    std::vector<Field> fields;
    bool commaSeparated = false;
};

SplitLine splitFields(std::string_view line)
{
    SplitLine split;
    std::vector<Field>& fields = split.fields;
    if (line.find('\t') != std::string_view::npos) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back({unquoted(line.substr(start, tab - start))});
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
    } else if (line.find(' ') != std::string_view::npos) {
        // Runs of blanks; a comma ending a field is a separator written beside the blank.
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            if (i == line.size())
                break;
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ')
                ++end;
            std::string_view field = line.substr(i, end - i);
            if (field.size() > 1 && field.back() == ',')
                field.remove_suffix(1);
            fields.push_back({unquoted(field)});
            i = end;
        }
    } else {
        // Comma-separated, with CSV quoting.
        split.commaSeparated = true;
        Field field;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    field.text += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field.text += c;
                }
            } else if (c == '"') {
                quoted = true;
                field.quoted = true;
            } else if (c == ',') {
                field.text = std::string(trimmed(field.text));
                fields.push_back(std::move(field));
                field = {};
            } else {
                field.text += c;
            }
        }
        field.text = std::string(trimmed(field.text));
        fields.push_back(std::move(field));
    }
    return split;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Reads a run of digits (at most maxDigits) at the front of text; -1 when there is none.
int takeNumber(std::string_view& text, std::size_t maxDigits, std::size_t* digits = nullptr)
{
    std::size_t n = 0;
    int value = 0;
    while (n < text.size() && isDigit(text[n])) {
        if (n == maxDigits)
            return -1;
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    if (digits)
        *digits = n;
    if (n == 0)
        return -1;
    text.remove_prefix(n);
    return value;
}

// One of the separators of a date's parts, or the kanji that ends the part.
bool takeSeparator(std::string_view& text, std::string_view kanji)
{
    if (!text.empty() && (text.front() == '/' || text.front() == '-' || text.front() == '.')) {
        text.remove_prefix(1);
        return true;
    }
    if (startsWith(text, kanji)) {
        text.remove_prefix(kanji.size());
        return true;
    }
    return false;
}

// Month and day after the year: "3/10", "03-10", "3月10日". False when they cannot be read.
bool takeMonthDay(std::string_view text, int& month, int& day)
{
    month = takeNumber(text, 2);
    if (month < 0 || !takeSeparator(text, U8(u8"月")))
        return false;
    day = takeNumber(text, 2);
    if (day < 0)
        return false;
    if (startsWith(text, U8(u8"日")))
        text.remove_prefix(std::string_view(U8(u8"日")).size());
    return text.empty();
}

struct DateResult {
    DayNumber day = 0;
    std::string_view error;
};

const std::string_view DateUnreadable = U8(u8"日付が読めません");
const std::string_view DateImpossible = U8(u8"存在しない日付です");

DateResult readEraDate(const JapaneseEra& era, std::string_view rest)
{
    int year = 0;
    if (startsWith(rest, U8(u8"元"))) {
        year = 1;
        rest.remove_prefix(std::string_view(U8(u8"元")).size());
    } else {
        year = takeNumber(rest, 2);
    }
    int month = 0;
    int day = 0;
    if (year < 0 || !takeSeparator(rest, U8(u8"年")) || !takeMonthDay(rest, month, day))
        return {0, DateUnreadable};
    const DayNumber result = DayFromEraDate(era, year, month, day);
    return result == 0 ? DateResult {0, DateImpossible} : DateResult {result, {}};
}

DateResult readDate(std::string_view text)
{
    for (const JapaneseEra& era : JapaneseEras()) {
        if (startsWith(text, era.name))
            return readEraDate(era, text.substr(era.name.size()));
        if (startsWith(text, era.initial))
            return readEraDate(era, text.substr(era.initial.size()));
        if (!text.empty() && (text.front() == era.letter || text.front() == era.letter - 'A' + 'a'))
            return readEraDate(era, text.substr(1));
    }
    std::string_view rest = text;
    std::size_t digits = 0;
    const int first = takeNumber(rest, 8, &digits);
    if (first < 0)
        return {0, DateUnreadable};
    int year = 0;
    int month = 0;
    int day = 0;
    if (rest.empty() && (digits == 8 || digits == 6)) {
        // 20060310 or 060310.
        year = digits == 8 ? first / 10000 : YearOfTwoDigitYear(first / 10000);
        month = first / 100 % 100;
        day = first % 100;
    } else if (digits == 4 || digits == 2) {
        year = digits == 4 ? first : YearOfTwoDigitYear(first);
        if (!takeSeparator(rest, U8(u8"年")) || !takeMonthDay(rest, month, day))
            return {0, DateUnreadable};
    } else {
        return {0, DateUnreadable};
    }
    if (year < 1868 || !IsValidYmd(year, month, day))
        return {0, DateImpossible};
    return {DayNumberFromYmd(year, month, day), {}};
}

// An amount cell; what is wrong with it is named after the column.
std::string_view readAmount(std::string_view text, std::int32_t& yen, bool borrowing)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '\\')
        text = trimmed(text.substr(1));
    if (text.size() >= std::string_view(U8(u8"円")).size() && text.substr(text.size() - 3) == U8(u8"円"))
        text = trimmed(text.substr(0, text.size() - 3));
    yen = 0;
    if (text.empty() || text == "-")
        return {};
    if (text.front() == '-')
        return borrowing ? U8(u8"借入が負の金額です") : U8(u8"返済が負の金額です");
    std::int64_t value = 0;
    bool any = false;
    for (const char c : text) {
        if (c == '.')
            return borrowing ? U8(u8"借入に小数があります") : U8(u8"返済に小数があります");
        if (c == ',')
            continue;
        if (!isDigit(c))
            return borrowing ? U8(u8"借入が読めません") : U8(u8"返済が読めません");
        any = true;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return borrowing ? U8(u8"借入が大きすぎます") : U8(u8"返済が大きすぎます");
    }
    if (!any)
        return borrowing ? U8(u8"借入が読めません") : U8(u8"返済が読めません");
    yen = static_cast<std::int32_t>(value);
    return {};
}

std::string_view readRate(std::string_view text, std::optional<std::int64_t>& rate)
{
    text = trimmed(text);
    if (!text.empty() && text.back() == '%')
        text = trimmed(text.substr(0, text.size() - 1));
    rate.reset();
    if (text.empty() || text == "-")
        return {};
    bool point = false;
    bool digit = false;
    for (const char c : text) {
        if (c == '.' && !point)
            point = true;
        else if (isDigit(c))
            digit = true;
        else
            return U8(u8"利率が読めません");
    }
    if (!digit)
        return U8(u8"利率が読めません");
    double percent = 0;
    std::from_chars(text.data(), text.data() + text.size(), percent);
    if (percent > MaxLinePercent)
        return U8(u8"利率が大きすぎます（99.999%まで）");
    // No lender lends at 0 %: a zero here is a misread cell (such as the "000" of "12,000").
    if (RateFromPercent(percent) == 0)
        return U8(u8"利率が0%です");
    rate = RateFromPercent(percent);
    return {};
}

// The reason followed by the cell it concerns, in brackets.
std::string withField(std::string_view reason, const std::string& field)
{
    std::string out(reason);
    out += U8(u8"（");
    out += field;
    out += U8(u8"）");
    return out;
}

bool hasDigit(std::string_view text)
{
    for (const char c : text)
        if (isDigit(c))
            return true;
    return false;
}

bool allDigits(std::string_view text)
{
    for (const char c : text)
        if (!isDigit(c))
            return false;
    return !text.empty();
}

// A group of three digits after a thousands separator, unquoted; the last may end in 円.
bool isThousandsGroup(const Field& field)
{
    std::string_view group = field.text;
    if (group.size() > 3 && group.substr(3) == U8(u8"円"))
        group = group.substr(0, 3);
    return !field.quoted && group.size() == 3 && allDigits(group);
}

// Whether the unquoted cells may be the front and a group of one amount written with a
// thousands separator: "12" and "000" of 12,000, "¥1" and "000円" of ¥1,000円 (the yen sign read
// as a backslash).
bool mayBeThousands(const Field& front, const Field& group)
{
    std::string_view head = front.text;
    if (!head.empty() && head.front() == '\\')
        head.remove_prefix(1);
    return !front.quoted && head.size() >= 1 && head.size() <= 3 && head.front() != '0' && allDigits(head)
        && isThousandsGroup(group);
}

// In a comma-separated line, the first pair of neighbouring cells after the date that may be one
// amount with a thousands separator, joined as it was written; empty when there is none. Such a
// line has more than one reading (12,000 yen, or 12 yen and a rate of 000), so it is not read.
std::string thousandsAmbiguity(const SplitLine& split)
{
    if (!split.commaSeparated)
        return {};
    const std::vector<Field>& fields = split.fields;
    for (std::size_t i = 1; i + 1 < fields.size(); ++i) {
        if (!mayBeThousands(fields[i], fields[i + 1]))
            continue;
        std::string joined = fields[i].text;
        for (std::size_t k = i + 1; k < fields.size() && isThousandsGroup(fields[k]); ++k) {
            joined += ',';
            joined += fields[k].text;
        }
        return joined;
    }
    return {};
}

} // namespace

HistoryLines ReadHistoryLines(std::string_view text)
{
    HistoryLines result;
    if (startsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int lineNumber = 0;
    bool seenContent = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const std::string line = normalised(raw);
        const std::string_view content = trimmed(line);
        if (content.find_first_not_of("\t, ") == std::string_view::npos)
            continue; // blank, or empty cells only
        const bool first = !seenContent;
        seenContent = true;
        if (first && !hasDigit(content))
            continue; // the header
        const auto refuse = [&](std::string reason) {
            result.refused.push_back({lineNumber, std::string(raw), std::move(reason)});
        };
        const SplitLine split = splitFields(content);
        if (const std::string joined = thousandsAmbiguity(split); !joined.empty()) {
            refuse(withField(U8(u8"金額の桁区切りか項目の区切りか分かりません"), joined));
            continue;
        }
        std::vector<std::string> fields;
        fields.reserve(split.fields.size());
        for (const Field& field : split.fields)
            fields.push_back(field.text);
        if (fields.size() < 3) {
            refuse(std::string(U8(u8"項目が足りません（日付・借入・返済が要ります）")));
            continue;
        }
        while (fields.size() > 4 && fields.back().empty())
            fields.pop_back(); // empty cells selected beyond the rate
        if (fields.size() > 4) {
            refuse(std::string(U8(u8"項目が多すぎます（日付・借入・返済・利率まで）")));
            continue;
        }
        HistoryLine row;
        row.lineNumber = lineNumber;
        const DateResult date = readDate(fields[0]);
        if (!date.error.empty()) {
            refuse(withField(date.error, fields[0]));
            continue;
        }
        row.date = date.day;
        if (const std::string_view error = readAmount(fields[1], row.borrowing, true); !error.empty()) {
            refuse(withField(error, fields[1]));
            continue;
        }
        if (const std::string_view error = readAmount(fields[2], row.repayment, false); !error.empty()) {
            refuse(withField(error, fields[2]));
            continue;
        }
        if (fields.size() == 4) {
            if (const std::string_view error = readRate(fields[3], row.rate); !error.empty()) {
                refuse(withField(error, fields[3]));
                continue;
            }
        }
        result.rows.push_back(row);
    }
    return result;
}

std::vector<T_RIREKI_REC> HistoryRowsFromLines(
    const std::vector<HistoryLine>& lines, std::int64_t rateAbove, std::int32_t firstSeqno)
{
    std::vector<T_RIREKI_REC> rows;
    rows.reserve(lines.size());
    std::int64_t rate = rateAbove;
    std::int32_t seqno = firstSeqno;
    for (const HistoryLine& line : lines) {
        if (line.rate)
            rate = *line.rate;
        rows.push_back({line.date, seqno++, line.borrowing, line.repayment, rate});
    }
    return rows;
}

} // namespace rivola
