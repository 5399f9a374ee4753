#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The -lh5- method of LZH archives: LZ77 over an 8 KiB window with matches of 3 to 256 bytes, each
// block coded with its own static Huffman tables. Written here because no maintained library writes
// it; the readers (libarchive, lhasa) decode it.
namespace rivola::lzh {

// CRC-16 as LZH archives use it (polynomial 0x8005 reflected, initial value 0), continued from crc.
std::uint16_t Crc16(const unsigned char* data, std::size_t size, std::uint16_t crc = 0);

// The coded form of the bytes over a window of windowBits: 13 bits for -lh5-, 15 bits for -lh6-,
// 16 bits for -lh7- (archives of other programs use the larger two; the tests make such archives
// with it).
std::vector<unsigned char> EncodeLhWindow(const unsigned char* data, std::size_t size, int windowBits);

// The same coding fed in pieces of any size, so a large file never has to be held whole: the
// coded bytes equal those of EncodeLhWindow over all the pieces at once. It keeps one window and
// the piece being coded.
class LhEncoderStream {
public:
    explicit LhEncoderStream(int windowBits);
    ~LhEncoderStream();
    LhEncoderStream(const LhEncoderStream&) = delete;
    LhEncoderStream& operator=(const LhEncoderStream&) = delete;

    // Codes the next bytes; the coded bytes ready so far are appended to out.
    void feed(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out);
    // Codes what is left after the last piece and appends the end of the coding.
    void finish(std::vector<unsigned char>& out);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace rivola::lzh
