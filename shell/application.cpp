/*
 * Catches any exception thrown while Qt delivers an event and hands it to one error handler, so
 * the error does not end the process.
 */
#include "shell/application.h"

#include <cstdio>

namespace rivola {

RivolaApplication::RivolaApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void RivolaApplication::reportError(std::exception_ptr error)
{
    if (!m_handler) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "unknown error\n");
        }
        return;
    }
    m_handler(error);
}

bool RivolaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportError(std::current_exception());
        // The event then counts as not handled.
        return false;
    }
}

} // namespace rivola
