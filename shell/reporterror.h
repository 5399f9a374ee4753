#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

namespace rivola {

// What the error reporting needs of the running program.
struct ErrorReportContext {
    QString programFolder; // holds "DBPath.ini"
    QString databaseFolder; // holds the tables
    // The moment: its date chooses the fax number, and it names the folder a damaged table's
    // files are kept in.
    std::function<QDateTime()> now;
    // Runs the database start-up again after a repair; false when it ended the program.
    std::function<bool()> rerunStartUp;
    // Asks the application to close (the orderly way out).
    std::function<void()> endProgram;
    // Disables the menu "ファイル(&F)" for the rest of the run.
    std::function<void()> disableFileMenu;
    // Reports an error raised by the repair's own start-up, after this report has returned.
    std::function<void(std::exception_ptr)> reportLater;
    // True the first time a table is to be repaired in this run. A table found damaged again
    // after its repair ends the program instead of being repaired over and over.
    std::function<bool(const QString& table)> firstRepairOf;
};

// The handler of every error no operation handled: tells the user what to check, repairs
// damaged tables, and ends the program where it cannot go on.
void ReportError(const std::exception& error, const ErrorReportContext& context);

// What follows the engine's text when a database server cannot be reached or dropped the
// connection, and when it refused the rights; the program goes on.
QString ServerUnreachableText();
QString ServerAccessDeniedText();

// The maker's contact values as of a day: the former ones up to 2010-09-25, the current ones after.
struct MakerContact {
    QString address1, address2, telephone, fax;
};
MakerContact MakerContactOn(const QDate& today);

// The maker's fax number as of a day (of MakerContactOn).
QString SupportFaxOn(const QDate& today);

// The message of an engine error code not handled otherwise, and of code 11949.
QString GeneralEngineMessage(int code, const QString& supportFax);
QString SqlParseMessage(const QString& supportFax);
// The question asked after an error that is not the engine's.
QString FatalQuestion(const QString& supportFax);

// The line added to the repair message: how many rows the repaired table got back from the
// damaged file, and the folder that keeps that file.
QString RecoveredRowsLine(std::int64_t rows, const QString& quarantineFolder);
// The line after the engine text when a damaged table cannot be repaired: its files could not be
// moved aside, or it was damaged again after its repair in this run.
QString CannotRepairText();
QString DamagedAgainText();

} // namespace rivola
