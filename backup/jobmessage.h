#pragma once

#include "platform/os/ask.h"

#include <QString>

#include <functional>

// What the backup and restore jobs hand back to whoever runs them: the messages to show, and the
// points where they stop to ask.
namespace rivola {

// One message for the user, shown through Ask as it stands.
struct JobMessage {
    AskKind kind = AskKind::Warning;
    QString text;
    AskButtons buttons = AskButtons::Ok;

    friend bool operator==(const JobMessage&, const JobMessage&) = default;
};

// The points where a job waits for its caller.
struct JobPrompts {
    // An OK/Cancel question; true goes on. Unset, the answer is no, as Ask answers without a window.
    std::function<bool(const QString& question)> confirm;
    // Called once every check and question has passed, before the first file changes.
    std::function<void()> started;
};

} // namespace rivola
