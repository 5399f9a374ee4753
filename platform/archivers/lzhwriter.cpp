#include "platform/archivers/lzhwriter.h"

#include "platform/archivers/lh5encoder.h"

#include <QFileDevice>
#include <QList>

#include <algorithm>

namespace rivola::lzh {

namespace {

void PutU16(QByteArray& out, unsigned value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(QByteArray& out, quint32 value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

const unsigned char* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

QByteArray LzhMember(const QByteArray& storedName, const QByteArray& data, qint64 mtime)
{
    return LzhMember(storedName, data, mtime, LzhMemberOptions {});
}

namespace {

// A member's level-2 header for the given method and sizes.
QByteArray MemberHeader(const QByteArray& storedName, const char* method, quint32 packedSize, quint32 originalSize,
    qint64 mtime, std::uint16_t crc, const LzhMemberOptions& options)
{
    // The folder part goes into its own extended header, its components ended by 0xFF.
    const qsizetype slash = storedName.lastIndexOf('/');
    const QByteArray fileName = storedName.mid(slash + 1);
    QByteArray folder;
    if (slash > 0) {
        folder = storedName.left(slash);
        folder.replace('/', '\xFF');
        folder.append('\xFF');
    }

    QByteArray header;
    PutU16(header, 0); // total header size, filled in below
    header.append(method);
    PutU32(header, packedSize);
    PutU32(header, originalSize);
    PutU32(header, static_cast<quint32>(mtime));
    header.append('\x20'); // MS-DOS attribute: archive
    header.append('\x02'); // header level
    PutU16(header, crc);
    header.append(options.unixMode != 0 ? 'U' : 'M'); // made on Unix, or on MS-DOS / Windows
    PutU16(header, 5); // size of the next extended header: the header CRC
    const qsizetype headerCrcAt = header.size() + 1;
    header.append('\x00');
    PutU16(header, 0); // header CRC, filled in below
    PutU16(header, static_cast<unsigned>(fileName.size() + 3));
    header.append('\x01');
    header.append(fileName);
    PutU16(header, folder.isEmpty() ? 0u : static_cast<unsigned>(folder.size() + 3));
    if (!folder.isEmpty()) {
        header.append('\x02');
        header.append(folder);
        PutU16(header, 0);
    }
    if (options.unixMode != 0) {
        // The last "next size" written (0) becomes the size of the mode header: type, 2 bytes, next.
        header.chop(2);
        PutU16(header, 5);
        header.append('\x50');
        PutU16(header, options.unixMode);
        PutU16(header, 0);
    }
    // A header whose size has a zero low byte would read as the end of the archive: one padding
    // byte follows then.
    if ((header.size() & 0xFF) == 0)
        header.append('\x00');
    header[0] = static_cast<char>(header.size() & 0xFF);
    header[1] = static_cast<char>((header.size() >> 8) & 0xFF);
    const std::uint16_t headerCrc = Crc16(Bytes(header), static_cast<std::size_t>(header.size()));
    header[headerCrcAt] = static_cast<char>(headerCrc & 0xFF);
    header[headerCrcAt + 1] = static_cast<char>(headerCrc >> 8);
    return header;
}

const char* MethodOf(int windowBits)
{
    return windowBits >= 16 ? "-lh7-" : windowBits >= 15 ? "-lh6-" : "-lh5-";
}

bool WriteAll(QIODevice& out, const char* data, qint64 size)
{
    return out.write(data, size) == size;
}

} // namespace

QByteArray LzhMember(
    const QByteArray& storedName, const QByteArray& data, qint64 mtime, const LzhMemberOptions& options)
{
    const std::uint16_t crc = Crc16(Bytes(data), static_cast<std::size_t>(data.size()));
    const std::vector<unsigned char> coded
        = EncodeLhWindow(Bytes(data), static_cast<std::size_t>(data.size()), options.windowBits);
    const bool store = coded.size() >= static_cast<std::size_t>(data.size());
    const quint32 packedSize = store ? static_cast<quint32>(data.size()) : static_cast<quint32>(coded.size());
    const QByteArray header = MemberHeader(storedName, store ? "-lh0-" : MethodOf(options.windowBits), packedSize,
        static_cast<quint32>(data.size()), mtime, crc, options);
    if (store)
        return header + data;
    return header + QByteArray(reinterpret_cast<const char*>(coded.data()), static_cast<qsizetype>(coded.size()));
}

MemberWrite WriteLzhMember(QFileDevice& out, const QByteArray& storedName, QIODevice& in, qint64 mtime, qint64 piece)
{
    const LzhMemberOptions options;
    const qint64 headerAt = out.pos();
    // The header is written first with its sizes unknown, and again once they are known.
    const QByteArray draft = MemberHeader(storedName, MethodOf(options.windowBits), 0, 0, mtime, 0, options);
    if (!WriteAll(out, draft.constData(), draft.size()))
        return MemberWrite::WriteFailed;
    LhEncoderStream stream(options.windowBits);
    std::vector<unsigned char> coded;
    QByteArray buffer(static_cast<qsizetype>(piece), Qt::Uninitialized);
    std::uint16_t crc = 0;
    qint64 original = 0;
    qint64 packed = 0;
    const auto putCoded = [&] {
        packed += static_cast<qint64>(coded.size());
        const bool written
            = WriteAll(out, reinterpret_cast<const char*>(coded.data()), static_cast<qint64>(coded.size()));
        coded.clear();
        return written;
    };
    for (;;) {
        const qint64 got = in.read(buffer.data(), piece);
        if (got < 0)
            return MemberWrite::ReadFailed;
        if (got == 0)
            break;
        original += got;
        if (original > 0xFFFFFFFFll)
            return MemberWrite::TooLarge;
        crc = Crc16(Bytes(buffer), static_cast<std::size_t>(got), crc);
        stream.feed(Bytes(buffer), static_cast<std::size_t>(got), coded);
        if (!putCoded())
            return MemberWrite::WriteFailed;
    }
    stream.finish(coded);
    if (!putCoded())
        return MemberWrite::WriteFailed;
    const bool store = packed >= original;
    const qint64 dataAt = headerAt + draft.size();
    if (store) {
        // Coding did not make it smaller: the bytes are stored as they are, over the coded ones.
        if (!out.seek(dataAt) || !in.seek(0))
            return MemberWrite::WriteFailed;
        qint64 copied = 0;
        while (copied < original) {
            const qint64 got = in.read(buffer.data(), std::min(piece, original - copied));
            if (got <= 0)
                return MemberWrite::ReadFailed;
            if (!WriteAll(out, buffer.constData(), got))
                return MemberWrite::WriteFailed;
            copied += got;
        }
        packed = original;
        if (!out.resize(dataAt + packed))
            return MemberWrite::WriteFailed;
    }
    const QByteArray header = MemberHeader(storedName, store ? "-lh0-" : MethodOf(options.windowBits),
        static_cast<quint32>(packed), static_cast<quint32>(original), mtime, crc, options);
    if (!out.seek(headerAt) || !WriteAll(out, header.constData(), header.size()) || !out.seek(dataAt + packed))
        return MemberWrite::WriteFailed;
    return MemberWrite::Written;
}

} // namespace rivola::lzh
