#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

// A reader of JSON text that checks it as it goes and hands its values over one by one, for a
// reader of one kind of document that takes the fields it knows as it meets them: nothing is built
// for the document as a whole, and text read from a file passes through one small buffer, so the
// memory used is what the caller keeps, whatever the text holds.
namespace rivola::json {

// Where a value sits in the document, for messages: "history[3].date". Lives on the stack of the
// reader of the document, one link per level; the text is made only for a message.
struct Path {
    const Path* parent = nullptr;
    std::string_view key; // a member of an object, or
    long long index = -1; // an element of an array

    std::string text() const;
};

// A fault of the document (its JSON, a key given twice, a file that cannot be read or is too
// large): the one message about it, which never holds a control character.
struct BadDocument {
    std::string message;
};

// The messages of a file that cannot be read (errno error) or is longer than limit bytes.
std::string CannotRead(int error);
std::string TooLarge(std::size_t limit);

// A text from the document made fit for a one-line message: control characters as "\xHH".
std::string Printable(std::string_view text);

// A scalar as found in the document, before it is checked against what it stands for. Arrays and
// objects are only noted (as Other).
struct Raw {
    enum Kind : unsigned char { Absent, Null, Boolean, Number, String, Other };
    Kind kind = Absent;
    bool boolean = false;
    double number = 0; // Number: beyond a double it is infinite (or zero, for a tiny one)
    std::string text; // String, decoded (UTF-8)
};

class Reader {
public:
    // All of the text at once.
    explicit Reader(std::string_view text);
    // The file open as fd, at most limit bytes of it: one byte more is refused, unread beyond it.
    Reader(int fd, std::size_t limit);

    // A UTF-8 byte order mark at the start is skipped in both cases; offsets count it.
    std::size_t offset() const { return m_offset + static_cast<std::size_t>(m_p - m_start); }
    [[noreturn]] void syntax(std::size_t at, const char* what) const;
    [[noreturn]] static void givenTwice(const Path& path);

    // The next character after white space, or -1 at the end of the text.
    int peek();
    bool atEnd() { return peek() < 0; }

    // Members of the object at the cursor: onMember(key) is called with the cursor at each value
    // and must read the value. Keys are given decoded.
    template <typename OnMember> void readMembers(OnMember&& onMember);
    // Elements of the array at the cursor: onElement(index) reads each.
    template <typename OnElement> void readElements(OnElement&& onElement);
    // Any value at the cursor: scalars are decoded, arrays and objects checked and passed over.
    void readRaw(Raw& raw, const Path& path);
    // Checks any value at the cursor and passes over it, keys given twice included.
    void skipValue(const Path& path, int depth);
    // Notes a key of an object for the check that no key comes twice; a fault when it did, or when
    // the object has more keys than any document of this kind needs (that would only fill memory).
    static void noteKey(std::unordered_set<std::string>& keys, const Path& member);

    static constexpr std::size_t MaxKeysPerObject = 10000;
    // The string at the cursor (at its '"'), decoded into out.
    void readString(std::string& out);

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    void skipSpace();
    char next(); // the character after white space, taken; the end of the text is a fault
    void skipByteOrderMark();
    bool refill();
    bool available(std::size_t n);
    void readLiteral(std::string_view word);
    double readNumber();
    unsigned hex4(std::size_t escapeAt);
    void readEscape(std::string& out);
    void readUtf8Sequence(std::string& out);

    int m_fd = -1;
    std::size_t m_limit = 0;
    std::size_t m_read = 0; // bytes read from the file
    bool m_atFileEnd = false;
    std::unique_ptr<char[]> m_buffer;
    const char* m_start; // the first character at hand, at m_offset in the text
    const char* m_p;
    const char* m_end;
    std::size_t m_offset = 0;
    std::string m_number;
};

template <typename OnMember> void Reader::readMembers(OnMember&& onMember)
{
    ++m_p; // '{'
    if (peek() == '}') {
        ++m_p;
        return;
    }
    std::string key;
    for (;;) {
        if (peek() != '"')
            syntax(offset(), atEnd() ? "unexpected end of the text" : "expected a key in double quotes");
        readString(key);
        if (peek() != ':')
            syntax(offset(), atEnd() ? "unexpected end of the text" : "expected ':' after a key");
        ++m_p;
        onMember(std::string_view(key));
        switch (next()) {
        case ',':
            continue;
        case '}':
            return;
        default:
            syntax(offset() - 1, "expected ',' or '}'");
        }
    }
}

template <typename OnElement> void Reader::readElements(OnElement&& onElement)
{
    ++m_p; // '['
    if (peek() == ']') {
        ++m_p;
        return;
    }
    for (long long index = 0;; ++index) {
        onElement(index);
        switch (next()) {
        case ',':
            continue;
        case ']':
            return;
        default:
            syntax(offset() - 1, "expected ',' or ']'");
        }
    }
}

} // namespace rivola::json
