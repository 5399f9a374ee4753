#include "util/fileversion.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <algorithm>

namespace rivola {

namespace {

// The version block starts with this marker; its entries are NUL-terminated "name=value" texts
// and an empty entry ends it (see cmake/versionstamp.cpp.in). The marker's last byte is put
// together at run time so that this reader's own copy of the text never matches.
QByteArray blockMarker()
{
    QByteArray marker("RIVOLA-VERSION-BLOCK");
    marker.append('\x01');
    return marker;
}

constexpr qsizetype kMaxBlockSize = 4096;

QHash<QByteArray, QByteArray> readEntries(const QByteArray& bytes, qsizetype from)
{
    QHash<QByteArray, QByteArray> entries;
    const qsizetype end = std::min(bytes.size(), from + kMaxBlockSize);
    qsizetype at = from;
    while (at < end) {
        const qsizetype zero = bytes.indexOf('\0', at);
        if (zero < 0 || zero > end || zero == at)
            break;
        const QByteArray entry = bytes.mid(at, zero - at);
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            entries.insert(entry.left(equals), entry.mid(equals + 1));
        at = zero + 1;
    }
    return entries;
}

} // namespace

QString FileVersionText(const QString& programFile)
{
    QFile file(programFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray marker = blockMarker();
    // The file is read a piece at a time up to its version block, which the build puts among the
    // program's constant data near the start: a program with its debugging information runs to
    // tens of megabytes, and the main program reads its own version several times as it starts.
    constexpr qint64 kPiece = qint64(1) << 20;
    QByteArray window;
    bool atEnd = false;
    while (!atEnd) {
        const QByteArray piece = file.read(kPiece);
        atEnd = piece.size() < kPiece;
        window += piece;
        // The tail that may hold the start of a marker goes on to the next piece.
        qsizetype keepFrom = std::max<qsizetype>(0, window.size() - (marker.size() - 1));
        for (qsizetype at = window.indexOf(marker); at >= 0; at = window.indexOf(marker, at + 1)) {
            if (!atEnd && window.size() < at + marker.size() + kMaxBlockSize) {
                keepFrom = at; // the block may run on into the next piece
                break;
            }
            const QHash<QByteArray, QByteArray> entries = readEntries(window, at + marker.size());
            // The first translation (language and code page, four hex digits each) names the table
            // that holds the FileVersion.
            const QByteArray translation = entries.value(QByteArrayLiteral("\\VarFileInfo\\Translation"));
            if (translation.size() < 8)
                continue;
            const QByteArray key = QByteArrayLiteral("\\StringFileInfo\\") + translation.left(8).toUpper()
                + QByteArrayLiteral("\\FileVersion");
            return QString::fromLatin1(entries.value(key));
        }
        window.remove(0, keepFrom);
    }
    return {};
}

} // namespace rivola
