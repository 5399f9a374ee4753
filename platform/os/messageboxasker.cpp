#include "platform/os/messageboxasker.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <utility>
#include <vector>

namespace rivola {

namespace {

QMessageBox::Icon iconOf(AskKind kind)
{
    switch (kind) {
    case AskKind::Warning:
        return QMessageBox::Warning;
    case AskKind::Error:
        return QMessageBox::Critical;
    case AskKind::Information:
        return QMessageBox::Information;
    case AskKind::Confirmation:
        return QMessageBox::Question;
    case AskKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

std::vector<AskAnswer> answersOf(AskButtons buttons)
{
    switch (buttons) {
    case AskButtons::Ok:
        return {AskAnswer::Ok};
    case AskButtons::OkCancel:
        return {AskAnswer::Ok, AskAnswer::Cancel};
    case AskButtons::YesNo:
    case AskButtons::YesNoDefaultNo:
        return {AskAnswer::Yes, AskAnswer::No};
    case AskButtons::YesNoCancel:
    case AskButtons::OverwriteSaveAsNewCancel:
        return {AskAnswer::Yes, AskAnswer::No, AskAnswer::Cancel};
    case AskButtons::YesCancel:
        return {AskAnswer::Yes, AskAnswer::Cancel};
    case AskButtons::Yes:
        return {AskAnswer::Yes};
    }
    return {AskAnswer::Ok};
}

std::pair<QString, QMessageBox::ButtonRole> buttonOf(AskAnswer answer, AskButtons buttons)
{
    if (buttons == AskButtons::OverwriteSaveAsNewCancel && answer == AskAnswer::Yes)
        return {QStringLiteral("上書き(&O)"), QMessageBox::YesRole};
    if (buttons == AskButtons::OverwriteSaveAsNewCancel && answer == AskAnswer::No)
        return {QStringLiteral("別の事例として保存(&S)"), QMessageBox::NoRole};
    switch (answer) {
    case AskAnswer::Ok:
        return {QStringLiteral("OK"), QMessageBox::AcceptRole};
    case AskAnswer::Cancel:
        return {QStringLiteral("キャンセル"), QMessageBox::RejectRole};
    case AskAnswer::Yes:
        return {QStringLiteral("はい(&Y)"), QMessageBox::YesRole};
    case AskAnswer::No:
        return {QStringLiteral("いいえ(&N)"), QMessageBox::NoRole};
    }
    return {QStringLiteral("OK"), QMessageBox::AcceptRole};
}

// The window manager shows the caption followed by the program's name ("エラー — Rivola") in a
// bolder font, beside the box's icon and its buttons; a box sized for a short text alone cuts that
// title. The box is kept at least as wide as the whole title needs.
void KeepTitleWhole(QMessageBox& box)
{
    QString title = box.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.endsWith(program))
        title += QStringLiteral(" \u2014 ") + program;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    constexpr int titleBarControls = 120; // the window icon and the close, minimise and maximise buttons
    const int needed = QFontMetrics(titleFont).horizontalAdvance(title) * 5 / 4 + titleBarControls;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
            grid->columnCount());
}

} // namespace

AskAnswer MessageBoxAsker::ask(AskKind kind, const QString& text, AskButtons buttons)
{
    QMessageBox box(iconOf(kind), AskCaption(kind), text, QMessageBox::NoButton, QApplication::activeWindow());
    const std::vector<AskAnswer> answers = answersOf(buttons);
    std::vector<std::pair<QAbstractButton*, AskAnswer>> shown;
    for (AskAnswer answer : answers) {
        const auto [caption, role] = buttonOf(answer, buttons);
        shown.emplace_back(box.addButton(caption, role), answer);
    }
    // Enter gives the first answer, except where that would replace another PC's work or throw
    // typed work away: there it gives the last (キャンセル, いいえ).
    const bool lastByDefault = buttons == AskButtons::OverwriteSaveAsNewCancel || buttons == AskButtons::YesNoDefaultNo;
    box.setDefaultButton(static_cast<QPushButton*>(lastByDefault ? shown.back().first : shown.front().first));
    // Escape and the close box give the cautious answer when the set has one.
    for (const auto& [button, answer] : shown) {
        if (answer == AskAnswer::Cancel || (answer == AskAnswer::No && answers.size() == 2))
            box.setEscapeButton(button);
    }
    KeepTitleWhole(box);
    box.exec();
    for (const auto& [button, answer] : shown) {
        if (box.clickedButton() == button)
            return answer;
    }
    if (answers.size() == 1)
        return answers.front();
    return buttons == AskButtons::YesNo || buttons == AskButtons::YesNoDefaultNo ? AskAnswer::No : AskAnswer::Cancel;
}

} // namespace rivola
