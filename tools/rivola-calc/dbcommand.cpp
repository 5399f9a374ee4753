#include "tools/rivola-calc/dbcommand.h"

#include "db/casestore.h"
#include "platform/dbengine/engineerror.h"
#include "platform/os/settings.h"
#include "recalc/rirekilist.h"
#include "tools/rivola-calc/casefile.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace rivola {

namespace {

int complain(const QString& message, int status)
{
    std::fprintf(stderr, "rivola-calc: %s\n", message.toUtf8().constData());
    return status;
}

// Only a folder that already holds the case tables is used; these commands never make one.
std::optional<int> refuseFolderWithoutTables(const QString& databaseFolder)
{
    if (!QDir(databaseFolder).exists())
        return complain(QStringLiteral("%1: no such database folder").arg(databaseFolder), 2);
    if (!HoldsCaseTables(databaseFolder))
        return complain(QStringLiteral("%1: not a database folder (no case tables)").arg(databaseFolder), 2);
    return std::nullopt;
}

// Runs a storage operation; its errors become the exit status with the engine's text.
template <typename Operation> int withStorage(const QString& databaseFolder, Operation operation)
{
    if (const auto refused = refuseFolderWithoutTables(databaseFolder))
        return *refused;
    try {
        return operation();
    } catch (const DataAccessError& error) {
        return complain(error.message, 2);
    } catch (const EngineError& error) {
        return complain(QStringLiteral("%1 (engine error %2)").arg(error.message).arg(error.code), 1);
    }
}

// Dates shown as this PC's program shows them.
bool userPrefersWesternDates()
{
    const QString key = AppKeyFor(FileVersionText(QCoreApplication::applicationFilePath()));
    return Settings(key).readYesNo(QStringLiteral("SETTING"), QStringLiteral("SEIREKI"), false);
}

} // namespace

int RunSaveCommand(const QString& databaseFolder, const QString& casePath, std::optional<int> seq)
{
    const CaseFileResult read = ReadCaseFile(casePath);
    if (!read.caseFile)
        return complain(casePath + QStringLiteral(": ") + read.error, 2);
    return withStorage(databaseFolder, [&] {
        CaseAttributes attributes = read.caseFile->attributes;
        attributes.SEQ = seq ? *seq : NextNewCaseNumber(ListCases(databaseFolder));

        // Stored in the order the history is shown, as the wizard stores it.
        RirekiList history;
        for (const T_RIREKI_REC& row : read.caseFile->history)
            history.add(row);
        history.sortRows(SameDayOrderFor(attributes.CHECKBOX));
        std::vector<T_RIREKI_REC> rows;
        rows.reserve(history.size());
        for (std::size_t i = 0; i < history.size(); ++i)
            rows.push_back(history[i]);

        SaveCase(databaseFolder, attributes, rows);
        std::printf("%d\n", attributes.SEQ);
        return 0;
    });
}

int RunLoadCommand(const QString& databaseFolder, int seq)
{
    return withStorage(databaseFolder, [&] {
        const std::optional<StoredCase> stored = LoadCase(databaseFolder, seq);
        if (!stored)
            return complain(QStringLiteral("%1: no case %2").arg(databaseFolder).arg(seq), 2);
        CaseFile file;
        file.attributes = stored->attributes;
        file.history = stored->history;
        file.useWesternDates = userPrefersWesternDates();
        const QByteArray text = WriteCaseFile(file);
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        return 0;
    });
}

int RunListCommand(const QString& databaseFolder)
{
    return withStorage(databaseFolder, [&] {
        for (const CaseListEntry& entry : ListCases(databaseFolder)) {
            // One multi-argument call, so a name holding "%1" stays as it is.
            const QString line
                = QStringLiteral("%1\t%2\t%3\t%4")
                      .arg(QString::number(entry.SEQ), entry.GYOSYA_NAME, entry.NAME, QString::number(entry.rows));
            std::printf("%s\n", line.toUtf8().constData());
        }
        return 0;
    });
}

} // namespace rivola
