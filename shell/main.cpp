#include "platform/os/messageboxasker.h"
#include "platform/os/termination.h"
#include "shell/programstart.h"
#include "shell/trivola01f.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(rivola::ApplicationTitle());
    QApplication::setApplicationDisplayName(rivola::ApplicationTitle());

    rivola::MessageBoxAsker asker;
    rivola::SetAsker(&asker);
    rivola::SetAppKeyFromProgramFile(QApplication::applicationFilePath());

    rivola::TRivola01F mainWindow;
    rivola::OnTerminationRequest([&mainWindow] { mainWindow.close(); });
    mainWindow.show();
    const int result = QApplication::exec();
    rivola::SetAsker(nullptr);
    return result;
}
