#pragma once

#include <QString>

#include <optional>

// The seam through which a program asks its user for a password (a database server's login).
// Programs with windows install a password dialog; tests install a scripted one. Whatever is
// typed is handed back only: the seam neither keeps nor logs it.
namespace rivola {

class PasswordAsker {
public:
    virtual ~PasswordAsker() = default;
    // The typed password, or nothing when the user cancelled.
    virtual std::optional<QString> askPassword(const QString& text) = 0;
};

// Shows the text with a password field and waits. Without an installed asker (a program without
// windows) nothing is asked and the answer is a cancel.
std::optional<QString> AskPassword(const QString& text);

// Installs the asker; nullptr removes it. The caller keeps ownership. Returns the previous one.
PasswordAsker* SetPasswordAsker(PasswordAsker* asker);

} // namespace rivola
