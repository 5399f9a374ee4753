#include "input/librarydateinput.h"
#include "platform/os/productinfo.h"
#include "platform/os/programasker.h"
#include "platform/os/qttexts.h"
#include "shell/application.h"
#include "shell/program.h"
#include "shell/programstart.h"
#include "shell/singleinstance.h"
#include "util/helppage.h"
#include "util/programicon.h"

#include <QFileInfo>

int main(int argc, char* argv[])
{
    rivola::RivolaApplication app(argc, argv);
    QApplication::setWindowIcon(rivola::ProgramIcon());
    // The menu entry the install makes: docks and window switchers put the windows under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrum-rivola"));
    rivola::LoadJapaneseQtTexts();
    rivola::InstallHelpKey();
    const std::unique_ptr<rivola::Asker> asker = rivola::MakeProgramAsker();
    rivola::SetAsker(asker.get());
    rivola::LibraryDateInput dateInput;
    rivola::SetDateInput(&dateInput);
    rivola::LoadProductInfo(QApplication::applicationDirPath());

    int result = 0;
    {
        // Its destructor removes the instance marker on every orderly way out.
        rivola::SingleInstance instance(QFileInfo(QApplication::applicationFilePath()).fileName());
        if (instance.start()) {
            QApplication::setApplicationName(rivola::ApplicationTitle());
            QApplication::setApplicationDisplayName(rivola::ApplicationTitle());
            rivola::SetAppKeyFromProgramFile(QApplication::applicationFilePath());
            rivola::Program program(app, instance);
            result = program.run();
        }
    }
    rivola::SetDateInput(nullptr);
    rivola::SetAsker(nullptr);
    return result;
}
