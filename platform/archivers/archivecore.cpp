#include "platform/archivers/archivecore.h"

#include "platform/archivers/archivereader.h"

#include <QFile>

namespace rivola::arc {

namespace {

bool EndsWithSeparator(const QString& text)
{
    return !text.isEmpty() && IsSeparator(text.back());
}

// Splits at blanks outside double quotes; the quotes are dropped. Backslashes count only before
// a '"': 2n of them give n and the quote opens or closes, 2n + 1 give n and a '"' of the name.
// That undoes the quoting of the backup's command lines, which double those backslashes and
// write a '"' inside a name as \".
QStringList SplitPieces(const QString& line)
{
    QStringList pieces;
    QString piece;
    bool quoted = false;
    bool inPiece = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\')) {
            qsizetype end = i;
            while (end < line.size() && line[end] == QLatin1Char('\\'))
                ++end;
            const qsizetype run = end - i;
            const bool beforeQuote = end < line.size() && line[end] == QLatin1Char('"');
            piece += QString(beforeQuote ? run / 2 : run, QLatin1Char('\\'));
            if (beforeQuote && run % 2 == 1) {
                piece += QLatin1Char('"');
                ++end;
            }
            i = end - 1;
            inPiece = true;
        } else if (c == QLatin1Char('"')) {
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
    return pieces;
}

// One name a line; a line in double quotes is read as the command line reads a quoted piece.
bool ReadResponseFile(const QString& path, QStringList& names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.startsWith(QLatin1Char('"'))) {
            for (const QString& name : SplitPieces(line))
                if (!name.isEmpty())
                    names << name;
        } else if (!line.isEmpty()) {
            names << line;
        }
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
    QStringList pieces = SplitPieces(line);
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
        } else if (p.startsWith(QLatin1Char('@'))) {
            // Before the folder rule: a response file's own name may end in a backslash.
            if (!ReadResponseFile(p.mid(1), command.files)) {
                error = QStringLiteral("レスポンスファイルを読めません: ") + p.mid(1);
                return false;
            }
        } else if (command.folder.isEmpty() && command.files.isEmpty() && EndsWithSeparator(p)) {
            command.folder = p;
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
