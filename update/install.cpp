#include "update/install.h"

#include "util/fileversion.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace rivola {

namespace {

bool renameFile(const QString& from, const QString& to)
{
    // Plain rename: the two files lie in folders of one installation, and a move across volumes
    // (a copy) could leave a half-written program file behind.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

InstallResult InstallProgram(const InstallPlan& plan)
{
    InstallResult result;
    const QString downloaded = plan.downloadedFile;
    const QString installed = plan.programFolder + plan.programFile;
    const QString backup = plan.programFolder + plan.backupFile;

    result.newVersion = FileVersionText(downloaded);
    if (!QFileInfo::exists(downloaded) || result.newVersion.isEmpty()) {
        result.error = QStringLiteral("ダウンロードしたプログラム %1 が見つからないか、読めません。").arg(downloaded);
        return result;
    }
    // Tried, not asked: the access check answers for the real user, not for the one in effect.
    QTemporaryFile probe(plan.programFolder + QStringLiteral(".write-check-XXXXXX"));
    if (!probe.open()) {
        result.error = QStringLiteral("プログラムのフォルダー %1 に書き込めません。").arg(plan.programFolder);
        return result;
    }
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) {
        result.error = QStringLiteral("%1 を削除できません。").arg(backup);
        return result;
    }

    const QString answer = plan.closeMainProgram ? plan.closeMainProgram() : QString();
    if (answer == QStringLiteral("refused")) {
        result.error = QStringLiteral("実行中のプログラムが終了しませんでした。");
        return result;
    }
    result.mainProgramClosed = answer == QStringLiteral("closed");
    if (result.mainProgramClosed && plan.waitForMainProgramEnd)
        plan.waitForMainProgramEnd();

    // The new file is made beside the old one from the checked download, so the rename below
    // replaces it in one step; what is copied is checked again as it is read.
    QTemporaryFile copy(plan.programFolder + QStringLiteral(".") + plan.programFile + QStringLiteral(".XXXXXX"));
    if (!copy.open()) {
        result.error = QStringLiteral("プログラムのフォルダー %1 に書き込めません。").arg(plan.programFolder);
        return result;
    }
    const QString mismatch = CopyMatchingEntry(downloaded, copy, plan.entry);
    if (!mismatch.isEmpty()) {
        result.error = mismatch;
        return result;
    }
    if (!copy.flush() || ::fsync(copy.handle()) != 0) {
        result.error = QStringLiteral("プログラムのフォルダー %1 に書き込めません。").arg(plan.programFolder);
        return result;
    }
    // The new file gets the old one's permissions, so it can run like it.
    const bool hadProgram = QFileInfo::exists(installed);
    copy.setPermissions(hadProgram ? QFile::permissions(installed)
                                   : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);

    if (hadProgram && !renameFile(installed, backup)) {
        result.error = QStringLiteral("%1 の名前を変更できません。").arg(installed);
        return result;
    }
    if (!renameFile(copy.fileName(), installed)) {
        result.error = QStringLiteral("%1 を %2 へ移動できません。").arg(downloaded, installed);
        if (hadProgram && !renameFile(backup, installed))
            result.error += QStringLiteral(" 元のプログラムは %1 にあります。").arg(backup);
        return result;
    }
    copy.setAutoRemove(false);
    result.installed = true;
    return result;
}

} // namespace rivola
