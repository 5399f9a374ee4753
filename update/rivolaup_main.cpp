#include "platform/os/messageboxasker.h"
#include "platform/os/qttexts.h"
#include "platform/os/termination.h"
#include "util/programicon.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString title = QStringLiteral("Rivolaアップデート");
    QApplication::setApplicationName(title);
    QApplication::setWindowIcon(rivola::ProgramIcon());
    rivola::LoadJapaneseQtTexts();

    rivola::MessageBoxAsker asker;
    rivola::SetAsker(&asker);

    QMainWindow window;
    window.setWindowTitle(title);
    window.resize(480, 320);
    rivola::OnTerminationRequest([&window] { window.close(); });
    window.show();
    const int result = QApplication::exec();
    rivola::SetAsker(nullptr);
    return result;
}
