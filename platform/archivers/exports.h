#pragma once

#include "platform/archivers/archivecore.h"

// Defines the exported C entries of one archiver library under its prefix.
namespace rivola::arc {

int CommandEntry(Format format, const char* commandLine, char* output, unsigned long outputSize);
void* OpenArchive(Format format, const char* archivePath);
int CloseArchive(void* archive);
int FindFirst(void* archive, const char* mask, IndividualInfo* info);
int FindNext(void* archive, IndividualInfo* info);
int CheckArchive(Format format, const char* archivePath);
int GetOriginalSizeEx(void* archive, long long* size);
int GetWriteTimeEx(void* archive, unsigned long long* fileTime);

} // namespace rivola::arc

#define RIVOLA_EXPORT extern "C" __attribute__((visibility("default")))

#define RIVOLA_ARCHIVER_EXPORTS(PREFIX, FORMAT)                                                                        \
    RIVOLA_EXPORT int PREFIX(void*, const char* commandLine, char* output, unsigned long outputSize)                   \
    {                                                                                                                  \
        return rivola::arc::CommandEntry(FORMAT, commandLine, output, outputSize);                                     \
    }                                                                                                                  \
    RIVOLA_EXPORT void* PREFIX##OpenArchive(void*, const char* archivePath, unsigned long)                             \
    {                                                                                                                  \
        return rivola::arc::OpenArchive(FORMAT, archivePath);                                                          \
    }                                                                                                                  \
    RIVOLA_EXPORT int PREFIX##CloseArchive(void* archive)                                                              \
    {                                                                                                                  \
        return rivola::arc::CloseArchive(archive);                                                                     \
    }                                                                                                                  \
    RIVOLA_EXPORT int PREFIX##FindFirst(void* archive, const char* mask, IndividualInfo* info)                         \
    {                                                                                                                  \
        return rivola::arc::FindFirst(archive, mask, info);                                                            \
    }                                                                                                                  \
    RIVOLA_EXPORT int PREFIX##FindNext(void* archive, IndividualInfo* info)                                            \
    {                                                                                                                  \
        return rivola::arc::FindNext(archive, info);                                                                   \
    }                                                                                                                  \
    RIVOLA_EXPORT int PREFIX##CheckArchive(const char* archivePath, int)                                               \
    {                                                                                                                  \
        return rivola::arc::CheckArchive(FORMAT, archivePath);                                                         \
    }                                                                                                                  \
    RIVOLA_EXPORT int PREFIX##GetOriginalSizeEx(void* archive, long long* size)                                        \
    {                                                                                                                  \
        return rivola::arc::GetOriginalSizeEx(archive, size);                                                          \
    }                                                                                                                  \
    RIVOLA_EXPORT int PREFIX##GetWriteTimeEx(void* archive, unsigned long long* fileTime)                              \
    {                                                                                                                  \
        return rivola::arc::GetWriteTimeEx(archive, fileTime);                                                         \
    }
