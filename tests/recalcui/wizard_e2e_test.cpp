// The wizard in the real program under a virtual display: a case typed in with keys sent to the
// windows, saved with "完了", and read back by rivola-calc from the database folder.
#include "db/ensuretables.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace rivola {
namespace {

// Runs an Xvfb server for the life of the object, so the program under test gets a screen of its
// own.
class VirtualDisplay {
public:
    bool start()
    {
        // A display number of this process's own, away from the ones people use.
        m_display = QStringLiteral(":%1").arg(150 + ::getpid() % 600);
        // The screen is 1024 by 768 at 24 bits, with TCP listening turned off.
        m_server.start(QStringLiteral("Xvfb"),
            {m_display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            return false;
        // The pause gives a server that fails right after starting time to exit, so the state
        // check below reports it as a failure.
        QThread::msleep(800);
        return m_server.state() == QProcess::Running;
    }
    // The server is stopped with the object, waiting up to 5 seconds for it to exit.
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    const QString& name() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// Drives xdotool against one display: every command runs as a separate process with DISPLAY set to
// that display.
class XDo {
public:
    explicit XDo(QString display)
        : m_display(std::move(display))
    {
    }
    // Waits up to 10 seconds for the command and returns its standard output trimmed, which is
    // empty when the command printed nothing.
    QString run(const QStringList& arguments)
    {
        QProcess xdo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        xdo.setProcessEnvironment(environment);
        xdo.start(QStringLiteral("xdotool"), arguments);
        xdo.waitForFinished(10000);
        return QString::fromUtf8(xdo.readAllStandardOutput()).trimmed();
    }
    // The first visible window with the title, waiting for it to appear.
    QString window(const QString& title)
    {
        QElapsedTimer waited;
        waited.start();
        // The search is retried every 200 ms for up to 15 seconds; xdotool prints one window id
        // per line, and only the first is kept.
        while (waited.elapsed() < 15000) {
            const QString found
                = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                      .split(QLatin1Char('\n'))
                      .front();
            if (!found.isEmpty())
                return found;
            QThread::msleep(200);
        }
        return {};
    }
    // Coordinates are relative to the window, so the clicks hold wherever the window opens; the
    // 400 ms pause lets the program react before the next command.
    void click(const QString& window, int x, int y)
    {
        run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
            QStringLiteral("click"), QStringLiteral("1")});
        QThread::msleep(400);
    }
    void type(const QString& text)
    {
        // A 40 ms delay between keys gives the program time to handle each keystroke.
        run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
        QThread::msleep(100);
    }
    void key(const QString& name)
    {
        run({QStringLiteral("key"), name});
        QThread::msleep(100);
    }

private:
    QString m_display;
};

TEST(WizardEndToEndTest, ACaseTypedIntoTheProgramIsStoredAndReadBackByTheTool)
{
    // The test is skipped, not failed, when either tool is missing from the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.filePath(QStringLiteral("Kestrum/Rivola"));
    const QString program = test::CopyProgram(QStringLiteral("Rivola1"), programFolder, QStringLiteral("Rivola1"));
    // rivola-calc later reads the cases from this folder inside the copied program's folder.
    const QString database = programFolder + QStringLiteral("/RivolaDB/");

    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    QProcess rivola;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and the XDG folders are pointed into the temporary folder, so the run reads and writes
    // no settings of the user's; each is made owner-only, as the XDG base directory rules require
    // for the runtime folder.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), dir.filePath(QStringLiteral("ask.log")));
    rivola.setProcessEnvironment(environment);
    rivola.start(program, {});
    ASSERT_TRUE(rivola.waitForStarted(10000));

    XDo xdo(display.name());
    // xdotool takes the name as a regular expression, so the anchors match a title of exactly
    // "Rivola".
    const QString list = xdo.window(QStringLiteral("^Rivola$"));
    ASSERT_FALSE(list.isEmpty()) << "the case list did not appear";
    QThread::msleep(500);
    xdo.click(list, 44, 76); // "新規"
    const QString wizard = xdo.window(QStringLiteral("引直計算の入力ウイザード"));
    ASSERT_FALSE(wizard.isEmpty()) << "the wizard did not appear";
    // Next is clicked at a fixed point in the wizard window; every later step depends on that
    // point staying on the button.
    auto next = [&] { xdo.click(wizard, 660, 627); };
    next(); // start page, "新規作成"
    xdo.type(QStringLiteral("TEST LENDER"));
    xdo.key(QStringLiteral("Return")); // Enter moves on to the debtor's name
    xdo.type(QStringLiteral("TEST DEBTOR"));
    next();
    next(); // no start date
    xdo.type(QStringLiteral("18"));
    next();
    // Each non-empty entry is typed into the current grid cell, and each empty entry moves one
    // cell on with Tab.
    for (const char* text : {"070401", "", "300000", "", "", "", "", "", "070501", "", "", "", "20000", "", "", ""}) {
        if (*text)
            xdo.type(QString::fromLatin1(text));
        else
            xdo.key(QStringLiteral("Tab"));
    }
    next(); // the lender's table
    next(); // the recalculation
    next(); // the claim
    next(); // "完了"
    // The pause gives the program time to write the case before another process reads the
    // database.
    QThread::msleep(800);

    const test::ProgramOutput listed
        = test::RunProgram(QStringLiteral("rivola-calc"), {QStringLiteral("--db"), database, QStringLiteral("--list")});
    // The listing must be exactly one line: the case with the typed lender and debtor names.
    EXPECT_EQ(listed.out.trimmed(), QStringLiteral("0\tTEST LENDER\tTEST DEBTOR\t2")) << listed.err.toStdString();
    const test::ProgramOutput loaded = test::RunProgram(QStringLiteral("rivola-calc"),
        {QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("0")});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    EXPECT_TRUE(loaded.out.contains(QStringLiteral("TEST LENDER"))) << loaded.out.toStdString();
    EXPECT_TRUE(loaded.out.contains(QStringLiteral("300000"))) << loaded.out.toStdString();
    EXPECT_TRUE(loaded.out.contains(QStringLiteral("20000"))) << loaded.out.toStdString();

    // The program is stopped explicitly and given up to 20 seconds to exit before the test ends.
    rivola.terminate();
    EXPECT_TRUE(rivola.waitForFinished(20000));
}

} // namespace
} // namespace rivola
