#include "platform/os/programasker.h"

#include "platform/os/messageboxasker.h"

#include <QFile>
#include <QStringList>

#include <deque>

namespace rivola {

namespace {

AskAnswer firstButton(AskButtons buttons)
{
    return buttons == AskButtons::Ok || buttons == AskButtons::OkCancel ? AskAnswer::Ok : AskAnswer::Yes;
}

class LoggingAsker : public Asker {
public:
    LoggingAsker(const QString& logPath, const QString& answers)
        : m_logPath(logPath)
    {
        for (const QString& word : answers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            AskAnswer answer;
            if (ParseAskAnswer(word.trimmed(), answer))
                m_answers.push_back(answer);
        }
    }

    AskAnswer ask(AskKind kind, const QString& text, AskButtons buttons) override
    {
        QFile log(m_logPath);
        if (log.open(QIODevice::Append)) {
            QString shown = text;
            shown.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))
                .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            log.write(
                (AskKindName(kind) + QLatin1Char('\t') + AskButtonsName(buttons) + QLatin1Char('\t') + shown).toUtf8()
                + '\n');
        }
        if (m_answers.empty())
            return firstButton(buttons);
        const AskAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

private:
    QString m_logPath;
    std::deque<AskAnswer> m_answers;
};

} // namespace

bool ParseAskAnswer(const QString& word, AskAnswer& answer)
{
    static const std::pair<const char*, AskAnswer> words[]
        = {{"ok", AskAnswer::Ok}, {"cancel", AskAnswer::Cancel}, {"yes", AskAnswer::Yes}, {"no", AskAnswer::No}};
    for (const auto& [name, value] : words) {
        if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            answer = value;
            return true;
        }
    }
    return false;
}

QString AskKindName(AskKind kind)
{
    switch (kind) {
    case AskKind::Warning:
        return QStringLiteral("warning");
    case AskKind::Error:
        return QStringLiteral("error");
    case AskKind::Information:
        return QStringLiteral("information");
    case AskKind::Confirmation:
        return QStringLiteral("confirmation");
    case AskKind::Plain:
        break;
    }
    return QStringLiteral("plain");
}

QString AskButtonsName(AskButtons buttons)
{
    switch (buttons) {
    case AskButtons::Ok:
        return QStringLiteral("ok");
    case AskButtons::OkCancel:
        return QStringLiteral("ok,cancel");
    case AskButtons::YesNo:
        return QStringLiteral("yes,no");
    case AskButtons::YesNoCancel:
        return QStringLiteral("yes,no,cancel");
    case AskButtons::YesCancel:
        return QStringLiteral("yes,cancel");
    case AskButtons::OverwriteSaveAsNewCancel:
        return QStringLiteral("overwrite,saveasnew,cancel");
    case AskButtons::YesNoDefaultNo:
        return QStringLiteral("yes,no(default)");
    case AskButtons::Yes:
        break;
    }
    return QStringLiteral("yes");
}

std::unique_ptr<Asker> MakeProgramAsker()
{
    const QString log = qEnvironmentVariable("RIVOLA_ASK_LOG");
    if (!log.isEmpty())
        return std::make_unique<LoggingAsker>(log, qEnvironmentVariable("RIVOLA_ASK_ANSWERS"));
    return std::make_unique<MessageBoxAsker>();
}

} // namespace rivola
