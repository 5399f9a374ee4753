#include "shell/program.h"

#include "db/location.h"
#include "db/pcregistry.h"
#include "db/startdatabase.h"
#include "platform/dbengine/engineerror.h"
#include "platform/os/passworddialogasker.h"
#include "platform/os/termination.h"
#include "shell/application.h"
#include "shell/caselistwindow.h"
#include "shell/lockwaitwindow.h"
#include "shell/singleinstance.h"
#include "update/updatecheck.h"
#include "util/waitcursor.h"

#include <QMenu>
#include <QTimer>

namespace rivola {

Program::Program(RivolaApplication& application, SingleInstance& instance)
    : m_application(application)
    , m_instance(instance)
{
}

Program::~Program() = default;

StartOptions Program::startOptions(bool afterRepair)
{
    if (!m_lockWaitWindow)
        m_lockWaitWindow = std::make_unique<LockWaitWindow>();
    StartOptions options;
    options.wait = &LockWaitWindow::Pause;
    options.lockWait = m_lockWaitWindow.get();
    options.afterRepair = afterRepair;
    return options;
}

bool Program::runStartDatabase(bool afterRepair)
{
    try {
        return StartDatabase(startOptions(afterRepair));
    } catch (const EngineError&) {
        throw; // the error reporting decides, and may repair and run the start-up again
    } catch (const DataAccessError&) {
        throw;
    } catch (...) {
        // A lock, folder, file or setting that could not be written: there is no database to
        // go on with, whatever the answer to the report's question.
        m_pending.push_back(std::current_exception());
        return false;
    }
}

ErrorReportContext Program::reportContext()
{
    ErrorReportContext context;
    context.programFolder = ProgramFolder();
    context.databaseFolder = DatabaseFolder();
    context.now = [] { return QDateTime::currentDateTime(); };
    context.rerunStartUp = [this] {
        if (!runStartDatabase(true))
            return false;
        // The repaired tables are listed afresh, so no case stays hidden by the failed fill.
        QTimer::singleShot(0, &m_application, [this] {
            if (m_window)
                m_window->FillCaseList();
        });
        return true;
    };
    context.endProgram = [this] { endProgram(); };
    context.disableFileMenu = [this] {
        if (m_window)
            m_window->fileMenu()->menuAction()->setEnabled(false);
    };
    context.reportLater = [this](std::exception_ptr error) { m_pending.push_back(error); };
    context.firstRepairOf = [this](const QString& table) {
        if (m_repairedTables.contains(table))
            return false;
        m_repairedTables.insert(table);
        return true;
    };
    return context;
}

void Program::report(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ReportError(e, reportContext());
    } catch (...) {
        ReportError(std::runtime_error("unknown error"), reportContext());
    }
    reportPending();
}

void Program::reportPending()
{
    while (!m_pending.empty()) {
        const std::exception_ptr next = m_pending.front();
        m_pending.pop_front();
        report(next);
    }
}

void Program::endProgram()
{
    m_endRequested = true;
    if (m_window)
        m_window->close();
    QCoreApplication::exit(0);
}

bool Program::startDatabase()
{
    try {
        if (!runStartDatabase(false)) {
            reportPending();
            return false;
        }
    } catch (...) {
        // The window does not exist yet; the report may repair and run the start-up again.
        report(std::current_exception());
    }
    return !m_endRequested;
}

int Program::run()
{
    WaitCursor wait;
    // A logoff may come while the start-up still waits for another PC's lock: the program then
    // ends in order once the start-up is over, and with the window once it is up.
    OnTerminationRequest([this] {
        if (m_window)
            m_window->close();
        else
            m_endRequested = true;
    });
    // A database server may ask for a password at start; unattended runs (which answer every
    // message from a script) get no dialog and take the prompt as cancelled.
    PasswordDialogAsker passwordDialog;
    const bool unattended = !qEnvironmentVariable("RIVOLA_ASK_LOG").isEmpty();
    PasswordAsker* previousPasswordAsker = SetPasswordAsker(unattended ? nullptr : &passwordDialog);
    const bool started = startDatabase();
    SetPasswordAsker(previousPasswordAsker);
    if (!started)
        return 0;

    CaseListWindow window(m_store, [this](const std::exception& error) {
        ReportError(error, reportContext());
        reportPending();
    });
    m_window = &window;
    m_application.setErrorHandler([this](std::exception_ptr error) { report(error); });
    m_instance.setHandlers(
        [&window] {
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            window.show();
            window.raise();
            window.activateWindow();
        },
        [&window] { return window.close(); });
    wait.release();

    int result = 0;
    if (!m_endRequested) {
        UpdateCheck updateCheck(ProgramUpdateCheckEnvironment());
        ConnectUpdateCommands(window, updateCheck);
        window.show();
        // The first showing runs the update check, then records this PC in the folder's PC registry;
        // an error of the one is reported and the other still runs.
        QTimer::singleShot(0, &window, [&updateCheck] { updateCheck.StartUpStep(); });
        QTimer::singleShot(0, &window, [] { RegisterThisPc(); });
        result = QApplication::exec();
    }
    m_application.setErrorHandler(nullptr);
    m_instance.setHandlers(nullptr, nullptr);
    m_window = nullptr;
    return result;
}

} // namespace rivola
