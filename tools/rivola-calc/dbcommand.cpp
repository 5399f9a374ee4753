/*
 * Moves cases between case files and a database, and builds case files from text. Save, load, list
 * and duplicate each run through withStorage. It first makes sure the folder or server holds the
 * case tables, then maps storage errors to exit statuses: a DataAccessError to 2, an EngineError
 * to 1. WriteCaseFile writes the case files printed by load and by the history command, which
 * parses a text history, checks its size and rate, and prints the case built from it.
 * EscapeListField keeps names from breaking the tab-separated list.
 */
#include "tools/rivola-calc/dbcommand.h"

#include "db/caseduplication.h"
#include "db/casestore.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/os/settings.h"
#include "platform/os/sjis.h"
#include "recalc/daynumber.h"
#include "recalc/historylines.h"
#include "recalc/rate.h"
#include "recalc/repaymentschedule.h"
#include "recalc/rirekilist.h"
#include "tools/rivola-calc/casefile.h"
#include "tools/rivola-calc/output.h"
#include "util/fileversion.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace rivola {

namespace {

// Prints the message on standard error and returns the status given, so each caller picks 1 or 2.
int complain(const QString& message, int status)
{
    PrintError(message.toStdString());
    return status;
}

// Storage failures all give status 1, with the engine's code after its message.
int storageFailed(const EngineError& error)
{
    return complain(QStringLiteral("%1 (engine error %2)").arg(error.message).arg(error.code), 1);
}

// Only a folder that already holds the case tables is used; these commands never make one. A
// folder this user may not look into (or reach) is the storage's access error, before anything
// is asked of the storage: a table in it cannot be told from a missing one.
std::optional<int> refuseFolderWithoutTables(const QString& databaseFolder)
{
    // Returns nullopt when the place may be used, otherwise the exit status of the message already
    // printed.
    const DatabaseLocation location = DatabaseLocation::fromText(databaseFolder);
    // A server is asked for its tables; not reaching it, or being refused, is the storage's error.
    if (location.isServer()) {
        if (!HoldsCaseTables(location.address()))
            return complain(QStringLiteral("%1: not a database (no case tables)").arg(location.address()), 2);
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(databaseFolder);
    struct stat status { };
    // access with X_OK asks for search permission on the folder and runs only when stat succeeded;
    // otherwise stat's errno is kept for the checks below.
    const bool found = ::stat(path.constData(), &status) == 0;
    const int error = found ? (::access(path.constData(), X_OK) == 0 ? 0 : errno) : errno;
    // A denied look is reported as the engine's AccessDenied error, so it exits with 1 like other
    // storage failures rather than with 2.
    if (error == EACCES || error == EPERM) {
        return storageFailed(EngineError(EngineCode::AccessDenied,
            QStringLiteral("%1: access to the database folder was denied (%2)")
                .arg(databaseFolder, QString::fromLocal8Bit(std::strerror(error))),
            QString()));
    }
    // A missing path or one that is not a folder is unusable input, status 2.
    if (!found || !S_ISDIR(status.st_mode))
        return complain(QStringLiteral("%1: no such database folder").arg(databaseFolder), 2);
    if (!HoldsCaseTables(databaseFolder))
        return complain(QStringLiteral("%1: not a database folder (no case tables)").arg(databaseFolder), 2);
    return std::nullopt;
}

// Runs a storage operation; its errors become the exit status with the engine's text.
template <typename Operation> int withStorage(const QString& databaseFolder, Operation operation)
{
    try {
        // The check runs inside the try, so an error thrown while HoldsCaseTables asks the storage
        // is mapped like one from the operation.
        if (const auto refused = refuseFolderWithoutTables(databaseFolder))
            return *refused;
        return operation();
    } catch (const DataAccessError& error) {
        return complain(error.message, 2);
    } catch (const EngineError& error) {
        return storageFailed(error);
    }
}

// Dates shown as this PC's program shows them.
bool userPrefersWesternDates()
{
    // The settings key comes from the running executable's file version; without a stored SEIREKI
    // value the answer is false, so Western dates are off.
    const QString key = AppKeyFor(FileVersionText(QCoreApplication::applicationFilePath()));
    return Settings(key).readYesNo(QStringLiteral("SETTING"), QStringLiteral("SEIREKI"), false);
}

} // namespace

QByteArray WriteCaseFile(const CaseFile& caseFile)
{
    // Dates as zero-padded "YYYY-MM-DD": month 3 and day 7 are written "03" and "07".
    const auto date = [](DayNumber day) -> QJsonValue {
        const YearMonthDay ymd = YmdFromDayNumber(day);
        return QString::asprintf("%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
    };
    const CaseAttributes& a = caseFile.attributes;
    QJsonArray history;
    for (const T_RIREKI_REC& row : caseFile.history) {
        // Each row's rate is written as a percent through PercentFromRate, not in its stored form.
        QJsonObject written {{QStringLiteral("date"), date(row.DATE)}, {QStringLiteral("kariire"), row.KARIIRE},
            {QStringLiteral("hensai"), row.HENSAI}, {QStringLiteral("riritsu"), PercentFromRate(row.RIRITSU)},
            {QStringLiteral("seqno"), row.SEQNO}};
        // Only the rows where a new transaction starts carry the mark; absent reads as none.
        if (row.KUGIRI == 1)
            written.insert(QStringLiteral("kugiri"), true);
        history.append(written);
    }
    QJsonObject root {
        {QStringLiteral("keisan_kind"), a.KEISAN_KIND},
        {QStringLiteral("syoniti_umu"), a.SYONITI_UMU},
        {QStringLiteral("start_day"), a.START_DAY == 0 ? QJsonValue(QJsonValue::Null) : date(a.START_DAY)},
        {QStringLiteral("start_kari"), a.START_KARI},
        {QStringLiteral("hiki_riritu"), a.HIKI_RIRITU},
        {QStringLiteral("kabarai_riritsu"), a.KABARAI_RIRITSU},
        {QStringLiteral("seisan_kind"), a.SEISAN_KIND},
        {QStringLiteral("checkbox"), a.CHECKBOX},
        {QStringLiteral("kabarai_houtei"), a.KABARAI_HOUTEI == 1},
        {QStringLiteral("riritsu"), a.RIRITSU},
        {QStringLiteral("seireki"), caseFile.useWesternDates},
        {QStringLiteral("gyosya_name"), QString::fromStdString(a.GYOSYA_NAME)},
        {QStringLiteral("name"), QString::fromStdString(a.NAME)},
        {QStringLiteral("biko"), QString::fromStdString(a.BIKO)},
        {QStringLiteral("history"), history},
        {QStringLiteral("bundan"), a.BUNDAN == 1},
    };
    // The claim's days only when set; absent reads as none.
    for (const auto& [key, day] : {std::pair {"claim_day", a.SEIKYU_DAY}, std::pair {"knew_day", a.SITTA_DAY},
             std::pair {"demand_day", a.SAIKOKU_DAY}}) {
        if (day != 0)
            root.insert(QLatin1String(key), date(day));
    }
    // QJsonObject keeps its keys sorted, so the file's members come out in key order, not in the
    // order listed here.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

int RunHistoryFromCommand(const QString& path, const std::optional<std::string>& rateText)
{
    std::optional<std::int64_t> rate;
    if (rateText) {
        double percent = -1;
        const char* end = rateText->data() + rateText->size();
        const auto [stop, error] = std::from_chars(rateText->data(), end, percent);
        // The negated range test also refuses a NaN, which from_chars can parse; trailing text is
        // refused through stop != end.
        if (error != std::errc() || stop != end || !(percent >= 0 && percent <= MaxPercent))
            return complain(
                QStringLiteral("--rate: not a rate from 0 to 99.999 \"%1\"").arg(QString::fromStdString(*rateText)), 2);
        rate = RateFromPercent(percent);
        // As a rate cell of the file: no lender lends at 0 %.
        if (*rate == 0)
            return complain(
                QStringLiteral("--rate: a rate of 0 is no lender's rate \"%1\"").arg(QString::fromStdString(*rateText)),
                2);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return complain(QStringLiteral("%1: %2").arg(path, file.errorString()), 2);
    // Reading one byte past MaxCaseFileBytes is enough to tell an oversized file without reading
    // all of it.
    const QByteArray bytes = file.read(static_cast<qint64>(MaxCaseFileBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return complain(QStringLiteral("%1: %2").arg(path, file.errorString()), 2);
    if (static_cast<std::size_t>(bytes.size()) > MaxCaseFileBytes)
        return complain(QStringLiteral("%1: larger than 64 MB").arg(path), 2);

    // The bytes are decoded from UTF-8 or Shift-JIS into text before the lines are parsed.
    const HistoryLines read = ReadHistoryLines(DecodeUtf8OrSjis(bytes).toStdString());
    // Every refused line is reported, each with its line number, before the command gives up.
    if (!read.refused.empty()) {
        for (const RefusedHistoryLine& line : read.refused)
            PrintError(path.toStdString() + ":" + std::to_string(line.lineNumber) + ": " + line.reason);
        return 2;
    }
    if (read.rows.empty())
        return complain(QStringLiteral("%1: no history line").arg(path), 2);
    // The case printed is one the case file and the storage take: no more rows than a case holds.
    if (read.rows.size() > MaxHistoryRows)
        return complain(QStringLiteral("%1: %2 history lines, more than the %3 a case holds")
                            .arg(path)
                            .arg(read.rows.size())
                            .arg(MaxHistoryRows),
            2);
    // A rate from --rate takes the place of the first line's own rate; without either there is no
    // rate to start from.
    if (!rate && !read.rows.front().rate)
        return complain(QStringLiteral("%1: the first line gives no rate (give --rate R)").arg(path), 2);
    CaseFile caseFile;
    // The first rate is also the case's contract rate RIRITSU; every other attribute keeps its
    // default.
    const std::int64_t firstRate = rate ? *rate : *read.rows.front().rate;
    caseFile.attributes.RIRITSU = PercentFromRate(firstRate);
    caseFile.history = HistoryRowsFromLines(read.rows, firstRate, 1);
    return PrintResult(WriteCaseFile(caseFile).toStdString());
}

// Backslash is escaped as well, so every escape reads back unambiguously. 0x1F becomes "\x1f" in
// lowercase hex, and characters from U+0080 up are kept as they are.
QString EscapeListField(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

int RunSaveCommand(const QString& databaseFolder, const std::string& casePath, std::optional<int> seq)
{
    // The case file is read before the storage is touched, so an unusable file is refused with 2
    // and nothing is stored.
    const CaseFileResult read = ReadCaseFile(casePath);
    if (!read.caseFile) {
        PrintError(casePath + ": " + read.error);
        return 2;
    }
    return withStorage(databaseFolder, [&] {
        CaseAttributes attributes = read.caseFile->attributes;

        // Stored in the order the history is shown, as the wizard stores it.
        RirekiList history;
        for (const T_RIREKI_REC& row : read.caseFile->history)
            history.add(row);
        // Rows on the same day are ordered by the rule SameDayOrderFor picks from CHECKBOX, so the
        // stored order can differ from the file's.
        history.sortRows(SameDayOrderFor(attributes.CHECKBOX));
        std::vector<T_RIREKI_REC> rows;
        rows.reserve(history.size());
        for (std::size_t i = 0; i < history.size(); ++i)
            rows.push_back(history[i]);

        // A new case takes its number inside the save, so two saves at once never share one.
        if (seq) {
            // A given number overrides whatever SEQ the case file holds.
            attributes.SEQ = *seq;
            SaveCase(databaseFolder, attributes, rows);
        } else {
            attributes.SEQ = SaveNewCase(databaseFolder, attributes, rows);
        }
        // The case is stored whole at this point; a report that cannot be written does not undo
        // that (the case it replaced is gone), so the message says what was stored.
        const std::string failure = WriteToStandardOutput(std::to_string(attributes.SEQ) + '\n');
        if (failure.empty())
            return 0;
        return complain(QStringLiteral("case %1 is stored, but standard output cannot be written: %2")
                            .arg(attributes.SEQ)
                            .arg(QString::fromStdString(failure)),
            1);
    });
}

int RunLoadCommand(const QString& databaseFolder, int seq)
{
    return withStorage(databaseFolder, [&] {
        // A missing case is reported with 2; a storage failure reaches withStorage instead.
        const std::optional<StoredCase> stored = LoadCase(databaseFolder, seq);
        if (!stored)
            return complain(QStringLiteral("%1: no case %2").arg(databaseFolder).arg(seq), 2);
        CaseFile file;
        file.attributes = stored->attributes;
        file.history = stored->history;
        // The date style is this PC's setting, since it is not part of the stored case.
        file.useWesternDates = userPrefersWesternDates();
        return PrintResult(WriteCaseFile(file).toStdString());
    });
}

int RunListCommand(const QString& databaseFolder)
{
    return withStorage(databaseFolder, [&] {
        QString lines;
        // Cases are listed in the order ListCases returns them; an empty database prints no lines.
        for (const CaseListEntry& entry : ListCases(databaseFolder)) {
            // One multi-argument call, so a name holding "%1" stays as it is.
            lines += QStringLiteral("%1\t%2\t%3\t%4\n")
                         .arg(QString::number(entry.SEQ), EscapeListField(entry.GYOSYA_NAME),
                             EscapeListField(entry.NAME), QString::number(entry.rows));
        }
        return PrintResult(lines.toStdString());
    });
}

int RunDuplicateCommand(const QString& databaseFolder, int seq)
{
    return withStorage(databaseFolder, [&] {
        // The new number is printed for the caller to use. If that write fails the copy is already
        // made, and the message names both numbers.
        const std::int32_t newSeq = DuplicateCase(databaseFolder, seq);
        const std::string failure = WriteToStandardOutput(std::to_string(newSeq) + '\n');
        if (failure.empty())
            return 0;
        return complain(QStringLiteral("case %1 is copied as case %2, but standard output cannot be written: %3")
                            .arg(seq)
                            .arg(newSeq)
                            .arg(QString::fromStdString(failure)),
            1);
    });
}

} // namespace rivola
