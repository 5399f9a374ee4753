#include "platform/os/passworddialogasker.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace rivola {

std::optional<QString> PasswordDialogAsker::askPassword(const QString& text)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("PasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("データベースサーバーのパスワード"));
    dialog.setLabelText(text);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace rivola
