#pragma once

#include "platform/os/ask.h"

#include <QString>

#include <deque>
#include <vector>

namespace rivola::test {

// One message shown through Ask.
struct ShownMessage {
    AskKind kind;
    QString text;
    AskButtons buttons;
};

// Answers Ask from a script and records every message shown. Installed while it lives. When the
// script runs out, the answer is the first button of the set.
class ScriptedAsker : public Asker {
public:
    ScriptedAsker();
    ~ScriptedAsker() override;
    ScriptedAsker(const ScriptedAsker&) = delete;
    ScriptedAsker& operator=(const ScriptedAsker&) = delete;

    void answer(AskAnswer next) { m_script.push_back(next); }
    const std::vector<ShownMessage>& shown() const { return m_shown; }
    std::vector<QString> texts() const;

    AskAnswer ask(AskKind kind, const QString& text, AskButtons buttons) override;

private:
    Asker* m_previous;
    std::deque<AskAnswer> m_script;
    std::vector<ShownMessage> m_shown;
};

} // namespace rivola::test
