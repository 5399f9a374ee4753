#pragma once

#include "shell/databasecasestore.h"
#include "shell/reporterror.h"

#include <QSet>
#include <QString>

#include <deque>
#include <exception>

namespace rivola {

class RivolaApplication;
class SingleInstance;
class TRivola01F;

// The main program's run after the single-instance test: database start-up, case list window,
// message loop, with every unhandled error going to the error reporting.
class Program {
public:
    Program(RivolaApplication& application, SingleInstance& instance);

    // Returns the process's exit code.
    int run();

private:
    bool startDatabase();
    void report(std::exception_ptr error);
    void reportPending();
    void endProgram();
    ErrorReportContext reportContext();

    RivolaApplication& m_application;
    SingleInstance& m_instance;
    DatabaseCaseStore m_store;
    TRivola01F* m_window = nullptr;
    bool m_endRequested = false;
    std::deque<std::exception_ptr> m_pending;
    QSet<QString> m_repairedTables; // tables repaired in this run
};

} // namespace rivola
