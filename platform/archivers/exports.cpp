#include "platform/archivers/exports.h"

#include "platform/os/sjis.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <set>

namespace rivola::arc {

namespace {

// An opened archive: its listing and the position of FindFirst / FindNext.
struct OpenedArchive {
    Format format;
    std::vector<ListedEntry> entries;
    QRegularExpression mask;
    std::size_t next = 0;
    std::size_t current = static_cast<std::size_t>(-1);
};

// Handles given out and not yet closed; a handle not among them is refused.
std::set<OpenedArchive*>& Handles()
{
    static std::set<OpenedArchive*> handles;
    return handles;
}

OpenedArchive* Opened(void* handle)
{
    auto* opened = static_cast<OpenedArchive*>(handle);
    return Handles().count(opened) ? opened : nullptr;
}

void CopyText(char* target, std::size_t capacity, const QByteArray& text)
{
    if (target == nullptr || capacity == 0)
        return;
    const std::size_t n = std::min<std::size_t>(capacity - 1, static_cast<std::size_t>(text.size()));
    std::memcpy(target, text.constData(), n);
    target[n] = '\0';
}

void DosDateTime(qint64 mtime, std::uint16_t& date, std::uint16_t& time)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(mtime).toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    date = static_cast<std::uint16_t>(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
    time = static_cast<std::uint16_t>((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

int Report(OpenedArchive& opened, IndividualInfo* info)
{
    while (opened.next < opened.entries.size()) {
        const std::size_t at = opened.next++;
        const ListedEntry& entry = opened.entries[at];
        const QString name = SafeEntryName(entry.storedName);
        if (!opened.mask.match(name).hasMatch())
            continue;
        opened.current = at;
        if (info) {
            std::memset(info, 0, sizeof *info);
            info->dwOriginalSize = static_cast<std::uint32_t>(entry.size);
            DosDateTime(entry.mtime, info->wDate, info->wTime);
            CopyText(info->szFileName, sizeof info->szFileName, ToSjis(entry.storedName));
            CopyText(info->szAttribute, sizeof info->szAttribute, entry.isFile ? "-----" : "d----");
        }
        return kOk;
    }
    return kNoMoreEntries;
}

} // namespace

int CommandEntry(Format format, const char* commandLine, char* output, unsigned long outputSize)
{
    QString message;
    int result;
    try {
        result = RunCommand(format, FromLocal(commandLine), message);
    } catch (const std::exception& error) {
        // Nothing may leave a C entry; running out of memory on a huge file ends up here.
        message = QString::fromLocal8Bit(error.what());
        result = kErrorCannotRead;
    }
    CopyText(output, outputSize, message.toLocal8Bit());
    return result;
}

void* OpenArchive(Format format, const char* archivePath)
{
    auto opened = std::make_unique<OpenedArchive>();
    opened->format = format;
    if (!archivePath || !ListArchive(format, FromLocal(archivePath), false, opened->entries))
        return nullptr;
    Handles().insert(opened.get());
    return opened.release();
}

int CloseArchive(void* archive)
{
    OpenedArchive* opened = Opened(archive);
    if (!opened)
        return kErrorHandle;
    Handles().erase(opened);
    delete opened;
    return kOk;
}

int FindFirst(void* archive, const char* mask, IndividualInfo* info)
{
    OpenedArchive* opened = Opened(archive);
    if (!opened)
        return kErrorHandle;
    QString pattern = FromLocal(mask);
    if (pattern.isEmpty() || pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    opened->mask = QRegularExpression(
        QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
    opened->next = 0;
    return Report(*opened, info);
}

int FindNext(void* archive, IndividualInfo* info)
{
    OpenedArchive* opened = Opened(archive);
    if (!opened)
        return kErrorHandle;
    return Report(*opened, info);
}

int CheckArchive(Format format, const char* archivePath)
{
    std::vector<ListedEntry> entries;
    return archivePath && ListArchive(format, FromLocal(archivePath), true, entries) ? 1 : 0;
}

int GetOriginalSizeEx(void* archive, long long* size)
{
    OpenedArchive* opened = Opened(archive);
    if (!opened || !size || opened->current >= opened->entries.size())
        return 0;
    *size = opened->entries[opened->current].size;
    return 1;
}

int GetWriteTimeEx(void* archive, unsigned long long* fileTime)
{
    OpenedArchive* opened = Opened(archive);
    if (!opened || !fileTime || opened->current >= opened->entries.size())
        return 0;
    // Seconds since 1970 to 100 ns units since 1601.
    constexpr unsigned long long kEpochDifference = 11644473600ULL;
    *fileTime
        = (static_cast<unsigned long long>(opened->entries[opened->current].mtime) + kEpochDifference) * 10000000ULL;
    return 1;
}

} // namespace rivola::arc
