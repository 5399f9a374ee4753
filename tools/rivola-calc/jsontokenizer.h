#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The tokens of JSON text, read in place: white space, strings (decoded to UTF-8, checked as they
// are read), numbers and the literals. Text read from a file passes through one small buffer, so
// the memory used stays small whatever the text holds. The reader of values (jsonreader.h) builds
// on it.
namespace rivola::json {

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

class Tokenizer {
public:
    // All of the text at once.
    explicit Tokenizer(std::string_view text);
    // The file open as fd, at most limit bytes of it: one byte more is refused, unread beyond it.
    Tokenizer(int fd, std::size_t limit);

    // A UTF-8 byte order mark at the start is skipped in both cases; offsets count it.
    std::size_t offset() const { return m_offset + static_cast<std::size_t>(m_p - m_start); }
    [[noreturn]] void syntax(std::size_t at, const char* what) const;

    // The next character after white space, or -1 at the end of the text.
    int peek();
    bool atEnd() { return peek() < 0; }

    // The string at the cursor (at its '"'), decoded into out.
    void readString(std::string& out);

protected:
    // The character at the cursor, which peek() has found; and taking it.
    char current() const { return *m_p; }
    void take() { ++m_p; }
    char next(); // the character after white space, taken; the end of the text is a fault
    void readLiteral(std::string_view word);
    double readNumber();

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    void skipSpace();
    void skipByteOrderMark();
    bool refill();
    bool available(std::size_t n);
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

} // namespace rivola::json
