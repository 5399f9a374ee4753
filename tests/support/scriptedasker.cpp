#include "tests/support/scriptedasker.h"

namespace rivola::test {

namespace {

AskAnswer firstButton(AskButtons buttons)
{
    switch (buttons) {
    case AskButtons::Ok:
    case AskButtons::OkCancel:
        return AskAnswer::Ok;
    case AskButtons::YesNo:
    case AskButtons::YesNoDefaultNo:
    case AskButtons::YesNoCancel:
    case AskButtons::YesCancel:
    case AskButtons::Yes:
    case AskButtons::OverwriteSaveAsNewCancel:
        return AskAnswer::Yes;
    }
    return AskAnswer::Ok;
}

} // namespace

ScriptedAsker::ScriptedAsker()
    : m_previous(SetAsker(this))
{
}

ScriptedAsker::~ScriptedAsker()
{
    SetAsker(m_previous);
}

std::vector<QString> ScriptedAsker::texts() const
{
    std::vector<QString> result;
    for (const ShownMessage& message : m_shown)
        result.push_back(message.text);
    return result;
}

AskAnswer ScriptedAsker::ask(AskKind kind, const QString& text, AskButtons buttons)
{
    m_shown.push_back({kind, text, buttons});
    if (m_script.empty())
        return firstButton(buttons);
    const AskAnswer next = m_script.front();
    m_script.pop_front();
    return next;
}

} // namespace rivola::test
