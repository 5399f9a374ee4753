#pragma once

#include "update/httpfetch.h"
#include "update/manifest.h"
#include "update/stagingfolder.h"
#include "update/updateconfig.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

namespace rivola {

// The longest the configuration fetch, or all downloads of one press of the button, may take.
inline constexpr int kUpdateDeadlineMs = 20 * 60 * 1000;

// What the updater window needs from around it; the program's own uses its file, the settings,
// the product's download site and the main program's local socket, tests their own values.
struct UpdaterEnvironment {
    QString programFolder; // with a trailing separator; also the main program's folder
    QString ownVersion; // the updater's own FileVersion
    std::function<int()> today;
    QString downloadBase;
    QString publicKey; // Base64 Ed25519 key every download must be signed with
    std::function<QString(const QString& programFile)> closeMainProgram; // "closed", "refused" or ""
    std::function<void(const QString& programFile)> waitForMainProgramEnd;
    std::function<void(const QString& path)> startProgram;
    int transferTimeoutMs = 30000;
    int updateDeadlineMs = kUpdateDeadlineMs;
    // Where the private download folder is made; empty: the user's runtime (else cache) folder.
    QString stagingBase;
};

UpdaterEnvironment ProgramUpdaterEnvironment();

// The maker folder: programFolder cut after the separator that follows the first "/Kestrum"
// (letter case ignored); empty when the program folder lies in no such folder.
QString MakerFolderOf(const QString& programFolder);

// The updater's one window: shows the versions, fetches the configuration file, downloads the
// new main program and the listed files on command, and installs when it closes.
class UpdaterWindow : public QWidget {
    Q_OBJECT

public:
    enum UpdateKind { ProgramKind = 1, ListKind = 4 };
    enum DownloadState { NothingDownloaded = 0, AllDownloaded = 1, DownloadFailed = 2 };

    explicit UpdaterWindow(UpdaterEnvironment environment, QWidget* parent = nullptr);

    void SpeedButton1Click();
    void CancelBtnClick();

    int updateKinds() const { return m_updateKinds; }
    int downloadState() const { return m_downloadState; }
    const std::vector<DownloadRecord>& downloadList() const { return m_downloadList; }
    QString makerFolder() const { return m_makerFolder; }
    QString programFile() const { return m_programFile; }
    QString currentVersion() const { return m_currentVersion; }
    QString latestVersion() const { return m_latestVersion; }
    QString logText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormCloseQuery();
    void install();
    void log(const QString& line);
    QUrl addressOf(const QString& fileName) const;
    QString localFileOf(const DownloadRecord& record) const;
    // Fetches the listed file into staged and checks it against its entry in the list of
    // published files; the entry. Raises FetchError.
    ManifestEntry fetchChecked(const QString& fileName, const QString& staged);
    QString appKey() const;

    UpdaterEnvironment m_env;
    HttpFetch m_http;
    QPlainTextEdit* m_memo = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_panel = nullptr;
    QToolButton* m_runButton = nullptr;
    QToolButton* m_closeButton = nullptr;

    QString m_programFolder;
    QString m_makerFolder;
    QString m_currentVersion;
    QString m_latestVersion;
    int m_csKind = 0;
    QString m_major;
    QString m_programFile;
    QString m_configFile;
    std::vector<DownloadRecord> m_downloadList;
    Manifest m_manifest;
    // The checked downloads wait here until they are put in place; the program until the install.
    std::unique_ptr<StagingFolder> m_staging;
    QString m_stagedProgram;
    ManifestEntry m_programEntry;
    int m_updateKinds = 0;
    int m_downloadState = NothingDownloaded;
    bool m_closed = false;
};

} // namespace rivola
