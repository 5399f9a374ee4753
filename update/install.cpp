#include "update/install.h"

#include "util/fileversion.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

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
    const QString downloaded = plan.makerFolder + plan.programFile;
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

    // The new file gets the old one's permissions, so it can run like it.
    const bool hadProgram = QFileInfo::exists(installed);
    if (hadProgram)
        QFile::setPermissions(downloaded, QFile::permissions(installed));
    else
        QFile::setPermissions(
            downloaded, QFile::permissions(downloaded) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);

    if (hadProgram && !renameFile(installed, backup)) {
        result.error = QStringLiteral("%1 の名前を変更できません。").arg(installed);
        return result;
    }
    if (!renameFile(downloaded, installed)) {
        result.error = QStringLiteral("%1 を %2 へ移動できません。").arg(downloaded, installed);
        if (hadProgram && !renameFile(backup, installed))
            result.error += QStringLiteral(" 元のプログラムは %1 にあります。").arg(backup);
        return result;
    }
    result.installed = true;
    return result;
}

} // namespace rivola
