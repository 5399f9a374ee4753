#pragma once

#include <QDate>
#include <QString>

#include <exception>
#include <functional>

namespace rivola {

// What the error reporting needs of the running program.
struct ErrorReportContext {
    QString programFolder; // holds "DBPath.ini"
    QString databaseFolder; // holds the tables
    std::function<QDate()> today;
    // Runs the database start-up again after a repair; false when it ended the program.
    std::function<bool()> rerunStartUp;
    // Asks the application to close (the orderly way out).
    std::function<void()> endProgram;
    // Disables the menu "ファイル(&F)" for the rest of the run.
    std::function<void()> disableFileMenu;
    // Reports an error raised by the repair's own start-up, after this report has returned.
    std::function<void(std::exception_ptr)> reportLater;
};

// The handler of every error no operation handled: tells the user what to check, repairs
// damaged tables, and ends the program where it cannot go on.
void ReportError(const std::exception& error, const ErrorReportContext& context);

// The maker's fax number as of a day: the former one up to 2010-09-25, the current one after.
QString SupportFaxOn(const QDate& today);

// The message of an engine error code not handled otherwise, and of code 11949.
QString GeneralEngineMessage(int code, const QString& supportFax);
QString SqlParseMessage(const QString& supportFax);
// The question asked after an error that is not the engine's.
QString FatalQuestion(const QString& supportFax);

// Moves every file of a damaged table (".dat", ".idx", ".blb") into a dated folder inside the
// database folder, where support can still recover it; returns that folder ("" when no file was
// there). With indexOnly, only the ".idx" file.
QString QuarantineTableFiles(
    const QString& databaseFolder, const QString& table, const QDateTime& now, bool indexOnly = false);

} // namespace rivola
