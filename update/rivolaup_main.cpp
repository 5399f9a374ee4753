#include "platform/os/productinfo.h"
#include "platform/os/programasker.h"
#include "platform/os/qttexts.h"
#include "platform/os/termination.h"
#include "update/updaterwindow.h"
#include "util/helppage.h"
#include "util/programicon.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString title = QStringLiteral("Rivolaアップデート");
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    QApplication::setWindowIcon(rivola::ProgramIcon());
    rivola::LoadJapaneseQtTexts();
    rivola::InstallHelpKey();

    const std::unique_ptr<rivola::Asker> asker = rivola::MakeProgramAsker();
    rivola::SetAsker(asker.get());
    rivola::LoadProductInfo(QApplication::applicationDirPath());

    int result = 0;
    {
        rivola::UpdaterWindow window(rivola::ProgramUpdaterEnvironment());
        rivola::OnTerminationRequest([&window] { window.close(); });
        window.show();
        result = QApplication::exec();
    }
    rivola::SetAsker(nullptr);
    return result;
}
