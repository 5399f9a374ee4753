#include "backup/restorejob.h"

#include "backup/archives.h"
#include "db/databasecopy.h"
#include "db/databaseuse.h"
#include "db/ensuretables.h"
#include "db/pcregistry.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/os/sjis.h"
#include "util/durablefiles.h"
#include "util/folderwalk.h"
#include "util/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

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

bool RestoreJob::intoServer() const
{
    return DatabaseLocation::isServerAddress(m_request.databaseFolder);
}

QString RestoreJob::spareFolder() const
{
    if (intoServer())
        return {};
    return ParentFolder(m_request.databaseFolder) + kSpareName + PathSeparator();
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
    if (!spare.isEmpty() && SamePath(src.left(spare.size()), spare))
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
    bool copied = CopyFolderFiles(m_request.databaseFolder, spare);
    // The safety copy is on the disk before the database changes.
    for (const QString& name : QDir(spare).entryList(QDir::Files | QDir::Hidden | QDir::System))
        copied = copied && SyncToDisk(spare + name);
    if (!copied || !SyncToDisk(spare))
        return Ended(RestoreOutcome::NoSafetyCopy, {Warning(QStringLiteral("ﾃﾝﾎﾟﾗﾘｰﾌｧｲﾙの作成に失敗しました。"))},
            removeOnFailure);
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

std::optional<RestoreResult> RestoreJob::holdAlone(std::optional<DatabaseAlone>& alone) const
{
    DatabaseUse use = DatabaseUse::Held;
    if (m_request.holdAlone) {
        use = m_request.holdAlone();
    } else {
        alone.emplace(m_request.databaseFolder);
        use = alone->state();
    }
    if (use == DatabaseUse::InUse)
        return Ended(RestoreOutcome::InUse, {Warning(DatabaseInUseMessage())}, false);
    if (use == DatabaseUse::Unavailable)
        return Ended(RestoreOutcome::InUse, {Warning(DatabaseUseUnknownMessage())}, false);
    return std::nullopt;
}

void RestoreJob::step() const
{
    if (m_request.checkpoint)
        m_request.checkpoint();
}

std::optional<RestoreResult> RestoreJob::stageAndCheck(
    bool archive, const QString& roomOf, const QString& staging, const JobMessage& failed) const
{
    const StagingResult staged = archive
        ? StageArchive(m_request.source, roomOf, staging, m_request.limits, m_request.ownerWindow)
        : StageBackupFolder(m_request.source, roomOf, staging, m_request.limits);
    if (staged.extractionFailed)
        return Ended(RestoreOutcome::RestoreFailed, {failed}, false);
    if (!staged.ok())
        return Ended(RestoreOutcome::Unusable, {Warning(staged.text), failed}, false);
    step();
    if (const QString fault = CheckStagedTables(staging, staged.staged); !fault.isEmpty())
        return Ended(RestoreOutcome::Unusable, {Warning(fault), failed}, false);
    // Read-only files copied from the backup are made writable before the tables are touched.
    ClearReadOnlyFlags(staging);
    if (const QString failure = AfterRestore(staging); !failure.isEmpty())
        return Ended(RestoreOutcome::Unusable, {{AskKind::Error, failure, AskButtons::Ok}, failed}, false);
    return std::nullopt;
}

RestoreResult RestoreJob::restoreIntoServer(bool archive, const JobMessage& failed)
{
    std::optional<DatabaseAlone> alone;
    if (std::optional<RestoreResult> refused = holdAlone(alone))
        return *refused;
    // The backup is staged on this PC, in a folder of its own that goes with the restore; its
    // room is that folder's volume.
    QTemporaryDir stagingFolder;
    if (!stagingFolder.isValid())
        return Ended(
            RestoreOutcome::NoSpareFolder, {Warning(QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。"))}, false);
    const QString staging = FixSlashes(stagingFolder.path(), 1);
    if (std::optional<RestoreResult> refused = stageAndCheck(archive, staging, staging, failed))
        return *refused;
    step();
    try {
        const DatabaseCopyResult copied = CopyDatabase(staging, m_request.databaseFolder, true);
        if (copied.outcome == DatabaseCopyOutcome::LayoutDiffers)
            return Ended(RestoreOutcome::Unusable,
                {Warning(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽｻｰﾊﾞｰの %1 はﾊﾞｯｸｱｯﾌﾟと列が異なるため、復元できません。")
                             .arg(copied.table)),
                    failed},
                false);
        if (copied.outcome != DatabaseCopyOutcome::Copied)
            return Ended(RestoreOutcome::RestoreFailed, {failed}, false);
    } catch (const EngineError& error) {
        // The server's message names it; its rows are as they were.
        return Ended(RestoreOutcome::RestoreFailed, {Warning(error.message), failed}, false);
    } catch (const DataAccessError& error) {
        return Ended(RestoreOutcome::Unusable, {Warning(error.message), failed}, false);
    }
    step();
    return Ended(
        RestoreOutcome::Done, {{AskKind::Information, QStringLiteral("復元が完了しました。"), AskButtons::Yes}}, false);
}

RestoreResult RestoreJob::restore(bool archive, const JobMessage& failed, bool removeSafetyCopyOnFailure)
{
    if (intoServer())
        return restoreIntoServer(archive, failed);
    const QString& db = m_request.databaseFolder;
    std::optional<DatabaseAlone> alone;
    if (std::optional<RestoreResult> refused = holdAlone(alone))
        return *refused;
    // A restore cut off earlier is finished (or dropped) before this one builds its own.
    if (FinishInterruptedRestore(db) == InterruptedRestore::Failed)
        return Ended(RestoreOutcome::RestoreFailed, {failed}, false);
    const QString staging = RestoreStagingFolder(db);
    if (!QDir().mkdir(QDir::cleanPath(staging)))
        return Ended(
            RestoreOutcome::NoSpareFolder, {Warning(QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。"))}, false);
    // Whatever goes wrong before the switch, the staging folder goes and the database stays as it was.
    struct StagingCleanUp {
        QString folder;
        bool keep = false;
        ~StagingCleanUp()
        {
            if (!keep)
                DeleteFolderTree(folder);
        }
    } cleanUp {staging};

    if (std::optional<RestoreResult> refused = stageAndCheck(archive, db, staging, failed))
        return *refused;
    QStringList tables;
    for (const QString& name : RestorableTableFiles()) {
        if (!QFileInfo::exists(staging + name))
            continue;
        if (!SyncToDisk(staging + name))
            return Ended(RestoreOutcome::RestoreFailed, {failed}, false);
        tables << name;
    }
    step();

    if (RestoreResult spare = makeSafetyCopy(removeSafetyCopyOnFailure); spare.outcome != RestoreOutcome::Ready)
        return spare;
    step();
    if (!RecordRestoreSwitch(db, tables))
        return Ended(RestoreOutcome::RestoreFailed, {failed}, removeSafetyCopyOnFailure);
    // From here the restore goes forward: a start after a kill finishes it from the record.
    cleanUp.keep = true;
    step();
    if (!SwitchToRestored(db, m_request.checkpoint))
        return Ended(RestoreOutcome::RestoreFailed, {Warning(SwitchUnfinishedMessage())}, false);
    return Ended(
        RestoreOutcome::Done, {{AskKind::Information, QStringLiteral("復元が完了しました。"), AskButtons::Yes}}, true);
}

RestoreResult RestoreJob::fromFolder(const JobPrompts& prompts)
{
    if (RestoreResult refused = askToStart(checkFolder(), prompts); refused.outcome != RestoreOutcome::Ready)
        return refused;
    // The safety copy goes once the result has been shown, also after a failure.
    return restore(false, Warning(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。")), true);
}

RestoreResult RestoreJob::fromArchive(const JobPrompts& prompts)
{
    if (RestoreResult refused = askToStart(checkArchive(), prompts); refused.outcome != RestoreOutcome::Ready)
        return refused;
    return restore(true, Warning(RestoreFailedArchiveMessage()), false);
}

QString DatabaseInUseMessage()
{
    return QStringLiteral("他のパソコンがﾃﾞｰﾀﾍﾞｰｽを使用中のため、復元できません。\r\n"
                          "他のパソコンの引直計算を終了してから、もう一度実行して下さい。");
}

QString DatabaseUseUnknownMessage()
{
    return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞの使用状況を確認できないため、復元できません。\r\n"
                          "ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞのアクセス権を確認して下さい。");
}

QString SwitchUnfinishedMessage()
{
    return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元を完了できませんでした。\r\n"
                          "次回の起動時に復元を完了します。");
}

} // namespace rivola
