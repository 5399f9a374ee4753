#include "platform/os/programasker.h"
#include "platform/os/termination.h"
#include "shell/databasecasestore.h"
#include "shell/programstart.h"
#include "shell/singleinstance.h"
#include "shell/trivola01f.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const std::unique_ptr<rivola::Asker> asker = rivola::MakeProgramAsker();
    rivola::SetAsker(asker.get());

    // Its destructor removes the instance marker on every orderly way out below.
    rivola::SingleInstance instance(QFileInfo(QApplication::applicationFilePath()).fileName());
    if (!instance.start()) {
        rivola::SetAsker(nullptr);
        return 0;
    }

    QApplication::setApplicationName(rivola::ApplicationTitle());
    QApplication::setApplicationDisplayName(rivola::ApplicationTitle());
    rivola::SetAppKeyFromProgramFile(QApplication::applicationFilePath());

    rivola::DatabaseCaseStore store;
    rivola::TRivola01F mainWindow(store);
    instance.setHandlers(
        [&mainWindow] {
            mainWindow.setWindowState((mainWindow.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            mainWindow.show();
            mainWindow.raise();
            mainWindow.activateWindow();
        },
        [&mainWindow] { return mainWindow.close(); });
    rivola::OnTerminationRequest([&mainWindow] { mainWindow.close(); });
    mainWindow.show();
    const int result = QApplication::exec();
    instance.release();
    rivola::SetAsker(nullptr);
    return result;
}
