#pragma once

#include "update/manifest.h"

#include <QString>
#include <QStringList>

#include <functional>

// Puts a downloaded main program in place of the installed one. The program folder never stays
// without a working program file: whatever step fails, the old file is back where it was.
namespace rivola {

struct InstallPlan {
    QString programFolder; // with a trailing separator
    // The checked download, in a folder only this user can write; it is copied, checked again
    // against entry as it is read, into the program folder.
    QString downloadedFile;
    ManifestEntry entry;
    QString programFile; // file name of the main program
    QString backupFile; // file name of the copy kept of the old program
    // Asks the running main program to close: "closed", "refused", or "" when none answers.
    std::function<QString()> closeMainProgram;
    // Waits until the main program that agreed to close has ended.
    std::function<void()> waitForMainProgramEnd;
};

struct InstallResult {
    bool installed = false;
    bool mainProgramClosed = false; // the old program was closed and should be started again on failure
    QString newVersion; // FileVersion of the installed file
    QString error; // why it failed, for the log
};

InstallResult InstallProgram(const InstallPlan& plan);

} // namespace rivola
