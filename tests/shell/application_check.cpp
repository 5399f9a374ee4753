// Runs under the program's own application object (not the shared test main): an error thrown by
// a timer handler and by a button's click handler must reach the installed error handler, and the
// event loop must go on afterwards.
#include "shell/application.h"

#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    rivola::RivolaApplication app(argc, argv);
    std::vector<std::string> reported;
    app.setErrorHandler([&reported](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.emplace_back(e.what());
        }
    });

    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("from a click"); });
    QTimer::singleShot(0, [] { throw std::runtime_error("from a timer"); });
    QTimer::singleShot(10, &button, [&button] { button.click(); });
    bool loopWentOn = false;
    QTimer::singleShot(50, [&] {
        loopWentOn = true;
        app.quit();
    });
    const int result = QApplication::exec();

    const std::vector<std::string> expected = {"from a timer", "from a click"};
    const bool ok = result == 0 && loopWentOn && reported == expected;
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    for (const std::string& text : reported)
        std::printf("reported: %s\n", text.c_str());
    return ok ? 0 : 1;
}
