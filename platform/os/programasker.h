#pragma once

#include "platform/os/ask.h"

#include <memory>

namespace rivola {

// The answerer a program with windows installs at start: message boxes. For unattended runs of
// the whole program (end-to-end tests, scripted checks) RIVOLA_ASK_LOG names a file that gets one
// line per message, "kind<TAB>buttons<TAB>text" with line breaks written as "\n", and
// RIVOLA_ASK_ANSWERS gives the answers in order ("ok", "cancel", "yes", "no", comma-separated;
// after the last, the first button of each set). No box is shown then.
std::unique_ptr<Asker> MakeProgramAsker();

// Parses an answer word of RIVOLA_ASK_ANSWERS; false for an unknown word.
bool ParseAskAnswer(const QString& word, AskAnswer& answer);
QString AskKindName(AskKind kind);
QString AskButtonsName(AskButtons buttons);

} // namespace rivola
