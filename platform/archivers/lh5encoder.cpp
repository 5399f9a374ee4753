#include "platform/archivers/lh5encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

namespace rivola::lzh {

namespace {

constexpr int kLh5WindowBits = 13;
constexpr int kMaxWindowBits = 16;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;

constexpr int kLiteralCodes = 256 + kMaxMatch - kMinMatch + 1; // NC = 510
constexpr int kLengthTableCodes = 19; // NT: code lengths 0 .. 16 and three zero-run codes
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int kMaxCodeLength = 16;

// Codes per block (at most 65,535: the count is written in 16 bits). Short blocks let the code
// tables follow content that changes every few kilobytes, as in database pages; on a folder of
// 10,000 cases they make the archive about 2 % smaller than blocks of 32,768 codes.
constexpr std::size_t kBlockCodes = 0x400;

// Match search effort, near zlib's default level.
constexpr int kHashBits = 15;
constexpr int kMaxChain = 96;
constexpr int kLazyLength = 32;
constexpr int kNiceLength = 160;

const std::array<std::uint16_t, 256> kCrcTable = [] {
    std::array<std::uint16_t, 256> table {};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}();

class BitWriter {
public:
    explicit BitWriter(std::vector<unsigned char>& out)
        : m_out(out)
    {
    }
    // The low count bits of value, most significant first.
    void put(int count, unsigned value)
    {
        if (count == 0)
            return;
        m_acc = (m_acc << count) | (value & ((1u << count) - 1u));
        m_bits += count;
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out.push_back(static_cast<unsigned char>(m_acc >> m_bits));
        }
    }
    void flush()
    {
        if (m_bits > 0)
            m_out.push_back(static_cast<unsigned char>(m_acc << (8 - m_bits)));
        m_bits = 0;
        m_acc = 0;
    }

private:
    std::vector<unsigned char>& m_out;
    std::uint64_t m_acc = 0;
    int m_bits = 0;
};

// A Huffman code of at most 16 bits per symbol, complete as the decoders demand. Built like the
// classic LZH encoder: plain Huffman lengths, then the longest folded back to 16 bits, the shortest
// lengths going to the most frequent symbols.
struct HuffmanCode {
    std::vector<std::uint8_t> length;
    std::vector<std::uint16_t> code;
    int single = -1; // the one symbol in use when no more than one is (no bits are written then)
};

HuffmanCode BuildCode(const std::vector<std::uint32_t>& freq)
{
    const int n = static_cast<int>(freq.size());
    HuffmanCode result;
    result.length.assign(n, 0);
    result.code.assign(n, 0);
    std::vector<int> used;
    for (int i = 0; i < n; ++i)
        if (freq[i] != 0)
            used.push_back(i);
    if (used.size() <= 1) {
        result.single = used.empty() ? 0 : used.front();
        return result;
    }

    // Plain Huffman tree over the used symbols: nodes 0..m-1 are leaves.
    const int m = static_cast<int>(used.size());
    std::vector<std::uint64_t> weight(2 * m);
    std::vector<int> parent(2 * m, -1);
    using Node = std::pair<std::uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
    for (int i = 0; i < m; ++i) {
        weight[i] = freq[used[i]];
        heap.push({weight[i], i});
    }
    int next = m;
    while (heap.size() > 1) {
        const Node a = heap.top();
        heap.pop();
        const Node b = heap.top();
        heap.pop();
        weight[next] = a.first + b.first;
        parent[a.second] = next;
        parent[b.second] = next;
        heap.push({weight[next], next});
        ++next;
    }
    std::array<int, kMaxCodeLength + 1> count {};
    for (int i = 0; i < m; ++i) {
        int depth = 0;
        for (int node = i; parent[node] >= 0; node = parent[node])
            ++depth;
        ++count[std::min(depth, kMaxCodeLength)];
    }
    // Fold lengths beyond 16 back until the code is complete again.
    std::uint32_t kraft = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len)
        kraft += static_cast<std::uint32_t>(count[len]) << (kMaxCodeLength - len);
    while (kraft != (1u << kMaxCodeLength)) {
        --count[kMaxCodeLength];
        for (int len = kMaxCodeLength - 1; len > 0; --len) {
            if (count[len] != 0) {
                --count[len];
                count[len + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // Most frequent symbols get the shortest codes.
    std::vector<int> order = used;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] > freq[b]; });
    std::size_t at = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len)
        for (int k = 0; k < count[len]; ++k)
            result.length[order[at++]] = static_cast<std::uint8_t>(len);

    // Canonical codes: by length, then by symbol, as the decoders' table builders assign them.
    std::array<std::uint32_t, kMaxCodeLength + 2> start {};
    for (int len = 1; len <= kMaxCodeLength; ++len)
        start[len + 1] = (start[len] + static_cast<std::uint32_t>(count[len])) << 1;
    for (int i = 0; i < n; ++i)
        if (result.length[i] != 0)
            result.code[i] = static_cast<std::uint16_t>(start[result.length[i]]++);
    return result;
}

void PutSymbol(BitWriter& bits, const HuffmanCode& code, int symbol)
{
    if (code.single < 0)
        bits.put(code.length[symbol], code.code[symbol]);
}

// A code length table in the small form: three bits per length up to 6, longer ones in unary.
// After the third entry of the table that codes the literal lengths, a two-bit count of zeros.
void WritePtLengths(BitWriter& bits, const HuffmanCode& code, int countBits, int special)
{
    if (code.single >= 0) {
        bits.put(countBits, 0);
        bits.put(countBits, static_cast<unsigned>(code.single));
        return;
    }
    int n = static_cast<int>(code.length.size());
    while (n > 0 && code.length[n - 1] == 0)
        --n;
    bits.put(countBits, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = code.length[i++];
        if (k <= 6)
            bits.put(3, static_cast<unsigned>(k));
        else
            bits.put(k - 3, 0xFFFEu);
        if (i == special) {
            while (i < 6 && i < n && code.length[i] == 0)
                ++i;
            bits.put(2, static_cast<unsigned>(i - 3));
        }
    }
}

// Walks the literal code lengths in the run-length form of the length table: calls emit(symbol,
// extraBits, extraValue) for each piece.
template <typename Emit> void WalkLiteralLengths(const HuffmanCode& literal, Emit emit)
{
    int n = kLiteralCodes;
    while (n > 0 && literal.length[n - 1] == 0)
        --n;
    int i = 0;
    while (i < n) {
        const int k = literal.length[i++];
        if (k != 0) {
            emit(k + 2, 0, 0u);
            continue;
        }
        int run = 1;
        while (i < n && literal.length[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int r = 0; r < run; ++r)
                emit(0, 0, 0u);
        } else if (run <= 18) {
            emit(1, 4, static_cast<unsigned>(run - 3));
        } else if (run == 19) {
            emit(0, 0, 0u);
            emit(1, 4, 15u);
        } else {
            emit(2, kCBits, static_cast<unsigned>(run - 20));
        }
    }
}

int PositionCode(unsigned p)
{
    int bitsUsed = 0;
    while (p != 0) {
        ++bitsUsed;
        p >>= 1;
    }
    return bitsUsed;
}

class Encoder {
public:
    Encoder(std::vector<unsigned char>& out, int windowBits)
        : m_bits(out)
        , m_positionCodes(windowBits + 1)
        , m_pBits(windowBits == kLh5WindowBits ? 4 : 5)
    {
        m_symbols.reserve(kBlockCodes);
        m_distances.reserve(kBlockCodes);
    }

    void literal(unsigned char byte)
    {
        m_symbols.push_back(byte);
        if (m_symbols.size() == kBlockCodes)
            flushBlock();
    }
    void match(int length, int distance)
    {
        m_symbols.push_back(static_cast<std::uint16_t>(256 + length - kMinMatch));
        m_distances.push_back(static_cast<std::uint16_t>(distance - 1));
        if (m_symbols.size() == kBlockCodes)
            flushBlock();
    }
    void finish()
    {
        if (!m_symbols.empty())
            flushBlock();
        m_bits.flush();
    }

private:
    void flushBlock()
    {
        std::vector<std::uint32_t> cFreq(kLiteralCodes, 0);
        std::vector<std::uint32_t> pFreq(static_cast<std::size_t>(m_positionCodes), 0);
        for (std::uint16_t s : m_symbols)
            ++cFreq[s];
        for (std::uint16_t d : m_distances)
            ++pFreq[PositionCode(d)];
        const HuffmanCode literal = BuildCode(cFreq);
        const HuffmanCode position = BuildCode(pFreq);

        m_bits.put(16, static_cast<unsigned>(m_symbols.size()));
        if (literal.single < 0) {
            std::vector<std::uint32_t> tFreq(kLengthTableCodes, 0);
            WalkLiteralLengths(literal, [&](int symbol, int, unsigned) { ++tFreq[symbol]; });
            const HuffmanCode lengths = BuildCode(tFreq);
            WritePtLengths(m_bits, lengths, kTBits, 3);
            int n = kLiteralCodes;
            while (n > 0 && literal.length[n - 1] == 0)
                --n;
            m_bits.put(kCBits, static_cast<unsigned>(n));
            WalkLiteralLengths(literal, [&](int symbol, int extraBits, unsigned extra) {
                PutSymbol(m_bits, lengths, symbol);
                m_bits.put(extraBits, extra);
            });
        } else {
            m_bits.put(kTBits, 0);
            m_bits.put(kTBits, 0);
            m_bits.put(kCBits, 0);
            m_bits.put(kCBits, static_cast<unsigned>(literal.single));
        }
        WritePtLengths(m_bits, position, m_pBits, -1);

        std::size_t d = 0;
        for (std::uint16_t s : m_symbols) {
            PutSymbol(m_bits, literal, s);
            if (s >= 256) {
                const unsigned p = m_distances[d++];
                const int pc = PositionCode(p);
                PutSymbol(m_bits, position, pc);
                if (pc > 1)
                    m_bits.put(pc - 1, p);
            }
        }
        m_symbols.clear();
        m_distances.clear();
    }

    BitWriter m_bits;
    int m_positionCodes;
    int m_pBits;
    std::vector<std::uint16_t> m_symbols;
    std::vector<std::uint16_t> m_distances;
};

class MatchFinder {
public:
    explicit MatchFinder(int windowBits)
        : m_windowMask((std::size_t(1) << windowBits) - 1)
        // A match refers at most this far back: a distance code of n bits holds the distances
        // 1 .. 2^n; the last one is left out so a chain entry is never overwritten while in use.
        , m_maxDistance(m_windowMask)
        , m_head(1u << kHashBits, -1)
        , m_prev(m_windowMask + 1, -1)
    {
    }

    void insert(std::size_t pos)
    {
        if (pos + kMinMatch > m_size)
            return;
        const unsigned h = hash(pos);
        m_prev[pos & m_windowMask] = m_head[h];
        m_head[h] = static_cast<std::int64_t>(pos);
    }

    // The longest earlier match at pos (length 0 when none of at least 3 bytes), trying to beat
    // atLeast.
    int longest(std::size_t pos, int atLeast, int& distance) const
    {
        if (pos + kMinMatch > m_size)
            return 0;
        const int maxLength = static_cast<int>(std::min<std::size_t>(kMaxMatch, m_size - pos));
        int best = std::max(atLeast, kMinMatch - 1);
        if (best >= maxLength)
            return 0;
        int chain = atLeast >= kLazyLength ? kMaxChain / 4 : kMaxChain;
        const unsigned char* here = at(pos);
        for (std::int64_t cand = m_head[hash(pos)]; cand >= 0 && chain-- > 0;
             cand = m_prev[static_cast<std::size_t>(cand) & m_windowMask]) {
            const std::size_t dist = pos - static_cast<std::size_t>(cand);
            if (dist > m_maxDistance || dist == 0)
                break;
            const unsigned char* there = at(static_cast<std::size_t>(cand));
            if (there[best] != here[best] || there[0] != here[0] || there[1] != here[1])
                continue;
            int len = 2;
            while (len < maxLength && there[len] == here[len])
                ++len;
            if (len > best) {
                best = len;
                distance = static_cast<int>(dist);
                if (len >= kNiceLength || len == maxLength)
                    break;
            }
        }
        return best > std::max(atLeast, kMinMatch - 1) ? best : 0;
    }

    // The bytes known so far: data holds those from absolute position base up to end.
    void setBytes(const unsigned char* data, std::size_t base, std::size_t end)
    {
        m_data = data;
        m_base = base;
        m_size = end;
    }

private:
    const unsigned char* at(std::size_t pos) const { return m_data + (pos - m_base); }

    unsigned hash(std::size_t pos) const
    {
        const unsigned char* p = at(pos);
        const std::uint32_t v = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    const unsigned char* m_data = nullptr;
    std::size_t m_base = 0;
    std::size_t m_size = 0;
    std::size_t m_windowMask;
    std::size_t m_maxDistance;
    std::vector<std::int64_t> m_head;
    std::vector<std::int64_t> m_prev;
};

} // namespace

std::uint16_t Crc16(const unsigned char* data, std::size_t size, std::uint16_t crc)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>(kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

// A position is coded only once this many bytes follow it (or the input has ended): a match
// never reaches further, so coding in pieces finds the same matches as coding the whole.
constexpr std::size_t kLookahead = kMaxMatch + kMinMatch;
// Bytes behind the window are dropped once this many have gathered.
constexpr std::size_t kDropAtLeast = 64 * 1024;

struct LhEncoderStream::State {
    explicit State(int bits)
        : windowBits(std::clamp(bits, kLh5WindowBits, kMaxWindowBits))
        , encoder(coded, windowBits)
        , finder(windowBits)
    {
    }

    void code(bool last)
    {
        finder.setBytes(buffer.data(), base, end);
        // The loop works on locals: the encoder's calls would otherwise make every step store them.
        std::size_t here = pos;
        int heldLength = prevLength;
        int heldDistance = prevDistance;
        bool held = pending;
        const std::size_t known = end;
        const auto byteAt = [this](std::size_t p) { return buffer[p - base]; };
        // Lazy matching: a match is taken only when the next position does not start a longer one.
        while (here < known && (last || here + kLookahead <= known)) {
            int distance = 0;
            int length = (heldLength >= kLazyLength) ? 0 : finder.longest(here, held ? heldLength : 0, distance);
            if (held && heldLength >= kMinMatch && length == 0) {
                // The match found at here - 1 stands.
                encoder.match(heldLength, heldDistance);
                const std::size_t matchEnd = here - 1 + static_cast<std::size_t>(heldLength);
                for (; here < matchEnd; ++here)
                    finder.insert(here);
                held = false;
                heldLength = 0;
                continue;
            }
            if (held)
                encoder.literal(byteAt(here - 1));
            finder.insert(here);
            held = true;
            heldLength = length;
            heldDistance = distance;
            ++here;
        }
        if (last && held) {
            if (heldLength >= kMinMatch)
                encoder.match(heldLength, heldDistance);
            else
                encoder.literal(byteAt(here - 1));
            held = false;
        }
        pos = here;
        prevLength = heldLength;
        prevDistance = heldDistance;
        pending = held;
        // Matches reach back at most one window from the next position coded.
        const std::size_t window = std::size_t(1) << windowBits;
        const std::size_t keepFrom = pos > window + 1 ? pos - window - 1 : 0;
        if (keepFrom >= base + kDropAtLeast) {
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(keepFrom - base));
            base = keepFrom;
        }
    }

    int windowBits;
    std::vector<unsigned char> coded;
    std::vector<unsigned char> buffer;
    std::size_t base = 0;
    std::size_t end = 0;
    Encoder encoder;
    MatchFinder finder;
    std::size_t pos = 0;
    int prevLength = 0;
    int prevDistance = 0;
    bool pending = false; // a literal at pos - 1 waits for the decision
};

LhEncoderStream::LhEncoderStream(int windowBits)
    : m_state(std::make_unique<State>(windowBits))
{
}

LhEncoderStream::~LhEncoderStream() = default;

void LhEncoderStream::feed(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out)
{
    m_state->buffer.insert(m_state->buffer.end(), data, data + size);
    m_state->end += size;
    m_state->code(false);
    out.insert(out.end(), m_state->coded.begin(), m_state->coded.end());
    m_state->coded.clear();
}

void LhEncoderStream::finish(std::vector<unsigned char>& out)
{
    m_state->code(true);
    m_state->encoder.finish();
    out.insert(out.end(), m_state->coded.begin(), m_state->coded.end());
    m_state->coded.clear();
}

std::vector<unsigned char> EncodeLhWindow(const unsigned char* data, std::size_t size, int windowBits)
{
    std::vector<unsigned char> out;
    out.reserve(size / 2 + 64);
    LhEncoderStream stream(windowBits);
    stream.feed(data, size, out);
    stream.finish(out);
    return out;
}

} // namespace rivola::lzh
