#pragma once

#include "platform/os/ask.h"

namespace rivola {

// Answers Ask with a modal message box over the active window.
class MessageBoxAsker : public Asker {
public:
    AskAnswer ask(AskKind kind, const QString& text, AskButtons buttons) override;
};

} // namespace rivola
