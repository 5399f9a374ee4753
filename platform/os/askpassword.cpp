#include "platform/os/askpassword.h"

namespace rivola {

namespace {

PasswordAsker* g_asker = nullptr;

} // namespace

std::optional<QString> AskPassword(const QString& text)
{
    if (!g_asker)
        return std::nullopt;
    return g_asker->askPassword(text);
}

PasswordAsker* SetPasswordAsker(PasswordAsker* asker)
{
    PasswordAsker* previous = g_asker;
    g_asker = asker;
    return previous;
}

} // namespace rivola
