// The JSON tokenizer: white space, strings with their escapes and UTF-8 checked, numbers, literals,
// and the buffer a file is read through.
#include "tools/rivola-calc/jsontokenizer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <unistd.h>

namespace rivola::json {
namespace {

void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string CannotRead(int error)
{
    return std::string("cannot read the file: ") + std::strerror(error);
}

std::string TooLarge(std::size_t limit)
{
    return "larger than " + std::to_string(limit / (1024 * 1024)) + " MB: not read as a case file";
}

std::string Printable(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

Tokenizer::Tokenizer(std::string_view text)
    : m_start(text.data())
    , m_p(text.data())
    , m_end(text.data() + text.size())
{
    skipByteOrderMark();
}

Tokenizer::Tokenizer(int fd, std::size_t limit)
    : m_fd(fd)
    , m_limit(limit)
    , m_buffer(new char[BufferSize])
    , m_start(m_buffer.get())
    , m_p(m_buffer.get())
    , m_end(m_buffer.get())
{
    skipByteOrderMark();
}

void Tokenizer::syntax(std::size_t at, const char* what) const
{
    throw BadDocument {"invalid JSON at offset " + std::to_string(at) + ": " + what};
}

void Tokenizer::skipSpace()
{
    for (;;) {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
        if (m_p < m_end || !refill())
            return;
    }
}

int Tokenizer::peek()
{
    skipSpace();
    return m_p < m_end ? static_cast<unsigned char>(*m_p) : -1;
}

char Tokenizer::next()
{
    if (atEnd())
        syntax(offset(), "unexpected end of the text");
    return *m_p++;
}

void Tokenizer::readString(std::string& out)
{
    ++m_p;
    out.clear();
    for (;;) {
        // Plain ASCII runs need no decoding.
        const char* run = m_p;
        while (m_p < m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++m_p;
        }
        out.append(run, static_cast<std::size_t>(m_p - run));
        if (m_p == m_end) {
            if (!refill())
                syntax(offset(), "unexpected end of the text in a string");
            continue;
        }
        const auto c = static_cast<unsigned char>(*m_p);
        if (c == '"') {
            ++m_p;
            return;
        }
        if (c < 0x20)
            syntax(offset(), "control character in a string (write it as an escape)");
        if (c == '\\')
            readEscape(out);
        else
            readUtf8Sequence(out);
    }
}

void Tokenizer::skipByteOrderMark()
{
    if (available(3) && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
        m_p += 3;
}

// Reads more of the file behind what is left unread; false at its end (or for text in memory).
bool Tokenizer::refill()
{
    if (m_fd < 0 || m_atFileEnd)
        return false;
    const auto kept = static_cast<std::size_t>(m_end - m_p);
    std::memmove(m_buffer.get(), m_p, kept);
    m_offset += static_cast<std::size_t>(m_p - m_start);
    m_p = m_start;
    m_end = m_start + kept;
    for (;;) {
        // Never more than limit + 1 bytes in all.
        const std::size_t wanted = std::min(BufferSize - kept, m_limit + 1 - m_read);
        const ssize_t count = ::read(m_fd, m_buffer.get() + kept, wanted);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw BadDocument {CannotRead(errno)};
        if (count == 0) {
            m_atFileEnd = true;
            return false;
        }
        m_read += static_cast<std::size_t>(count);
        if (m_read > m_limit)
            throw BadDocument {TooLarge(m_limit)};
        m_end += count;
        return true;
    }
}

// True when n more characters are at hand.
bool Tokenizer::available(std::size_t n)
{
    while (static_cast<std::size_t>(m_end - m_p) < n) {
        if (!refill())
            return false;
    }
    return true;
}

void Tokenizer::readLiteral(std::string_view word)
{
    if (!available(word.size()) || std::string_view(m_p, word.size()) != word)
        syntax(offset(), "expected a value");
    m_p += word.size();
}

// A number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
double Tokenizer::readNumber()
{
    const std::size_t start = offset();
    const auto numberCharacter
        = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; };
    // The characters of the number: read where they are, unless they run to the end of the piece
    // at hand (then gathered, as the next piece replaces this one).
    const char* first = m_p;
    while (m_p < m_end && numberCharacter(*m_p))
        ++m_p;
    const char* last = m_p;
    if (m_p == m_end) {
        m_number.assign(first, static_cast<std::size_t>(m_p - first));
        while (refill()) {
            const char* run = m_p;
            while (m_p < m_end && numberCharacter(*m_p))
                ++m_p;
            m_number.append(run, static_cast<std::size_t>(m_p - run));
            if (m_p < m_end)
                break;
        }
        first = m_number.data();
        last = first + m_number.size();
    }
    if (first == last)
        syntax(start, m_p == m_end ? "unexpected end of the text" : "expected a value");
    const char* q = first;
    const auto at = [&](const char* where) { return start + static_cast<std::size_t>(where - first); };
    const auto digit = [&] { return q < last && *q >= '0' && *q <= '9'; };
    const auto digits = [&] {
        if (!digit())
            syntax(at(q), q == first ? "expected a value" : "invalid number");
        while (digit())
            ++q;
    };
    if (q < last && *q == '-')
        ++q;
    const char* integerStart = q;
    if (q < last && *q == '0')
        ++q;
    else
        digits();
    const char* integerEnd = q;
    bool plainInteger = true;
    if (q < last && *q == '.') {
        ++q;
        digits();
        plainInteger = false;
    }
    const char* exponentStart = q;
    if (q < last && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < last && (*q == '+' || *q == '-'))
            ++q;
        digits();
        plainInteger = false;
    }
    if (q != last)
        syntax(at(q), "invalid number");
    // Up to 15 digits an integer is exact in a double; most numbers of a case are such.
    if (plainInteger && integerEnd - integerStart <= 15) {
        std::int64_t value = 0;
        for (const char* d = integerStart; d < integerEnd; ++d)
            value = value * 10 + (*d - '0');
        return static_cast<double>(*first == '-' ? -value : value);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: infinite when the decimal exponent is positive, else zero.
        long long exponent = 0;
        if (exponentStart < last) {
            const char* e = exponentStart + 1;
            const bool negative = *e == '-';
            if (*e == '+' || *e == '-')
                ++e;
            for (; e < last && exponent < 100000; ++e)
                exponent = exponent * 10 + (*e - '0');
            if (negative)
                exponent = -exponent;
        }
        const long long integerDigits = *integerStart == '0' ? 0 : integerEnd - integerStart;
        const bool large = (integerDigits > 0 ? integerDigits - 1 + exponent : exponent - 1) > 0;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
        if (*first == '-')
            value = -value;
    } else if (error != std::errc() || end != last) {
        syntax(start, "invalid number");
    }
    return value;
}

unsigned Tokenizer::hex4(std::size_t escapeAt)
{
    if (!available(4))
        syntax(escapeAt, "invalid \\u escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = m_p[i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            syntax(escapeAt, "invalid \\u escape");
    }
    m_p += 4;
    return value;
}

void Tokenizer::readEscape(std::string& out)
{
    const std::size_t escapeAt = offset();
    if (!available(2))
        syntax(escapeAt, "unexpected end of the text in a string");
    const char kind = m_p[1];
    m_p += 2;
    switch (kind) {
    case '"':
    case '\\':
    case '/':
        out += kind;
        return;
    case 'b':
        out += '\b';
        return;
    case 'f':
        out += '\f';
        return;
    case 'n':
        out += '\n';
        return;
    case 'r':
        out += '\r';
        return;
    case 't':
        out += '\t';
        return;
    case 'u':
        break;
    default:
        syntax(escapeAt, "invalid escape in a string");
    }
    unsigned code = hex4(escapeAt);
    if (code >= 0xDC00 && code <= 0xDFFF)
        syntax(escapeAt, "invalid \\u escape (a lone surrogate)");
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (!available(2) || m_p[0] != '\\' || m_p[1] != 'u')
            syntax(escapeAt, "invalid \\u escape (a lone surrogate)");
        m_p += 2;
        const unsigned low = hex4(escapeAt);
        if (low < 0xDC00 || low > 0xDFFF)
            syntax(escapeAt, "invalid \\u escape (a lone surrogate)");
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, code);
}

// The UTF-8 sequence at the cursor, appended when well-formed (no overlong forms, no
// surrogates, at most U+10FFFF).
void Tokenizer::readUtf8Sequence(std::string& out)
{
    const std::size_t at = offset();
    const auto first = static_cast<unsigned char>(*m_p);
    const std::size_t length = first >= 0xC2 && first <= 0xDF ? 2
        : first >= 0xE0 && first <= 0xEF                      ? 3
        : first >= 0xF0 && first <= 0xF4                      ? 4
                                                              : 0;
    if (length == 0 || !available(length))
        syntax(at, "invalid UTF-8");
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_p[i]); };
    bool ok = true;
    for (std::size_t i = 1; i < length; ++i)
        ok = ok && (byte(i) & 0xC0) == 0x80;
    ok = ok && !(first == 0xE0 && byte(1) < 0xA0) && !(first == 0xED && byte(1) >= 0xA0)
        && !(first == 0xF0 && byte(1) < 0x90) && !(first == 0xF4 && byte(1) >= 0x90);
    if (!ok)
        syntax(at, "invalid UTF-8");
    out.append(m_p, length);
    m_p += length;
}

} // namespace rivola::json
