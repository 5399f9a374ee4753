#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace rivola {

// The application object. An error that escapes a handler of any window (a button, a menu, a
// timer, a dialog) ends up in one place instead of ending the process: the error handler
// installed by the case list window.
class RivolaApplication : public QApplication {
    Q_OBJECT

public:
    RivolaApplication(int& argc, char** argv);

    void setErrorHandler(std::function<void(std::exception_ptr)> handler) { m_handler = std::move(handler); }
    // Hands an error to the handler (or, without one, writes it to the standard error stream).
    void reportError(std::exception_ptr error);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::function<void(std::exception_ptr)> m_handler;
};

} // namespace rivola
