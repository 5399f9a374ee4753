// The texts the database start-up shows.
#include "db/startdatabase.h"

#include "util/paths.h"

#include <QDir>
#include <QStringList>

namespace rivola {

// The path goes into %1 after QDir::toNativeSeparators, so the message shows it in the platform's
// own form whatever separators the caller used.
QString CannotWriteFileMessage(const QString& file)
{
    return QStringLiteral("ファイル「%1」に書き込めません。\r\n"
                          "フォルダのアクセス権とディスクの空き容量を確認して下さい。")
        .arg(QDir::toNativeSeparators(file));
}

QString NotInKestrumFolderMessage()
{
    return QStringLiteral("プログラムが【Kestrum】フォルダ内にないため処理できません。\r\n"
                          "Kestrum フォルダの中に scripts/install.sh でインストールして下さい。");
}

QString DriveUnavailableQuestion()
{
    return QStringLiteral(
        "プログラムが【データベースフォルダ】がある「ドライブ」を確認できないため処理できません。\r\n\r\n"
        "《はい》　ローカルのドライブを利用してプログラムを強制的に実行します。\r\n"
        "  起動後、[データベースフォルダの指定]で【データベースフォルダ】の再接続を行って下さい。\r\n\r\n"
        "《キャンセル》　プログラムを終了します。\r\n"
        "　サーバー機が起動しているか、共有フォルダにアクセスできる状態か、確認して下さい。");
}

// Each string becomes one line of the joined text, and each empty QString becomes a blank line, so
// the explanation and the two answers stand apart from each other.
QString NoServerQuestion()
{
    return QStringList {
        QStringLiteral("同一バージョンのサーバー機が見つかりません。"),
        QStringLiteral(
            "サーバー機のプログラムを先にアップデートしてから、このパソコンでプログラムを再度起動して下さい。"),
        QString(),
        QStringLiteral("【はい】でプログラムは終了します。（推奨）"),
        QString(),
        QStringLiteral("【いいえ】このパソコンにサーバー機能を付与します。"
                       "ネットワークドライブにデータベースを移動している場合はこちらを選択して下さい。"),
    }
        .join(QStringLiteral("\r\n"));
}

// The folder is appended straight after the last line break with no text of its own. It passes
// through FixSlashes with 1 first, then toNativeSeparators.
QString CreationLockWarning(const QString& databaseFolder)
{
    return QStringLiteral("他のパソコンがRivolaソフトのデータベース環境設定構築を実行中です。\r\n"
                          "しばらくしてからプログラムの再起動を行って下さい。\r\n\r\n"
                          "他のパソコンが起動していない場合には、\r\n"
                          "データベースフォルダ内の【DBCreate.ini】を削除して下さい。\r\n")
        + QDir::toNativeSeparators(FixSlashes(databaseFolder, 1));
}

// The text before the address is the same as in CreationLockWarning. The address is appended
// exactly as the caller passes it, with no conversion.
QString ServerCreationLockWarning(const QString& address)
{
    return QStringLiteral("他のパソコンがRivolaソフトのデータベース環境設定構築を実行中です。\r\n"
                          "しばらくしてからプログラムの再起動を行って下さい。\r\n\r\n"
                          "他のパソコンが起動していない場合には、\r\n"
                          "データベースサーバーを再起動して下さい。\r\n")
        + address;
}

QString ServerRefusedMessage(const QString& address)
{
    return QStringLiteral("データベースサーバー「%1」への接続が拒否されました。\r\n"
                          "ユーザー名、パスワード、データベース名と接続の許可を確認して下さい。")
        .arg(address);
}

// arg(address, detail) fills %1 and %2 in a single pass. A percent sign inside the address
// therefore cannot be taken for %2, as it could be with two chained arg calls.
QString ServerNoRightsMessage(const QString& address, const QString& detail)
{
    return QStringLiteral("データベースサーバー「%1」のテーブルを利用する権限がありません。\r\n"
                          "%2\r\n"
                          "データベースを所有するユーザーで接続するか、権限を付与して下さい。")
        .arg(address, detail);
}

QString ServerPasswordPrompt(const QString& address)
{
    return QStringLiteral("データベースサーバー「%1」のパスワードを入力して下さい。").arg(address);
}

QString RestoreRunningWarning()
{
    return QStringLiteral("他のパソコンがﾃﾞｰﾀﾍﾞｰｽの復元を実行中です。\r\n"
                          "しばらくしてからプログラムの再起動を行って下さい。");
}

// None breaks out of the switch and reaches the empty return, and so does any value outside the
// four listed. A caller can therefore test isEmpty() to decide whether anything is shown.
QString InterruptedRestoreMessage(InterruptedRestore what)
{
    switch (what) {
    case InterruptedRestore::None:
        break;
    case InterruptedRestore::Finished:
        return QStringLiteral("前回中断されたﾊﾞｯｸｱｯﾌﾟの復元を完了しました。");
    case InterruptedRestore::Undone:
        return QStringLiteral("前回中断されたﾊﾞｯｸｱｯﾌﾟの復元を取り消しました。\r\n"
                              "ﾃﾞｰﾀﾍﾞｰｽは復元前の状態のままです。");
    case InterruptedRestore::Failed:
        return QStringLiteral("前回中断されたﾊﾞｯｸｱｯﾌﾟの復元を完了できませんでした。\r\n"
                              "ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞのアクセス権を確認して下さい。");
    }
    return {};
}

} // namespace rivola
