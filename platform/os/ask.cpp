#include "platform/os/ask.h"

#include <cstdio>

namespace rivola {

namespace {

Asker* g_asker = nullptr;

AskAnswer cautiousAnswer(AskButtons buttons)
{
    switch (buttons) {
    case AskButtons::Ok:
        return AskAnswer::Ok;
    case AskButtons::OkCancel:
    case AskButtons::YesCancel:
    case AskButtons::YesNoCancel:
    case AskButtons::OverwriteSaveAsNewCancel:
        return AskAnswer::Cancel;
    case AskButtons::YesNo:
    case AskButtons::YesNoDefaultNo:
        return AskAnswer::No;
    case AskButtons::Yes:
        return AskAnswer::Yes;
    }
    return AskAnswer::Cancel;
}

} // namespace

AskAnswer Ask(AskKind kind, const QString& text, AskButtons buttons)
{
    if (g_asker)
        return g_asker->ask(kind, text, buttons);
    const QByteArray line = (AskCaption(kind) + QStringLiteral(": ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    return cautiousAnswer(buttons);
}

Asker* SetAsker(Asker* asker)
{
    Asker* previous = g_asker;
    g_asker = asker;
    return previous;
}

QString AskCaption(AskKind kind)
{
    switch (kind) {
    case AskKind::Warning:
        return QStringLiteral("警告");
    case AskKind::Error:
        return QStringLiteral("エラー");
    case AskKind::Information:
        return QStringLiteral("情報");
    case AskKind::Confirmation:
        return QStringLiteral("確認");
    case AskKind::Plain:
        break;
    }
    return QStringLiteral("Rivola");
}

AskAnswer AskSaveBeforeClosing()
{
    return Ask(AskKind::Information,
        QStringLiteral("データは変更されていますが\r\n保存されていません。\r\n保存してから「終了」しますか？"),
        AskButtons::YesNoCancel);
}

} // namespace rivola
