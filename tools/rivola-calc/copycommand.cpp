/*
 * Copies a whole database between folders or servers and reports the rows of each table. Both
 * places are first normalized by Place, and a folder source must exist. With replace, an existing
 * target is held alone through a DatabaseAlone for the whole copy. CopyDatabase's outcome is
 * turned into a message and exit status; storage errors are caught and reported with status 1.
 */
#include "tools/rivola-calc/copycommand.h"

#include "backup/restorejob.h"
#include "db/databasecopy.h"
#include "db/databaseuse.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "tools/rivola-calc/output.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace rivola {

namespace {

// A server's address without its password; a folder absolute, as the messages name it.
QString Place(const QString& text)
{
    // A server becomes its address; anything else is made absolute and cleaned, with a trailing
    // '/', so a relative "data" and "./data/" are named the same way in messages.
    const DatabaseLocation location = DatabaseLocation::fromText(text);
    if (location.isServer())
        return location.address();
    return QDir::cleanPath(QFileInfo(text).absoluteFilePath()) + QLatin1Char('/');
}

// Turns CRLF line breaks in the message into LF before printing, and returns 1, the status for a
// failed or refused copy.
int Fail(const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    PrintError(line.toStdString());
    return 1;
}

// Each table as "name: rows", joined by ", ", for the not-empty message.
QString TableList(const DatabaseCopyResult& result)
{
    QStringList tables;
    for (const auto& [table, rows] : result.rows)
        tables << QStringLiteral("%1: %2").arg(table).arg(rows);
    return tables.join(QStringLiteral(", "));
}

} // namespace

int RunCopyCommand(const QString& source, const QString& target, bool replace)
{
    const QString from = Place(source);
    const QString to = Place(target);
    // A source that is not a server must be an existing folder; a server source is left to
    // CopyDatabase.
    if (!DatabaseLocation::isServerAddress(from) && !QFileInfo(from).isDir())
        return Fail(from + QStringLiteral(": no such database folder"));
    // Replacing the rows of a database under programs that use it would change their cases under
    // them: the target must be free, as for a restore.
    std::optional<DatabaseAlone> alone;
    // Only a target that already exists is held. The optional lives until the function returns, so
    // the hold covers CopyDatabase and the printing after it.
    if (replace && (DatabaseLocation::isServerAddress(to) || QFileInfo(to).isDir())) {
        alone.emplace(to);
        if (alone->state() == DatabaseUse::InUse)
            return Fail(to + QStringLiteral(": ") + DatabaseInUseMessage());
        if (alone->state() == DatabaseUse::Unavailable)
            return Fail(to + QStringLiteral(": ") + DatabaseUseUnknownMessage());
    }
    try {
        const DatabaseCopyResult result = CopyDatabase(from, to, replace);
        switch (result.outcome) {
        case DatabaseCopyOutcome::Copied:
            break;
        case DatabaseCopyOutcome::NoDatabase:
            return Fail(from + QStringLiteral(": not a database (no case tables); nothing was copied"));
        case DatabaseCopyOutcome::SameDatabase:
            return Fail(to + QStringLiteral(": the source itself; nothing was copied"));
        case DatabaseCopyOutcome::LayoutDiffers:
            return Fail(QStringLiteral("%1: the table %2 has other columns than the source's; nothing was copied "
                                       "(start the program once on each database to bring its tables up to date)")
                            .arg(to, result.table));
        case DatabaseCopyOutcome::TargetNotEmpty:
            Fail(QStringLiteral("%1: the database holds rows (%2); nothing was copied. Give --replace to replace "
                                "them with the source's.")
                     .arg(to, TableList(result)));
            // Fail's own status is dropped so this refusal can be told apart by its status.
            return TargetNotEmptyStatus;
        }
        // On success, one "table<TAB>rows" line per table, in the order of result.rows.
        QString lines;
        for (const auto& [table, rows] : result.rows)
            lines += QStringLiteral("%1\t%2\n").arg(table).arg(rows);
        return PrintResult(lines.toStdString());
    } catch (const DataAccessError& error) {
        return Fail(error.message + QStringLiteral(" (nothing was copied)"));
    } catch (const EngineError& error) {
        return Fail(QStringLiteral("%1 (engine error %2; nothing was copied)").arg(error.message).arg(error.code));
    }
}

} // namespace rivola
