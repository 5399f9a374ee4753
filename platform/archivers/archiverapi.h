#pragma once

// The C entry points of the two archiver libraries (LZH and CAB). Both export one family of
// functions under their own prefix ("Unlha", "Cab"): the command entry, which takes a command line,
// and the lookup entries over an opened archive. Texts (command lines, paths) are in the
// platform's local 8-bit encoding; entry names in IndividualInfo are in code page 932, the whole
// stored path.
#include <cstdint>

extern "C" {

// The length of an entry name in IndividualInfo, without its terminating zero.
#define RIVOLA_ARC_NAME_MAX 512

// One archive entry as FindFirst and FindNext report it.
struct IndividualInfo {
    std::uint32_t dwOriginalSize;
    std::uint32_t dwCompressedSize;
    std::uint32_t dwCRC;
    unsigned int uFlag;
    unsigned int uOSType;
    std::uint16_t wRatio; // compressed size per mille of the original size
    std::uint16_t wDate; // MS-DOS date and time of the last write, local time
    std::uint16_t wTime;
    char szFileName[RIVOLA_ARC_NAME_MAX + 1];
    char dummy1[3];
    char szAttribute[8];
    char szMode[8];
};

typedef int (*ArcCommandEntry)(void* ownerWindow, const char* commandLine, char* output, unsigned long outputSize);
typedef void* (*ArcOpenArchiveEntry)(void* ownerWindow, const char* archivePath, unsigned long mode);
typedef int (*ArcCloseArchiveEntry)(void* archive);
typedef int (*ArcFindFirstEntry)(void* archive, const char* mask, IndividualInfo* info);
typedef int (*ArcFindNextEntry)(void* archive, IndividualInfo* info);
typedef int (*ArcCheckArchiveEntry)(const char* archivePath, int mode);
typedef int (*ArcGetOriginalSizeExEntry)(void* archive, long long* size);
// Windows file time of the current entry: 100 ns units since 1601-01-01 UTC.
typedef int (*ArcGetWriteTimeExEntry)(void* archive, unsigned long long* fileTime);

} // extern "C"

// Results of the command entry and of FindFirst / FindNext (the DLL family's numbers).
namespace rivola::arc {
inline constexpr int kOk = 0;
inline constexpr int kNoMoreEntries = -1;
inline constexpr int kErrorDiskSpace = 0x8005; // the target volume is full
inline constexpr int kErrorFileCrc = 0x800C;
inline constexpr int kErrorFileOpen = 0x800D;
inline constexpr int kErrorNotExist = 0x800F;
inline constexpr int kErrorCannotWrite = 0x8013;
inline constexpr int kErrorNotArchive = 0x8019;
inline constexpr int kErrorCannotRead = 0x801A;
inline constexpr int kErrorFileStyle = 0x801B; // an entry that cannot be extracted safely
inline constexpr int kErrorCommandName = 0x801C;
inline constexpr int kErrorHandle = 0x8021;
inline constexpr int kErrorUserCancel = 0x8020; // 32800
} // namespace rivola::arc
