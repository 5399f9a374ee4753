// The reader of JSON values over the tokenizer: objects and arrays, keys given twice, the depth
// bound, and scalars handed over raw.
#include "tools/rivola-calc/jsonreader.h"

#include <string>

namespace rivola::json {

std::string Path::text() const
{
    std::string prefix = parent ? parent->text() : std::string();
    if (index >= 0)
        return prefix + '[' + std::to_string(index) + ']';
    return prefix.empty() ? std::string(key) : prefix + '.' + std::string(key);
}

void Reader::givenTwice(const Path& path)
{
    throw BadDocument {Printable(path.text()) + ": given twice"};
}

void Reader::noteKey(std::unordered_set<std::string>& keys, const Path& member)
{
    if (!keys.emplace(member.key).second)
        givenTwice(member);
    if (keys.size() > MaxKeysPerObject) {
        const std::string object = member.parent ? Printable(member.parent->text()) : std::string();
        throw BadDocument {(object.empty() ? std::string("the document") : object) + ": more than "
            + std::to_string(MaxKeysPerObject) + " keys in one object"};
    }
}

void Reader::readRaw(Raw& raw, const Path& path)
{
    switch (peek()) {
    case '"':
        raw.kind = Raw::String;
        readString(raw.text);
        return;
    case 't':
    case 'f':
        raw.kind = Raw::Boolean;
        raw.boolean = current() == 't';
        readLiteral(raw.boolean ? "true" : "false");
        return;
    case 'n':
        raw.kind = Raw::Null;
        readLiteral("null");
        return;
    case '{':
    case '[':
        raw.kind = Raw::Other;
        skipValue(path, 0);
        return;
    default:
        raw.kind = Raw::Number;
        raw.number = readNumber();
        return;
    }
}

void Reader::skipValue(const Path& path, int depth)
{
    // The case itself is three levels deep; this bounds the reader's stack.
    constexpr int maxDepth = 64;
    const int c = peek();
    if ((c == '{' || c == '[') && depth >= maxDepth)
        syntax(offset(), "nested too deeply");
    if (c == '{') {
        std::unordered_set<std::string> keys;
        readMembers([&](std::string_view key) {
            const Path member {&path, key};
            noteKey(keys, member);
            skipValue(member, depth + 1);
        });
    } else if (c == '[') {
        readElements([&](long long index) { skipValue(Path {&path, {}, index}, depth + 1); });
    } else {
        Raw ignored;
        readRaw(ignored, path);
    }
}

} // namespace rivola::json
