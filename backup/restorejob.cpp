#include "backup/restorejob.h"

#include "backup/archives.h"
#include "db/ensuretables.h"
#include "db/pcregistry.h"
#include "platform/os/sjis.h"
#include "util/folderwalk.h"
#include "util/paths.h"

#include <QDir>
#include <QFileInfo>

namespace rivola {

namespace {

const QString kDatabaseTable = QStringLiteral("SinseiT13.dat");
const QString kSpareName = QStringLiteral("TES_TEMP");
const QString kRestoreQuestion
    = QStringLiteral("復元することにより、現在のﾃﾞｰﾀﾍﾞｰｽの内容が\r\n書き換えられます。よろしいですか？");

bool SamePath(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

JobMessage Warning(const QString& text)
{
    return {AskKind::Warning, text, AskButtons::Ok};
}

RestoreResult Ended(RestoreOutcome outcome, std::vector<JobMessage> messages, bool removeSafetyCopy)
{
    RestoreResult result;
    result.outcome = outcome;
    result.messages = std::move(messages);
    result.removeSafetyCopy = removeSafetyCopy;
    return result;
}

RestoreResult RefusedFolder(const QString& text)
{
    RestoreResult result = Ended(RestoreOutcome::Refused, {Warning(text)}, false);
    result.focusSource = true;
    return result;
}

// The name of the stored path's last component (either separator, whatever the archive used).
QString EntryFileName(const QString& stored)
{
    qsizetype cut = stored.size();
    while (cut > 0 && stored[cut - 1] != QLatin1Char('/') && stored[cut - 1] != QLatin1Char('\\'))
        --cut;
    return stored.mid(cut);
}

// The archive can be read through its kind's library and holds the case table.
bool ArchiveHoldsDatabase(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    try {
        TArchiverType type = ArchiverTypeFromName(path);
        if (type != TArchiverType::atLha && type != TArchiverType::atCab)
            type = ArchiverTypeFromContent(path);
        if (type != TArchiverType::atLha && type != TArchiverType::atCab)
            return false;
        TArchiverDll& dll = type == TArchiverType::atLha ? LhaDll() : CabDll();
        // The full check reads every entry's data, so a damaged one is found before anything changes.
        constexpr int kFullCheck = 2;
        if (dll.CheckArchive(path, kFullCheck) == 0)
            return false;
        void* handle = dll.OpenArchive(nullptr, path, 0);
        if (!handle)
            return false;
        bool found = false;
        IndividualInfo info {};
        for (int r = dll.FindFirst(handle, QStringLiteral("*"), &info); r == 0 && !found;
             r = dll.FindNext(handle, &info))
            found = EntryFileName(FromSjis(QByteArray(info.szFileName))) == kDatabaseTable;
        dll.CloseArchive(handle);
        return found;
    } catch (const std::exception&) {
        return false;
    }
}

// The steps after a restore: the restored folder gets no PC registrations and its tables are made
// sure of. The error's text when they fail, else empty.
QString AfterRestore(const QString& db)
{
    try {
        DeletePcRegistry(db);
        EnsureTables(db);
        return {};
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        return text.isEmpty() ? QStringLiteral("?") : text;
    }
}

} // namespace

QString RestoreFailedArchiveMessage()
{
    return QStringLiteral(
        "ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。\r\n復元には[UNLHA32.DLL]が必要です。\r\n[UNLHA32.DLL]"
        "を使用して、かつエラーが出る場合は、\r\n"
        "データベースファイルが破損している可能性があります。\r\nKestrumの引直計算サポートに修復を依頼して下さい。");
}

RestoreJob::RestoreJob(RestoreRequest request)
    : m_request(std::move(request))
{
}

QString RestoreJob::spareFolder() const
{
    return ParentFolder(m_request.databaseFolder) + kSpareName + PathSeparator();
}

bool RestoreJob::putSafetyCopyBack() const
{
    // Whatever the failed restore left goes first, so the folder holds exactly the safety copy.
    DeleteFolderFiles(m_request.databaseFolder);
    return CopyFolderFiles(spareFolder(), m_request.databaseFolder);
}

void RestoreJob::finish(const RestoreResult& result) const
{
    if (result.removeSafetyCopy)
        DeleteFolderTree(spareFolder());
}

RestoreResult RestoreJob::checkFolder() const
{
    const QString& s = m_request.source;
    if (s.isEmpty())
        return RefusedFolder(QStringLiteral("復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞを入力して下さい。"));
    if (!QFileInfo(FixSlashes(s, 1) + kDatabaseTable).isFile())
        return RefusedFolder(QStringLiteral("指定されたﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞにはＤＢファイルがありません。"));
    const QString src = FixSlashes(s, 1);
    const QString spare = spareFolder();
    if (SamePath(src, m_request.databaseFolder))
        return RefusedFolder(QStringLiteral(
            "既存の引直計算ﾃﾞｰﾀﾍﾞｰｽと、復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞが重複します。\r\nこのﾌｫﾙﾀﾞを復元することはできません。"));
    if (SamePath(src.left(spare.size()), spare))
        return RefusedFolder(QStringLiteral("引直計算ﾃﾝﾎﾟﾗﾘｰﾌｫﾙﾀﾞから復元することはできません。"));
    if (!QFileInfo(src).isDir())
        return RefusedFolder(QStringLiteral("復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞが存在しません。"));
    return {};
}

RestoreResult RestoreJob::checkArchive() const
{
    // Nothing is touched unless the archive reads and holds the case table.
    if (!ArchiveHoldsDatabase(m_request.source))
        return Ended(RestoreOutcome::Refused, {Warning(RestoreFailedArchiveMessage())}, false);
    return {};
}

RestoreResult RestoreJob::makeSafetyCopy(bool removeOnFailure) const
{
    const QString spare = spareFolder();
    if (QFileInfo::exists(spare))
        DeleteFolderTree(spare);
    if (!QDir().mkdir(QDir::cleanPath(spare)))
        return Ended(RestoreOutcome::NoSpareFolder, {Warning(QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。"))},
            removeOnFailure);
    if (!CopyFolderFiles(m_request.databaseFolder, spare))
        return Ended(RestoreOutcome::NoSafetyCopy, {Warning(QStringLiteral("ﾃﾝﾎﾟﾗﾘｰﾌｧｲﾙの作成に失敗しました。"))},
            removeOnFailure);
    DeleteFolderFiles(m_request.databaseFolder);
    return {};
}

RestoreResult RestoreJob::askToStart(RestoreResult checked, const JobPrompts& prompts)
{
    if (checked.outcome != RestoreOutcome::Ready)
        return checked;
    if (!prompts.confirm || !prompts.confirm(kRestoreQuestion))
        return Ended(RestoreOutcome::Declined, {}, false);
    if (prompts.started)
        prompts.started();
    return checked;
}

RestoreResult RestoreJob::fromFolder(const JobPrompts& prompts)
{
    if (RestoreResult refused = askToStart(checkFolder(), prompts); refused.outcome != RestoreOutcome::Ready)
        return refused;

    const QString& db = m_request.databaseFolder;
    // The safety copy goes only when the database folder is whole again.
    if (RestoreResult spare = makeSafetyCopy(true); spare.outcome != RestoreOutcome::Ready)
        return spare;
    const JobMessage failed = Warning(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。"));
    if (!CopyBackupFiles(FixSlashes(m_request.source, 1), db))
        return Ended(RestoreOutcome::RestoreFailed, {failed}, putSafetyCopyBack());
    // Read-only files copied from the backup are made writable before the tables are touched.
    ClearReadOnlyFlags(db);
    // A restored database this program cannot use (a damaged table) does not stay either.
    if (const QString failure = AfterRestore(db); !failure.isEmpty()) {
        const bool putBack = putSafetyCopyBack();
        return Ended(RestoreOutcome::Unusable, {{AskKind::Error, failure, AskButtons::Ok}, failed}, putBack);
    }
    return Ended(
        RestoreOutcome::Done, {{AskKind::Information, QStringLiteral("復元が完了しました。"), AskButtons::Yes}}, true);
}

RestoreResult RestoreJob::fromArchive(const JobPrompts& prompts)
{
    if (RestoreResult refused = askToStart(checkArchive(), prompts); refused.outcome != RestoreOutcome::Ready)
        return refused;

    // The safety copy stays after a failure, even once it has been put back.
    if (RestoreResult spare = makeSafetyCopy(false); spare.outcome != RestoreOutcome::Ready)
        return spare;
    const QString& db = m_request.databaseFolder;
    int result = -1;
    try {
        TArchiveFile archive;
        archive.setFileName(m_request.source);
        archive.Options().set(Sw::jso, 1);
        archive.Options().set(Sw::jse, 0);
        archive.Options().set(Sw::x, 0);
        archive.Options().set(Sw::n, 1);
        archive.Options().set(Sw::c, 1);
        archive.Options().set(Sw::m, 1);
        archive.setOutputSize(8192);
        result = archive.ExtractFiles(m_request.ownerWindow, nullptr, {}, db);
    } catch (const std::exception&) {
        result = -1;
    }
    const JobMessage failed = Warning(RestoreFailedArchiveMessage());
    // The archive holds the case table (checked above), so an extraction that leaves none in the
    // database folder put its files elsewhere or none at all: that is no restore.
    if (result == 0 && !QFileInfo(db + kDatabaseTable).isFile())
        result = -1;
    if (result != 0) {
        putSafetyCopyBack();
        return Ended(RestoreOutcome::RestoreFailed, {failed}, false);
    }
    if (const QString failure = AfterRestore(db); !failure.isEmpty()) {
        putSafetyCopyBack();
        return Ended(RestoreOutcome::Unusable, {{AskKind::Error, failure, AskButtons::Ok}, failed}, false);
    }
    return Ended(
        RestoreOutcome::Done, {{AskKind::Information, QStringLiteral("復元が完了しました。"), AskButtons::Yes}}, true);
}

} // namespace rivola
