#include "tools/rivola-calc/casefile.h"

#include "recalc/daynumber.h"
#include "recalc/rate.h"
#include "tools/rivola-calc/jsonreader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rivola {
namespace {

using json::BadDocument;
using json::Path;
using json::Raw;

// A field that does not hold what the case needs; thrown by the conversions below.
struct BadField {
    std::string message;
};

[[noreturn]] void fail(const Path& field, const std::string& problem)
{
    throw BadField {json::Printable(field.text()) + ": " + problem};
}

// The shortest text that reads back as the same double ("99.9991", "1e+300", "inf").
std::string numberText(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// "(value)" after a problem.
template <typename Number> std::string inParentheses(Number value)
{
    if constexpr (std::is_floating_point_v<Number>)
        return " (" + numberText(value) + ")";
    else
        return " (" + std::to_string(value) + ")";
}

// The conversions of a field's raw value; each throws BadField naming the field.

std::int64_t readInteger(const Raw& raw, const Path& field)
{
    if (raw.kind != Raw::Number || std::floor(raw.number) != raw.number)
        fail(field, "must be an integer");
    // Beyond the 32-bit range in any case; keeps the conversion below defined.
    if (std::fabs(raw.number) > 1e15)
        fail(field, "outside the 32-bit range" + inParentheses(raw.number));
    return static_cast<std::int64_t>(raw.number);
}

std::int32_t readInt32(const Raw& raw, const Path& field)
{
    const std::int64_t number = readInteger(raw, field);
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        fail(field, "outside the 32-bit range" + inParentheses(number));
    return static_cast<std::int32_t>(number);
}

// Yen amounts: 32-bit, as the storage and the grid hold them, and never negative (the system's
// own input cannot make them so).
std::int32_t readAmount(const Raw& raw, const Path& field)
{
    const std::int32_t amount = readInt32(raw, field);
    if (amount < 0)
        fail(field, "must not be negative" + inParentheses(amount));
    return amount;
}

std::int32_t readChoice(const Raw& raw, const Path& field, int last)
{
    const std::int64_t number = readInteger(raw, field);
    if (number < 0 || number > last) {
        fail(field,
            (last == 1 ? std::string("must be 0 or 1") : "must be 0 to " + std::to_string(last))
                + inParentheses(number));
    }
    return static_cast<std::int32_t>(number);
}

bool readBool(const Raw& raw, const Path& field)
{
    if (raw.kind != Raw::Boolean)
        fail(field, "must be true or false");
    return raw.boolean;
}

// A percentage as the rate field takes it: 0 to 99.999.
double readPercent(const Raw& raw, const Path& field)
{
    if (raw.kind != Raw::Number)
        fail(field, "must be a number");
    if (!(raw.number >= 0 && raw.number <= MaxPercent))
        fail(field, "out of range 0 to 99.999" + inParentheses(raw.number));
    return raw.number;
}

DayNumber readDate(const Raw& raw, const Path& field)
{
    const std::string& text = raw.text;
    const IsoDate date = raw.kind == Raw::String ? ReadIsoDate(text) : IsoDate {};
    if (!date.shaped)
        fail(field, "must be a date \"YYYY-MM-DD\"");
    if (!date.valid)
        fail(field, "impossible date \"" + text + '"');
    if (YearOf(date.day) < 1900)
        fail(field, "out of range (from 1900-01-01): \"" + text + '"');
    return date.day;
}

// A day that may be absent or null: 0 then.
DayNumber optionalDate(const Raw& raw, const Path& field)
{
    return raw.kind == Raw::Absent || raw.kind == Raw::Null ? 0 : readDate(raw, field);
}

// Names and remarks: a line of text each, as the wizard's fields hold them.
std::string readText(const Raw& raw, const Path& field)
{
    if (raw.kind == Raw::Absent)
        return {};
    if (raw.kind != Raw::String)
        fail(field, "must be a string");
    for (const char c : raw.text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "%04X", static_cast<unsigned char>(c));
            fail(field, std::string("must not hold a control character (U+") + code + ")");
        }
    }
    return raw.text;
}

// The fields of the case, in the order they are checked.
enum TopField {
    KeisanKind,
    SyonitiUmu,
    StartDay,
    StartKari,
    HikiRiritu,
    KabaraiRiritsu,
    SeisanKind,
    Checkbox,
    KabaraiHoutei,
    Riritsu,
    Seireki,
    GyosyaName,
    Name,
    Biko,
    History,
    Bundan,
    ClaimDay,
    KnewDay,
    DemandDay,
    TopFieldCount
};
constexpr std::string_view topNames[TopFieldCount] = {"keisan_kind", "syoniti_umu", "start_day", "start_kari",
    "hiki_riritu", "kabarai_riritsu", "seisan_kind", "checkbox", "kabarai_houtei", "riritsu", "seireki", "gyosya_name",
    "name", "biko", "history", "bundan", "claim_day", "knew_day", "demand_day"};

enum RowField { Date, Kariire, Hensai, RowRiritsu, Seqno, Kugiri, RowFieldCount };
constexpr std::string_view rowNames[RowFieldCount] = {"date", "kariire", "hensai", "riritsu", "seqno", "kugiri"};

template <std::size_t N> int fieldIndex(const std::string_view (&names)[N], std::string_view key)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].size() == key.size() && names[i][0] == key[0] && names[i] == key)
            return static_cast<int>(i);
    }
    return -1;
}

const Raw& required(const Raw& raw, const Path& field)
{
    if (raw.kind == Raw::Absent)
        fail(field, "missing");
    return raw;
}

class CaseReader {
public:
    CaseReader(json::Reader& reader, std::size_t expectedRows)
        : m_reader(reader)
    {
        m_rows.reserve(expectedRows);
    }

    CaseFile read()
    {
        const Path root;
        if (m_reader.peek() != '{') {
            m_reader.skipValue(root, 0);
            checkEnd();
            throw BadDocument {"the case must be a JSON object"};
        }
        m_reader.readMembers([&](std::string_view key) { readTopMember(root, key); });
        checkEnd();
        return convert();
    }

private:
    void checkEnd()
    {
        if (!m_reader.atEnd())
            m_reader.syntax(m_reader.offset(), "unexpected text after the case");
    }

    void readTopMember(const Path& root, std::string_view key)
    {
        const Path member {&root, key};
        const int field = fieldIndex(topNames, key);
        if (field < 0) {
            json::Reader::noteKey(m_otherKeys, member);
            m_reader.skipValue(member, 1);
            return;
        }
        if (m_top[field].kind != Raw::Absent)
            json::Reader::givenTwice(member);
        if (field == History && m_reader.peek() == '[') {
            m_top[field].kind = Raw::Other;
            m_historyIsArray = true;
            m_reader.readElements([&](long long index) { readRow(Path {&member, {}, index}, index); });
            return;
        }
        m_reader.readRaw(m_top[field], member);
    }

    void readRow(const Path& rowPath, long long index)
    {
        // After a faulty row the rest is only checked as JSON: no more rows are kept.
        if (m_rowError) {
            m_reader.skipValue(rowPath, 2);
            return;
        }
        if (m_reader.peek() != '{') {
            m_reader.skipValue(rowPath, 2);
            m_rowError = RowError {static_cast<std::size_t>(index), -1, rowPath.text() + ": must be an object"};
            return;
        }
        for (Raw& raw : m_row)
            raw.kind = Raw::Absent;
        m_rowOtherKeys.clear();
        m_reader.readMembers([&](std::string_view key) {
            const Path member {&rowPath, key};
            const int field = fieldIndex(rowNames, key);
            if (field < 0) {
                json::Reader::noteKey(m_rowOtherKeys, member);
                m_reader.skipValue(member, 3);
                return;
            }
            if (m_row[field].kind != Raw::Absent)
                json::Reader::givenTwice(member);
            m_reader.readRaw(m_row[field], member);
        });
        T_RIREKI_REC row;
        convertRow(rowPath, index, row);
        m_rows.push_back(row);
    }

    void convertRow(const Path& rowPath, long long index, T_RIREKI_REC& row)
    {
        int field = Date;
        try {
            const auto at = [&](int f) {
                field = f;
                return Path {&rowPath, rowNames[f]};
            };
            row.DATE = readDate(required(m_row[Date], at(Date)), at(Date));
            row.KARIIRE = readAmount(required(m_row[Kariire], at(Kariire)), at(Kariire));
            row.HENSAI = readAmount(required(m_row[Hensai], at(Hensai)), at(Hensai));
            const double percent = readPercent(required(m_row[RowRiritsu], at(RowRiritsu)), at(RowRiritsu));
            // Rows nearly always repeat the rate of the row before.
            if (percent != m_lastPercent || m_lastRate < 0) {
                m_lastRate = RateFromPercent(percent);
                m_lastPercent = percent;
            }
            row.RIRITSU = m_lastRate;
            row.SEQNO = readInt32(required(m_row[Seqno], at(Seqno)), at(Seqno));
            // Absent: no new transaction starts at the row.
            if (m_row[Kugiri].kind != Raw::Absent)
                row.KUGIRI = readBool(m_row[Kugiri], at(Kugiri)) ? 1 : 0;
        } catch (const BadField& bad) {
            // Past the date field the row keeps its date, which is checked against the start date.
            m_rowError = RowError {static_cast<std::size_t>(index), field, bad.message};
        }
    }

    CaseFile convert()
    {
        const Path root;
        const auto at = [&](TopField f) { return Path {&root, topNames[f]}; };
        const auto top = [&](TopField f) -> const Raw& { return required(m_top[f], at(f)); };
        try {
            CaseFile file;
            CaseAttributes& a = file.attributes;
            a.KEISAN_KIND = readChoice(top(KeisanKind), at(KeisanKind), 5);
            a.SYONITI_UMU = readBool(top(SyonitiUmu), at(SyonitiUmu));
            a.START_DAY = top(StartDay).kind == Raw::Null ? 0 : readDate(m_top[StartDay], at(StartDay));
            a.START_KARI = readAmount(top(StartKari), at(StartKari));
            a.HIKI_RIRITU = readAmount(top(HikiRiritu), at(HikiRiritu));
            a.KABARAI_RIRITSU = readPercent(top(KabaraiRiritsu), at(KabaraiRiritsu));
            a.SEISAN_KIND = readChoice(top(SeisanKind), at(SeisanKind), 1);
            a.CHECKBOX = readChoice(top(Checkbox), at(Checkbox), 1);
            // Absent in files written before the choice existed: the case's fixed rate.
            if (m_top[KabaraiHoutei].kind != Raw::Absent)
                a.KABARAI_HOUTEI = readBool(m_top[KabaraiHoutei], at(KabaraiHoutei)) ? 1 : 0;
            a.RIRITSU = readPercent(top(Riritsu), at(Riritsu));
            file.useWesternDates = readBool(top(Seireki), at(Seireki));
            a.GYOSYA_NAME = readText(m_top[GyosyaName], at(GyosyaName));
            a.NAME = readText(m_top[Name], at(Name));
            a.BIKO = readText(m_top[Biko], at(Biko));
            // The claim on a chosen day: absent (or null for a day) in files written before it.
            if (m_top[Bundan].kind != Raw::Absent)
                a.BUNDAN = readBool(m_top[Bundan], at(Bundan)) ? 1 : 0;
            a.SEIKYU_DAY = optionalDate(m_top[ClaimDay], at(ClaimDay));
            a.SITTA_DAY = optionalDate(m_top[KnewDay], at(KnewDay));
            a.SAIKOKU_DAY = optionalDate(m_top[DemandDay], at(DemandDay));
            top(History);
            if (!m_historyIsArray)
                fail(at(History), "must be an array");

            // The wizard refuses history dates before the start date; rows are checked in order,
            // so a row before the start comes before a later row's own fault.
            const std::size_t checked
                = m_rowError ? m_rowError->index + (m_rowError->field > Date ? 1 : 0) : m_rows.size();
            if (a.START_DAY != 0) {
                for (std::size_t i = 0; i < checked; ++i) {
                    if (m_rows[i].DATE < a.START_DAY) {
                        const Path history = at(History);
                        const Path row {&history, {}, static_cast<long long>(i)};
                        fail(Path {&row, rowNames[Date]}, "before start_day");
                    }
                }
            }
            if (m_rowError)
                throw BadField {m_rowError->message};
            file.history = std::move(m_rows);
            return file;
        } catch (const BadField& bad) {
            throw BadDocument {bad.message};
        }
    }

    struct RowError {
        std::size_t index;
        int field; // -1: the row itself
        std::string message;
    };

    json::Reader& m_reader;
    Raw m_top[TopFieldCount];
    bool m_historyIsArray = false;
    std::unordered_set<std::string> m_otherKeys;
    Raw m_row[RowFieldCount];
    std::unordered_set<std::string> m_rowOtherKeys;
    std::vector<T_RIREKI_REC> m_rows;
    std::optional<RowError> m_rowError;
    double m_lastPercent = 0;
    std::int64_t m_lastRate = -1;
};

} // namespace

CaseFileResult ParseCaseFile(std::string_view json)
{
    try {
        json::Reader reader(json);
        return {CaseReader(reader, 0).read(), {}};
    } catch (const BadDocument& bad) {
        return {std::nullopt, bad.message};
    }
}

CaseFileResult ReadCaseFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {std::nullopt, json::CannotRead(errno)};
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    // A regular file tells its size: one too large is refused unread, and the rows of one that
    // is not get their room at once (the shortest row takes 66 characters).
    std::size_t expectedRows = 0;
    struct stat status { };
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (static_cast<unsigned long long>(status.st_size) > MaxCaseFileBytes)
            return {std::nullopt, json::TooLarge(MaxCaseFileBytes)};
        expectedRows = static_cast<std::size_t>(status.st_size) / 66 + 1;
    }
    try {
        json::Reader reader(fd, MaxCaseFileBytes);
        return {CaseReader(reader, expectedRows).read(), {}};
    } catch (const BadDocument& bad) {
        return {std::nullopt, bad.message};
    }
}

} // namespace rivola
