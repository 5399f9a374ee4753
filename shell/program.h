#pragma once

#include "shell/databasecasestore.h"
#include "shell/reporterror.h"

#include <QSet>
#include <QString>

#include <deque>
#include <exception>
#include <memory>

namespace rivola {

class LockWaitWindow;
class RivolaApplication;
struct StartOptions;
class SingleInstance;
class CaseListWindow;

// The main program's run after the single-instance test: database start-up, case list window,
// message loop, with every unhandled error going to the error reporting.
class Program {
public:
    Program(RivolaApplication& application, SingleInstance& instance);
    ~Program();

    // Returns the process's exit code.
    int run();

private:
    bool startDatabase();
    // Runs the database start-up; an error that stopped it short of a usable database is
    // reported and ends the program (false), like the start-up's own stops.
    bool runStartDatabase(bool afterRepair);
    StartOptions startOptions(bool afterRepair);
    void report(std::exception_ptr error);
    void reportPending();
    void endProgram();
    ErrorReportContext reportContext();

    RivolaApplication& m_application;
    SingleInstance& m_instance;
    DatabaseCaseStore m_store;
    CaseListWindow* m_window = nullptr;
    std::unique_ptr<LockWaitWindow> m_lockWaitWindow;
    bool m_endRequested = false;
    std::deque<std::exception_ptr> m_pending;
    QSet<QString> m_repairedTables; // tables repaired in this run
};

} // namespace rivola
