#include "platform/os/productinfo.h"
#include "platform/os/programasker.h"
#include "shell/application.h"
#include "shell/program.h"
#include "shell/programstart.h"
#include "shell/singleinstance.h"

#include <QFileInfo>

int main(int argc, char* argv[])
{
    rivola::RivolaApplication app(argc, argv);
    const std::unique_ptr<rivola::Asker> asker = rivola::MakeProgramAsker();
    rivola::SetAsker(asker.get());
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
    rivola::SetAsker(nullptr);
    return result;
}
