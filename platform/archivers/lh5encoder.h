#pragma once

#include <cstddef>
#include <cstdint>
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

} // namespace rivola::lzh
