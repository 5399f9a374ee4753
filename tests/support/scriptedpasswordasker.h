#pragma once

#include "platform/os/askpassword.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace rivola::test {

// Answers the password prompt from a script (nothing left: cancel) and records each prompt.
class ScriptedPasswordAsker : public PasswordAsker {
public:
    ScriptedPasswordAsker()
        : m_previous(SetPasswordAsker(this))
    {
    }
    ~ScriptedPasswordAsker() override { SetPasswordAsker(m_previous); }

    std::optional<QString> askPassword(const QString& text) override
    {
        prompts.push_back(text);
        if (answers.empty())
            return std::nullopt;
        const QString next = answers.front();
        answers.pop_front();
        return next;
    }

    std::deque<QString> answers;
    std::vector<QString> prompts;

private:
    PasswordAsker* m_previous;
};

} // namespace rivola::test
