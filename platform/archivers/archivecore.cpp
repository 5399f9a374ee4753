#include "platform/archivers/archivecore.h"

#include "platform/archivers/archivereader.h"

#include <QFile>

namespace rivola::arc {

namespace {

bool EndsWithSeparator(const QString& text)
{
    return !text.isEmpty() && IsSeparator(text.back());
}

bool ReadResponseFile(const QString& path, QStringList& names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        QString name = QString::fromLocal8Bit(raw).trimmed();
        if (name.size() >= 2 && name.front() == QLatin1Char('"') && name.back() == QLatin1Char('"'))
            name = name.mid(1, name.size() - 2);
        if (!name.isEmpty())
            names << name;
    }
    return true;
}

} // namespace

QString FromLocal(const char* text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

bool ParseCommandLine(const QString& line, Command& command, QString& error)
{
    QStringList pieces;
    QString piece;
    bool quoted = false;
    bool inPiece = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inPiece = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inPiece)
                pieces << piece;
            piece.clear();
            inPiece = false;
        } else {
            piece += c;
            inPiece = true;
        }
    }
    if (inPiece)
        pieces << piece;
    if (pieces.isEmpty()) {
        error = QStringLiteral("コマンドがありません。");
        return false;
    }
    command = {};
    command.verb = pieces.takeFirst();
    for (const QString& p : pieces) {
        if (p.startsWith(QLatin1Char('-'))) {
            command.switches << p;
        } else if (command.archive.isEmpty()) {
            command.archive = p;
        } else if (command.folder.isEmpty() && command.files.isEmpty() && EndsWithSeparator(p)) {
            command.folder = p;
        } else if (p.startsWith(QLatin1Char('@'))) {
            if (!ReadResponseFile(p.mid(1), command.files)) {
                error = QStringLiteral("レスポンスファイルを読めません: ") + p.mid(1);
                return false;
            }
        } else if (!p.isEmpty()) {
            command.files << p;
        }
    }
    if (command.archive.isEmpty()) {
        error = QStringLiteral("書庫の名前がありません。");
        return false;
    }
    return true;
}

int RunCommand(Format format, const QString& line, QString& output)
{
    Command command;
    if (!ParseCommandLine(line, command, output))
        return kErrorCommandName;
    const QString verb = command.verb.toLower();
    const bool pack = format == Format::Lzh ? (verb == QLatin1String("a") || verb == QLatin1String("u"))
                                            : verb == QLatin1String("-a");
    const bool extract = format == Format::Lzh ? (verb == QLatin1String("x") || verb == QLatin1String("e"))
                                               : verb == QLatin1String("-x");
    if (pack)
        return Pack(format, command, output);
    if (extract)
        return Extract(format, command, output);
    output = QStringLiteral("このコマンドは使えません: ") + command.verb;
    return kErrorCommandName;
}

} // namespace rivola::arc
