#include "shell/reporterror.h"

#include "db/tablerepair.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/os/ask.h"
#include "platform/os/errors.h"
#include "platform/os/productinfo.h"
#include "recalc/displayformat.h"
#include "util/helppage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace rivola {

namespace {

const QString kNewline = QStringLiteral("\r\n");

QString joined(const QStringList& lines)
{
    return lines.join(kNewline);
}

// The maker's mail and fax lines of the error messages; a line the program has no value for is
// left out.
QStringList mailLine()
{
    if (!HasSupportMail())
        return {};
    return {QStringLiteral("メールアドレス　") + Product().supportMail};
}

QStringList faxLine(const QString& supportFax)
{
    if (supportFax.isEmpty())
        return {};
    return {QStringLiteral("Kestrum㈱　") + supportFax};
}

void plain(const QString& text)
{
    Ask(AskKind::Plain, text, AskButtons::Ok);
}

void information(const QString& text)
{
    Ask(AskKind::Information, text, AskButtons::Ok);
}

const QString& folderQuestion()
{
    static const QString text = QStringLiteral("データベースフォルダを【このコンピュータ】に変更しますか？");
    return text;
}

QString dbPathIni(const ErrorReportContext& context)
{
    return QDir(context.programFolder).filePath(QStringLiteral("DBPath.ini"));
}

void endProgram(const ErrorReportContext& context)
{
    if (context.endProgram)
        context.endProgram();
}

// Runs the start-up again after a repair; its own errors are reported once this report returns.
void rerunStartUp(const ErrorReportContext& context)
{
    if (!context.rerunStartUp)
        return;
    try {
        if (!context.rerunStartUp())
            endProgram(context);
    } catch (...) {
        if (context.reportLater)
            context.reportLater(std::current_exception());
    }
}

// A table that cannot be repaired is told once and ends the program: going on would meet the
// same damage at the next read and repeat the repair message without end.
void cannotRepair(const QString& engineText, const QString& why, const ErrorReportContext& context)
{
    Ask(AskKind::Error, engineText + kNewline + why, AskButtons::Ok);
    endProgram(context);
}

bool firstRepairOf(const QString& table, const ErrorReportContext& context)
{
    return !context.firstRepairOf || context.firstRepairOf(table);
}

// Repair A: the table is rebuilt from every row its damaged file still gives, the file is kept.
void repairDamagedTable(const EngineError& error, const ErrorReportContext& context, const QDateTime& now)
{
    if (!firstRepairOf(error.table, context)) {
        cannotRepair(error.message, DamagedAgainText(), context);
        return;
    }
    const TableRepair repair = RepairDamagedTable(context.databaseFolder, error.table, now);
    if (!repair.done) {
        cannotRepair(
            error.message, repair.notRepairable.isEmpty() ? CannotRepairText() : repair.notRepairable, context);
        return;
    }
    information(error.message + kNewline + QStringLiteral("該当ファイルを再作成します。") + kNewline
        + RecoveredRowsLine(repair.recovered, repair.quarantineFolder));
    rerunStartUp(context);
}

// Repair B: the index file is moved aside and the start-up rebuilds it.
void repairDamagedIndex(const EngineError& error, const ErrorReportContext& context, const QDateTime& now)
{
    if (!firstRepairOf(error.table, context)) {
        cannotRepair(error.message, DamagedAgainText(), context);
        return;
    }
    if (error.table.isEmpty()
        || !QuarantineTableFiles(context.databaseFolder, error.table, {QStringLiteral(".idx")}, now).moved) {
        cannotRepair(error.message, CannotRepairText(), context);
        return;
    }
    information(error.message + kNewline + QStringLiteral("該当ファイルのインデックスを再構築します。"));
    rerunStartUp(context);
}

// A database server that cannot be reached, dropped the connection or refused the rights: the
// engine's text names the server. A save is one transaction, whole or not there at all, and the
// program goes on, so a window keeps what the user typed and the same step can be taken again
// once the server is back. The folder's texts and its question about
// "DBPath.ini" do not apply.
bool reportServerConnectionError(const EngineError& error, const ErrorReportContext& context)
{
    if (!DatabaseLocation::isServerAddress(context.databaseFolder))
        return false;
    switch (error.code) {
    case EngineCode::FileNotFound:
    case EngineCode::OsError:
        Ask(AskKind::Error, error.message + kNewline + ServerUnreachableText(), AskButtons::Ok);
        return true;
    case EngineCode::AccessDenied:
        Ask(AskKind::Error, error.message + kNewline + ServerAccessDeniedText(), AskButtons::Ok);
        return true;
    default:
        return false;
    }
}

void reportEngineError(
    const EngineError& error, const ErrorReportContext& context, const QString& fax, const QDateTime& now)
{
    if (reportServerConnectionError(error, context))
        return;
    const QString& text = error.message;
    switch (error.code) {
    case 8712:
    case 8961:
    case 8962:
    case 12034:
        repairDamagedTable(error, context, now);
        return;
    case 8965:
        repairDamagedIndex(error, context, now);
        return;
    case 9473:
        plain(QStringLiteral("【必要なメモリがありません】\r\nパソコンを再起動して下さい。"));
        endProgram(context);
        return;
    case 9475:
        plain(QStringLiteral(
            "【ディスク容量が足りません】\r\n不要なファイルを削除するか、ディスク容量を拡張して下さい。"));
        endProgram(context);
        return;
    case 9729:
        information(text);
        return;
    case 9987:
        plain(QStringLiteral(
            "【データベースフォルダ】のファイルが存在しません。\r\nＬＡＮで利用されている場合は、サーバーとの間で通信"
            "できない場合に発生します。\r\nサーバーは起動しているか、ＬＡＮケーブルは抜けていないか確認をして下さい"
            "。"));
        return;
    case 10024:
        information(joined({text, QStringLiteral("データベーステーブルが破損している可能性があります。"),
            QStringLiteral("バックアップデータを復元して下さい。"),
            QStringLiteral("それでも解決しない場合はハードウエア障害の可能性があります。")}));
        return;
    case 10758:
        plain(QStringLiteral(
            "【エンジンが初期化されていません】\r\nインストール後にフォルダを変更した場合等に発生します。"
            "\r\n再インストールをしないと問題は解決しません。"));
        endProgram(context);
        return;
    case 11010:
        plain(QStringLiteral(
            "【データベースフォルダ】のファイルまたはディレクトリが存在しません。\r\nインストール後にフォルダを変更"
            "した場合に発生します。\r\nその場合は元に戻すか、再インストールをしないと問題は解決しません。\r\n\r\n"
            "ＬＡＮで利用されている場合は、サーバーとの間で通信できない場合に発生します。\r\nサーバーは起動しているか、"
            "ＬＡＮケーブルは抜けていないか確認をして下さい。"));
        if (Ask(AskKind::Information, folderQuestion(), AskButtons::OkCancel) == AskAnswer::Ok)
            QFile::remove(dbPathIni(context));
        endProgram(context);
        return;
    case 11011:
        plain(QStringLiteral(
            "【データベースフォルダ】へのＰＡＴＨ違反です。\r\nインストール後にフォルダを変更した場合に"
            "発生します。\r\n「データベースフォルダの指定」でＰＡＴＨを修復して下さい。\r\n引直計算サポー"
            "トのページに解決方法の関連情報があります。"));
        if (context.disableFileMenu)
            context.disableFileMenu();
        return;
    case 11013:
        plain(QStringLiteral(
            "【データベースフォルダ】へのアクセスが拒否されました。\r\nフォルダのアクセス権が適切でない場合に発生します"
            "。"
            "\r\nその場合は、アクセス権を適切なものにしないと問題は解決しません。\r\n\r\nＬＡＮで利用されている場合は、"
            "サーバーとの間で通信できない場合に発生します。\r\nサーバーは起動しているか、ＬＡＮケーブルは抜けていないか"
            "、"
            "アクセス権の設定は適切か確認をして下さい。"));
        if (QFile::exists(dbPathIni(context))
            && Ask(AskKind::Information, folderQuestion(), AskButtons::OkCancel) == AskAnswer::Ok)
            QFile::remove(dbPathIni(context));
        endProgram(context);
        return;
    case 11047:
        plain(QStringLiteral(
            "認識できないオペレーティングシステム内部エラーです。\r\n再起動をして下さい。\r\nＬＡＮで利用"
            "されている場合は、サーバーとの間で通信できない場合に発生します。\r\nサーバーは起動しているか、"
            "ＬＡＮケーブルは抜けていないか確認をして下さい。"));
        endProgram(context);
        return;
    case 11058:
        plain(QStringLiteral(
            "【共有違反です】\r\n同時に同じファイルを参照しているパソコンがあります。\r\n一旦画面を閉じ、"
            "時間を空けて再度処理を行って下さい。"));
        return;
    case 11265:
        plain(QStringLiteral("【ネットワークの初期化に失敗しました】\r\nＬＡＮ上にある他のパソコンのデータベースを参照"
                             "する設定をされている"
                             "場合\r\nネットワークの接続が成功ないと、このし問題は解決しません。\r\nアクセス権が許可さ"
                             "れているか、接続が確"
                             "立されているか確認して下さい。\r\n「データベースフォルダの指定」でＰＡＴＨを変更できます"
                             "。\r\n引直計算サポー"
                             "トのページに解決方法の関連情報があります。"));
        if (context.disableFileMenu)
            context.disableFileMenu();
        return;
    case 11270:
        plain(
            QStringLiteral("【他の.NETファイルがこのディレクトリをコントロールしています】\r\n「データベースフォルダの"
                           "指定」に誤りがないか確認してください。"));
        endProgram(context);
        return;
    case 11949:
        plain(SqlParseMessage(fax));
        endProgram(context);
        return;
    case 13060:
        information(text + kNewline + QStringLiteral("該当ファイルを再作成します。再起動して下さい。"));
        // Files that cannot be moved stay; the next start meets them again and says so again.
        QuarantineTableFiles(context.databaseFolder, error.table, TableFileExtensions(), now);
        endProgram(context);
        return;
    default:
        plain(GeneralEngineMessage(error.code, fax));
        return;
    }
}

} // namespace

MakerContact MakerContactOn(const QDate& today)
{
    const ProductInfo& product = Product();
    if (today <= QDate(2010, 9, 25))
        return {product.formerAddress1, product.formerAddress2, product.formerTelephone, product.formerSupportFax};
    return {product.address1, product.address2, product.telephone, product.supportFax};
}

QString SupportFaxOn(const QDate& today)
{
    return MakerContactOn(today).fax;
}

QString GeneralEngineMessage(int code, const QString& supportFax)
{
    return joined(QStringList {QStringLiteral("予期しないエラーが発生しました。"),
                      QStringLiteral("再起動後、エラーが再現する場合には、"),
                      QStringLiteral("Windowsの種類、ソフトのバージョン及び"),
                      QStringLiteral("下記コードをメモして当社にメール又はFAXで連絡して下さい。")}
               + mailLine() + faxLine(supportFax))
        + QStringLiteral("\r\n\r\nエラーコード＝　") + QString::number(code);
}

QString SqlParseMessage(const QString& supportFax)
{
    return joined(
               QStringList {QStringLiteral("【SQL構文解析エラーです】"),
                   QStringLiteral(
                       "《ＬＡＮで利用されている場合》は、サーバーとの間でデータベースのバージョンが不一致の場合に"
                       "発生します。"),
                   QStringLiteral("サーバーとクライアントのプログラムバージョンが一致しているか、確認をして下さい。"),
                   QString(),
                   QStringLiteral(
                       "《単独で利用されている場合》は或いは《ＬＡＮで利用されている場合でサーバーとクライアント"),
                   QStringLiteral(
                       "のデータベースのバージョンが一致している場合は、データ構造が破損している可能性があります。"),
                   QStringLiteral("Windowsの種類、ソフトのバージョン及び"),
                   QStringLiteral("エラーの内容をメモして当社にメール又はＦＡＸで連絡して下さい。")}
               + mailLine() + faxLine(supportFax))
        + QStringLiteral("\r\n\r\nエラーコード＝　11949");
}

QString FatalQuestion(const QString& supportFax)
{
    return joined(QStringList {QStringLiteral("処理の継続が不可能なエラーが発生しました。"),
                      QStringLiteral(
                          "Windowsの種類、ソフトのバージョン及びエラーの内容をメモして当社にメール又はＦＡＸで連絡して"
                          "下さい。")}
               + mailLine() + faxLine(supportFax))
        + QStringLiteral("\r\n\r\nプログラムを終了しますか？");
}

QString RecoveredRowsLine(std::int64_t rows, const QString& quarantineFolder)
{
    return QStringLiteral("読み取れた ") + QString::fromStdString(FormatAmount(rows))
        + QStringLiteral(" 件のデータを復元しました。破損したファイルは「") + QDir::toNativeSeparators(quarantineFolder)
        + QStringLiteral("」に保管しました。");
}

QString ServerUnreachableText()
{
    return QStringLiteral("データベースサーバーと通信できませんでした。\r\n"
                          "サーバーが起動しているか、ネットワークに接続されているかを確認し、"
                          "接続が戻ってからもう一度操作して下さい。");
}

QString ServerAccessDeniedText()
{
    return QStringLiteral("データベースサーバーのテーブルを利用する権限がありません。\r\n"
                          "データベースを所有するユーザーで接続しているか、サーバーの管理者に確認して下さい。");
}

QString CannotRepairText()
{
    return QStringLiteral("該当ファイルを移動できないため、再作成できませんでした。\r\n"
                          "【データベースフォルダ】のアクセス権を確認してから、プログラムを再起動して下さい。");
}

QString DamagedAgainText()
{
    return QStringLiteral("該当ファイルは再作成した後も読み取れません。\r\n"
                          "プログラムを再起動しても解決しない場合は、バックアップデータを復元して下さい。");
}

void ReportError(const std::exception& error, const ErrorReportContext& context)
{
    // F1 in the messages of this report opens the page that says what to do about them.
    const HelpPageScope help(QStringLiteral("error.html"));
    const QDateTime now = context.now ? context.now() : QDateTime::currentDateTime();
    const QString fax = SupportFaxOn(now.date());
    if (const auto* engine = dynamic_cast<const EngineError*>(&error)) {
        reportEngineError(*engine, context, fax, now);
        return;
    }
    if (const auto* dataAccess = dynamic_cast<const DataAccessError*>(&error)) {
        plain(dataAccess->message);
        return;
    }
    const QString text = QString::fromUtf8(error.what());
    for (const char* silent : {"起動されたオブジェクトは", "入力値が不正です", "形式書庫"}) {
        if (text.contains(QString::fromUtf8(silent)))
            return;
    }
    Ask(AskKind::Error, text, AskButtons::Ok);
    if (text.contains(QStringLiteral("現在印刷中")) && dynamic_cast<const OutOfResourcesError*>(&error)) {
        Ask(AskKind::Error, QStringLiteral("Rivolaを再起動後【印刷プレビュー】をしないで【印刷】して下さい。"),
            AskButtons::Ok);
        return;
    }
    if (Ask(AskKind::Error, FatalQuestion(fax), AskButtons::YesNo) == AskAnswer::Yes)
        endProgram(context);
}

} // namespace rivola
