#pragma once

#include "backup/backupdialogui.h"
#include "backup/restorejob.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>

namespace rivola {

// What the backup dialog needs of the program. Every empty function has a working default.
struct BackupContext {
    // The database folder, with a trailing separator, or a server's address; empty means
    // DatabaseFolder().
    QString databaseFolder;
    // The folder that holds the help pages ("help/topicNN.html"); empty means the program's folder.
    QString programFolder;
    // Refills the case list after a restore.
    std::function<void()> fillCaseList;
    // Receives an engine or settings error of the steps after a restore or of storing the backup
    // settings; by default it is shown as an error message.
    std::function<void(const std::exception&)> reportError;
    // Opens a help page or the mail link.
    std::function<void(const QUrl&)> openUrl;
    // Free bytes of the volume of a folder (DiskFreeBytes).
    std::function<qint64(const QString& folder)> diskFreeBytes;
    // Today.
    std::function<QDate()> today;
    // The folder picker: folder is pre-selected (empty: none); true with the choice on OK.
    std::function<bool(QString& folder)> browseFolder;
    // The archive picker: returns the chosen file, or empty when cancelled.
    std::function<QString(const QString& initialFolder)> openArchiveFile;
};

// The dialog that backs the database folder up into a backup folder (as copies or one LZH or
// CAB archive) and restores a backup into the database folder. The work is done by BackupJob and
// RestoreJob; the dialog asks their questions, shows their messages and moves the focus. No table
// may be open while it runs.
class BackupDialog : public QDialog {
    Q_OBJECT

public:
    explicit BackupDialog(BackupContext context, QWidget* parent = nullptr);
    ~BackupDialog() override;

    void Browse1BtnClick();
    void Browse2BtnClick();
    void SaveBtnClick();
    void OpenBtnClick();
    void SBHintClick();
    void Edit1Click();

    // Help topics of the two pages.
    static constexpr int kBackupHelpTopic = 70;
    static constexpr int kRestoreHelpTopic = 98;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FormCreate();
    void CheckBox1Click();
    void CheckBox2Click();
    void RadioGroup1Click();
    void DirName2EditChange();
    void restoreFromFolder();
    void restoreFromArchive();
    void startAnimation();
    void stopAnimation();
    void report(const std::exception& error);
    QString databaseFolder() const;
    // The folder the backup directory and the restore's browsing start from: the database
    // folder's parent.
    QString nearbyFolder() const;
    QDate today() const;

    BackupContext m_context;
    BackupDialogUi m_ui;
    QString m_previousCurrentFolder;
    bool m_busy = false;
};

// Runs the dialog modally; the caller has closed every table.
void OpenBackupDialog(QWidget* parent, BackupContext context);
// The same for the case list: it is refilled after a restore and reports the errors.
void OpenBackupDialog(
    QWidget* parent, std::function<void()> fillCaseList, std::function<void(const std::exception&)> reportError);

} // namespace rivola
