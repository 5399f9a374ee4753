#include "update/manifest.h"

#include "platform/os/sjis.h"
#include "update/updateconfig.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace rivola {

namespace {

constexpr qint64 kCopyBlock = 64 * 1024;

bool isSectionLine(const QByteArray& line)
{
    return line.startsWith('[') && line.endsWith(']');
}

QByteArray keyOf(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    return equals > 0 ? line.left(equals).trimmed() : QByteArray();
}

// The entry of one "name=version,size,sha256" line; an empty name when the line is not one.
ManifestEntry parseEntry(const QString& key, const QString& value)
{
    static const QRegularExpression form(QStringLiteral("^([^,\\s]+),([0-9]{1,15}),([0-9A-Fa-f]{64})$"));
    const QRegularExpressionMatch match = form.match(value);
    if (!IsPlainFileName(key) || !match.hasMatch())
        return {};
    return ManifestEntry {
        key, match.captured(1), match.captured(2).toLongLong(), QByteArray::fromHex(match.captured(3).toLatin1())};
}

QString sizeMismatch(const QString& name, qint64 size, const ManifestEntry& entry)
{
    return QStringLiteral("%1: 大きさ（%2 バイト）が公開されたファイルの一覧（%3 バイト）と異なります。")
        .arg(name)
        .arg(size)
        .arg(entry.size);
}

QString digestMismatch(const QString& name)
{
    return QStringLiteral("%1: 内容が公開されたファイルの一覧と異なります。").arg(name);
}

} // namespace

const ManifestEntry* Manifest::find(const QString& fileName) const
{
    const auto at = std::find_if(
        entries.begin(), entries.end(), [&](const ManifestEntry& entry) { return entry.fileName == fileName; });
    return at == entries.end() ? nullptr : &*at;
}

Manifest ReadManifest(const QByteArray& configText)
{
    Manifest manifest;
    bool inSection = false;
    const QStringList lines = FromSjis(configText).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2) == ManifestSectionName();
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const ManifestEntry entry
            = equals > 0 ? parseEntry(line.left(equals).trimmed(), line.mid(equals + 1).trimmed()) : ManifestEntry {};
        if (entry.fileName.isEmpty()) {
            manifest.log
                << QStringLiteral("公開されたファイルの一覧の項目「%1」を読めないため無視しました。").arg(line);
            continue;
        }
        std::erase_if(manifest.entries, [&](const ManifestEntry& old) { return old.fileName == entry.fileName; });
        manifest.entries.push_back(entry);
    }
    return manifest;
}

QByteArray ManifestLine(const ManifestEntry& entry)
{
    return ToSjis(entry.fileName) + '=' + ToSjis(entry.version) + ',' + QByteArray::number(entry.size) + ','
        + entry.sha256.toHex();
}

QByteArray WithManifestEntries(const QByteArray& configText, const std::vector<ManifestEntry>& entries)
{
    const QByteArray lineBreak = configText.contains("\r\n") ? "\r\n" : "\n";
    QList<QByteArray> lines = configText.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();

    const QByteArray header = '[' + ToSjis(ManifestSectionName()) + ']';
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size() && start < 0; ++i) {
        if (lines[i].trimmed() == header)
            start = i;
    }
    if (start < 0) {
        lines << header;
        start = lines.size() - 1;
    }
    qsizetype end = start + 1;
    while (end < lines.size() && !isSectionLine(lines[end].trimmed()))
        ++end;
    for (const ManifestEntry& entry : entries) {
        const QByteArray name = ToSjis(entry.fileName);
        for (qsizetype i = end - 1; i > start; --i) {
            if (keyOf(lines[i]) == name) {
                lines.removeAt(i);
                --end;
            }
        }
    }
    // New lines go after the section's last entry, before any blank lines that close it.
    while (end > start + 1 && lines[end - 1].trimmed().isEmpty())
        --end;
    for (const ManifestEntry& entry : entries)
        lines.insert(end++, ManifestLine(entry));
    return lines.join(lineBreak) + lineBreak;
}

QString MismatchWithEntry(const QByteArray& data, const ManifestEntry& entry)
{
    if (data.size() != entry.size)
        return sizeMismatch(entry.fileName, data.size(), entry);
    if (QCryptographicHash::hash(data, QCryptographicHash::Sha256) != entry.sha256)
        return digestMismatch(entry.fileName);
    return {};
}

QString CopyMatchingEntry(const QString& source, QIODevice& destination, const ManifestEntry& entry)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 を読めません（%2）。").arg(source, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 copied = 0;
    while (true) {
        const QByteArray block = file.read(kCopyBlock);
        if (block.isEmpty())
            break;
        copied += block.size();
        if (copied > entry.size)
            return sizeMismatch(entry.fileName, copied, entry);
        hash.addData(block);
        if (destination.write(block) != block.size())
            return QStringLiteral("%1: ファイルに書き込めませんでした。").arg(entry.fileName);
    }
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("%1 を読めません（%2）。").arg(source, file.errorString());
    if (copied != entry.size)
        return sizeMismatch(entry.fileName, copied, entry);
    if (hash.result() != entry.sha256)
        return digestMismatch(entry.fileName);
    return {};
}

} // namespace rivola
