#pragma once

#include "platform/os/askpassword.h"

namespace rivola {

// The password asker of a program with windows: a modal box with the text and a field that
// shows no typed character.
class PasswordDialogAsker : public PasswordAsker {
public:
    std::optional<QString> askPassword(const QString& text) override;
};

} // namespace rivola
