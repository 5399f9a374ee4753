/*
 * Checks three parts of program start-up. The first is the settings key taken from the program
 * file, and the second is the main window's title. The third is a real run of a copied program: it
 * must stay up by itself, end with a normal exit and code 0 when sent SIGTERM, and leave a case
 * table in the database folder made beside it.
 */
#include "platform/os/settings.h"
#include "shell/programstart.h"
#include "shell/trivola01f.h"
#include "tests/support/testpaths.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace rivola {
namespace {

TEST(ProgramStartTest, AppKeyComesFromTheProgramFilesMajorVersion)
{
    SetAppKeyFromProgramFile(test::ProgramPath(QStringLiteral("Rivola1")));
    EXPECT_EQ(AppKey(), QStringLiteral("Software\\Kestrum\\Rivola_1"));
}

TEST(ProgramStartTest, TheMainWindowCarriesTheApplicationTitle)
{
    // A store with no cases and a delete that does nothing, so the window can be built without any
    // database behind it.
    struct NoCases : CaseListStore {
        std::vector<CaseListLine> readCases() override { return {}; }
        void deleteCases(const std::vector<int>&, const std::function<void(std::size_t)>&) override { }
    } store;
    TRivola01F window(store);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Rivola"));
    EXPECT_TRUE(window.close());
}

// The program starts, shows its window and ends cleanly when the system asks it to.
TEST(ProgramStartTest, TheProgramStartsAndClosesCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess program;
    program.setProgram(test::CopyProgram(
        QStringLiteral("Rivola1"), dir.filePath(QStringLiteral("Kestrum/Rivola")), QStringLiteral("Rivola1")));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    // Three seconds without ending shows the program stayed up rather than failing during
    // start-up.
    EXPECT_FALSE(program.waitForFinished(3000)) << "the program ended by itself";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The first start made the database beside the program.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Kestrum/Rivola/RivolaDB/SinseiT13.dat"))));
}

} // namespace
} // namespace rivola
