#pragma once

#include "tools/rivola-calc/jsontokenizer.h"

#include <string>
#include <string_view>
#include <unordered_set>

// A reader of JSON text that checks it as it goes and hands its values over one by one, for a
// reader of one kind of document that takes the fields it knows as it meets them: nothing is built
// for the document as a whole, so the memory used is what the caller keeps, whatever the text
// holds. Its tokens come from the tokenizer (jsontokenizer.h).
namespace rivola::json {

// Where a value sits in the document, for messages: "history[3].date". Lives on the stack of the
// reader of the document, one link per level; the text is made only for a message.
struct Path {
    const Path* parent = nullptr;
    std::string_view key; // a member of an object, or
    long long index = -1; // an element of an array

    std::string text() const;
};

// A scalar as found in the document, before it is checked against what it stands for. Arrays and
// objects are only noted (as Other).
struct Raw {
    enum Kind : unsigned char { Absent, Null, Boolean, Number, String, Other };
    Kind kind = Absent;
    bool boolean = false;
    double number = 0; // Number: beyond a double it is infinite (or zero, for a tiny one)
    std::string text; // String, decoded (UTF-8)
};

class Reader : public Tokenizer {
public:
    using Tokenizer::Tokenizer;

    [[noreturn]] static void givenTwice(const Path& path);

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
};

template <typename OnMember> void Reader::readMembers(OnMember&& onMember)
{
    take(); // '{'
    if (peek() == '}') {
        take();
        return;
    }
    std::string key;
    for (;;) {
        if (peek() != '"')
            syntax(offset(), atEnd() ? "unexpected end of the text" : "expected a key in double quotes");
        readString(key);
        if (peek() != ':')
            syntax(offset(), atEnd() ? "unexpected end of the text" : "expected ':' after a key");
        take();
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
    take(); // '['
    if (peek() == ']') {
        take();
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
