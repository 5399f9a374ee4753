#pragma once

#include <QString>

// The one seam through which every message box of the system is shown. Programs with windows
// install the message-box answerer at start; tests install a scripted one.
namespace rivola {

enum class AskKind { Warning, Error, Information, Confirmation, Plain };

enum class AskButtons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    YesCancel,
    Yes,
    // 上書き (Yes), 別の事例として保存 (No), キャンセル (Cancel): a case another PC changed meanwhile.
    OverwriteSaveAsNewCancel,
    // はい and いいえ with いいえ as the default: a question whose Yes throws typed work away.
    YesNoDefaultNo,
};

enum class AskAnswer { Ok, Cancel, Yes, No };

class Asker {
public:
    virtual ~Asker() = default;
    virtual AskAnswer ask(AskKind kind, const QString& text, AskButtons buttons) = 0;
};

// Shows the text and waits for the answer. Without an installed answerer (a program without
// windows) the text goes to the standard error stream and the answer is the most cautious of the
// set: Cancel, else No, else the only button.
AskAnswer Ask(AskKind kind, const QString& text, AskButtons buttons = AskButtons::Ok);

// The question of a dialog closed with changes not yet saved (information; Yes saves and closes,
// No closes without saving, Cancel keeps the dialog open).
AskAnswer AskSaveBeforeClosing();

// Installs the answerer; nullptr removes it. The caller keeps ownership. Returns the previous one.
Asker* SetAsker(Asker* asker);

// The caption of a message box of the kind.
QString AskCaption(AskKind kind);

} // namespace rivola
