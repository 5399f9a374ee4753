#include "update/updaterwindow.h"

#include "platform/os/ask.h"
#include "platform/os/instancechannel.h"
#include "platform/os/productinfo.h"
#include "platform/os/settings.h"
#include "update/install.h"
#include "update/versiontext.h"
#include "util/fileversion.h"
#include "util/helppage.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSaveFile>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace rivola {

namespace {

const QString kConst = QStringLiteral("CONST");
const QString kSetting = QStringLiteral("SETTING");
const QString kMakerFolderName = QStringLiteral("/KESTRUM");
const QString kNoConnection = QStringLiteral("指定したURLに接続できませんでした。");
const QString kRefused
    = QStringLiteral("ダウンロードしたファイルが公開されたファイルの一覧と一致しないため、インストールしませ"
                     "んでした。元のプログラムをそのまま使えます。");
const QString kNotNewer
    = QStringLiteral("ダウンロードしたファイルのバージョンが使用中のバージョンより新しくないため、インストー"
                     "ルしませんでした。元のプログラムをそのまま使えます。");

QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// True while the main program still answers on its local socket or keeps its instance marker.
bool mainProgramRuns(const QString& programFile)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName(programFile));
    const bool answers = socket.waitForConnected(200);
    socket.abort();
    return answers || QFileInfo::exists(InstanceMarkerPath(programFile));
}

} // namespace

QString MakerFolderOf(const QString& programFolder)
{
    const qsizetype at = programFolder.indexOf(kMakerFolderName, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // Cut after the character that follows the maker's folder name: its trailing separator.
    return programFolder.left(at + kMakerFolderName.size() + 1);
}

UpdaterEnvironment ProgramUpdaterEnvironment()
{
    UpdaterEnvironment env;
    env.programFolder = withSeparator(QApplication::applicationDirPath());
    env.ownVersion = FileVersionText(QApplication::applicationFilePath());
    env.today = [] { return DayNumberToday(); };
    env.downloadBase = Product().downloadBase;
    env.publicKey = Product().updatePublicKey;
    // The main program may ask its user about unsaved work before it answers.
    env.closeMainProgram
        = [](const QString& programFile) { return InstanceRequest(programFile, QStringLiteral("close"), 600000); };
    env.waitForMainProgramEnd = [](const QString& programFile) {
        const QDeadlineTimer deadline(15000);
        while (mainProgramRuns(programFile) && !deadline.hasExpired())
            QThread::msleep(100);
    };
    env.startProgram = [](const QString& path) { QProcess::startDetached(path, {}, QFileInfo(path).absolutePath()); };
    return env;
}

UpdaterWindow::UpdaterWindow(UpdaterEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("TRivolaUpDateF"));
    SetHelpPage(this, QStringLiteral("update.html"));

    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setAutoFillBackground(true);
    QPalette grey = toolBar->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    toolBar->setPalette(grey);
    auto* tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(4, 4, 4, 4);
    m_runButton = new QToolButton(toolBar);
    m_runButton->setObjectName(QStringLiteral("SpeedButton1"));
    m_runButton->setText(QStringLiteral("アップデート実行(&R)"));
    m_runButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_closeButton = new QToolButton(toolBar);
    m_closeButton->setObjectName(QStringLiteral("CancelBtn"));
    m_closeButton->setText(QStringLiteral("閉じる(&C)"));
    m_closeButton->setToolTip(QStringLiteral("画面を閉じる"));
    tools->addWidget(m_runButton);
    tools->addWidget(m_closeButton);
    tools->addStretch(1);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_panel = new QLabel(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel->setMinimumHeight(22);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(toolBar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 8);
    body->addWidget(m_memo, 1);
    body->addWidget(m_progress);
    body->addWidget(m_panel);
    layout->addLayout(body, 1);
    resize(480, 320);

    connect(m_runButton, &QToolButton::clicked, this, &UpdaterWindow::SpeedButton1Click);
    connect(m_closeButton, &QToolButton::clicked, this, &UpdaterWindow::CancelBtnClick);

    // The question FormCreate may ask comes before the window is shown, so it has no owner to
    // take the page from.
    const HelpPageScope help(HelpPageOf(this));
    FormCreate();
}

QString UpdaterWindow::logText() const
{
    return m_memo->toPlainText();
}

void UpdaterWindow::log(const QString& line)
{
    m_memo->appendPlainText(line);
}

QString UpdaterWindow::appKey() const
{
    return QStringLiteral("Software\\Kestrum\\Rivola_") + m_major;
}

QUrl UpdaterWindow::addressOf(const QString& fileName) const
{
    QString base = m_env.downloadBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/ftp/") + fileName);
}

QString UpdaterWindow::localFileOf(const DownloadRecord& record) const
{
    if (record.targetKind == QStringLiteral("EXEDir"))
        return m_programFolder + record.fileName;
    if (record.targetKind == QStringLiteral("DownDir"))
        return m_makerFolder + record.fileName;
    // The archive entries belong with the program, not in whatever folder the updater was
    // started from.
    if (record.targetKind == QStringLiteral("ZIPDir"))
        return m_programFolder + record.fileName;
    return {};
}

void UpdaterWindow::FormCreate()
{
    m_programFolder = withSeparator(m_env.programFolder);
    setWindowTitle(QStringLiteral("プログラムのアップデート(") + m_env.ownVersion + QStringLiteral(")"));
    m_downloadState = NothingDownloaded;
    m_downloadList.clear();

    const Settings versions(VersionKey());
    m_currentVersion = versions.readText(kConst, QStringLiteral("NowVersion"));
    m_latestVersion = versions.readText(kConst, QStringLiteral("Version"));
    m_csKind = versions.readInteger(kConst, QStringLiteral("CSKubun"), 0);
    if (m_latestVersion.isEmpty()
        && Ask(AskKind::Information,
               QStringLiteral("プログラムのアップデートチェックが実行されていないため、サーバーの最新バージョンを確認"
                              "できません。\r\nアップデートの強制実行を可能にしますか？"),
               AskButtons::YesNo)
            == AskAnswer::Yes)
        m_latestVersion = QStringLiteral("最新バージョン不明");
    log(QStringLiteral("保有Version: ") + m_currentVersion);
    log(QStringLiteral("最新Version: ") + m_latestVersion);

    m_makerFolder = MakerFolderOf(m_programFolder);
    // Without a recorded version the major number is the updater's own: both are installed together.
    m_major = MajorVersionOf(m_currentVersion.contains(QLatin1Char('.')) ? m_currentVersion : m_env.ownVersion);
    m_programFile = QStringLiteral("Rivola") + m_major;
    m_configFile = QStringLiteral("Rivola") + m_major + QStringLiteral("cfg.ini");

    const Settings app(appKey());
    if (app.readText(kSetting, QStringLiteral("PROXY"), QStringLiteral("NO")) != QStringLiteral("NO"))
        m_http.setProxy(app.readText(kSetting, QStringLiteral("PROXY_ADDRESS")),
            app.readInteger(kSetting, QStringLiteral("PROXY_PORT"), 80));
    m_http.setTransferTimeout(m_env.transferTimeoutMs);

    // Outside a maker folder the configuration is kept beside the program.
    const QString configPath = (m_makerFolder.isEmpty() ? m_programFolder : m_makerFolder) + m_configFile;
    m_http.setFollowRedirects(false);
    m_http.setDeadline(QDeadlineTimer(m_env.updateDeadlineMs));
    // Only the configuration verified in this run is read, from the bytes that were checked: a copy
    // an earlier run left on disk could have been changed since by anyone who can write there.
    std::optional<QByteArray> verifiedConfig;
    try {
        const QByteArray bytes = m_http.fetchSignedBytes(addressOf(m_configFile), m_env.publicKey, kMaxConfigBytes);
        QSaveFile copy(configPath);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
            throw FetchError(QStringLiteral("%1: ファイルを置けませんでした。").arg(m_configFile));
        verifiedConfig = bytes;
    } catch (const SignatureError& error) {
        log(error.text());
    } catch (const RefusedFileError& error) {
        log(error.text());
    } catch (const FetchError&) {
        // No configuration this run: nothing beyond the main program is offered.
    }
    m_http.disconnect();

    m_progress->setValue(0);
    m_panel->clear();
    m_panel->repaint();

    if (verifiedConfig) {
        const DownloadList list = ReadDownloadList(*verifiedConfig, m_currentVersion, m_csKind);
        m_downloadList = list.records;
        m_manifest = ReadManifest(*verifiedConfig);
        for (const QString& line : list.log + m_manifest.log)
            log(line);
    }

    m_updateKinds = 0;
    if (!m_downloadList.empty())
        m_updateKinds |= ListKind;
    if (!m_latestVersion.isEmpty() && VersionGreater(m_latestVersion, m_currentVersion) && !m_makerFolder.isEmpty())
        m_updateKinds |= ProgramKind;
    m_runButton->setEnabled(m_updateKinds != 0);
}

ManifestEntry UpdaterWindow::fetchChecked(const QString& fileName, const QString& staged)
{
    const ManifestEntry* entry = m_manifest.find(fileName);
    if (!entry)
        throw RefusedFileError(QStringLiteral("%1: 公開されたファイルの一覧にないファイルです。").arg(fileName));
    // An older signed build is refused before it is fetched.
    if (!VersionGreater(entry->version, m_currentVersion))
        throw RefusedFileError(QStringLiteral("%1: バージョン %2 は使用中のバージョン %3 より新しくありません。")
                                   .arg(fileName, entry->version, m_currentVersion),
            true);
    m_http.fetchSignedFile(addressOf(fileName), staged, m_env.publicKey, *entry);
    return *entry;
}

void UpdaterWindow::SpeedButton1Click()
{
    m_downloadState = DownloadFailed;
    m_progress->setValue(0);
    WaitCursor wait;
    m_http.setFollowRedirects(true);
    m_http.setDeadline(QDeadlineTimer(m_env.updateDeadlineMs));
    struct Fetched {
        QString staged;
        QString target;
        ManifestEntry entry;
    };
    std::vector<Fetched> fetched;
    bool done = false;
    QString refusal;
    try {
        // Everything is fetched into a folder only this user can write and checked there; only
        // then is anything put in place, from the checked copies.
        QString error;
        m_staging = StagingFolder::Create(m_env.stagingBase, &error);
        if (!m_staging)
            throw FetchError(error);
        if (m_updateKinds & ProgramKind) {
            log(QStringLiteral("プログラムをダウンロードしています。"));
            m_stagedProgram = m_staging->filePath(QStringLiteral("program"));
            m_programEntry = fetchChecked(m_programFile, m_stagedProgram);
            const QString fileVersion = FileVersionText(m_stagedProgram);
            if (fileVersion != m_programEntry.version)
                throw RefusedFileError(
                    QStringLiteral("%1: バージョン %2 が公開されたファイルの一覧のバージョン %3 と異なります。")
                        .arg(m_programFile, fileVersion, m_programEntry.version));
            const QString installed = FileVersionText(m_programFolder + m_programFile);
            if (!installed.isEmpty() && !VersionGreater(fileVersion, installed))
                throw RefusedFileError(
                    QStringLiteral("%1: バージョン %2 は使用中のバージョン %3 より新しくありません。")
                        .arg(m_programFile, fileVersion, installed),
                    true);
        }
        if (m_updateKinds & ListKind) {
            for (const DownloadRecord& record : m_downloadList) {
                const QString target = localFileOf(record);
                if (target.isEmpty())
                    continue;
                const QString staged = m_staging->filePath(QString::number(fetched.size()));
                fetched.push_back(Fetched {staged, target, fetchChecked(record.fileName, staged)});
            }
        }
        if (m_updateKinds & ProgramKind)
            log(QStringLiteral("プログラムのダウンロードを完了しました。"));
        for (const Fetched& file : fetched) {
            HttpFetch::PutCopyInPlace(file.staged, file.target, file.entry);
            log(QFileInfo(file.target).fileName() + QStringLiteral("ファイルをダウンロードしました。"));
        }
        m_panel->setText(QStringLiteral("ダウンロード終了"));
        m_downloadState = AllDownloaded;
        done = true;
    } catch (const RefusedFileError& error) {
        log(error.text());
        refusal = error.notNewer ? kNotNewer : kRefused;
    } catch (const FetchError& error) {
        log(error.text());
    }
    if (!done)
        m_staging.reset();
    wait.release();
    m_http.disconnect();
    if (done)
        close();
    else
        Ask(AskKind::Information, refusal.isEmpty() ? kNoConnection : refusal, AskButtons::Ok);
}

void UpdaterWindow::CancelBtnClick()
{
    close();
}

void UpdaterWindow::closeEvent(QCloseEvent* event)
{
    // Closing is never refused; what it does runs once.
    if (!m_closed) {
        m_closed = true;
        FormCloseQuery();
    }
    event->accept();
}

void UpdaterWindow::FormCloseQuery()
{
    if (m_downloadState == NothingDownloaded) {
        Settings(appKey()).writeInteger(kConst, QStringLiteral("UP_KAKUNIN_DAY"), m_env.today());
    } else if (m_downloadState == AllDownloaded) {
        if (m_updateKinds & ProgramKind)
            install();
    } else {
        log(QStringLiteral("ダウンロードファイルを削除しています。"));
        if (m_updateKinds & ProgramKind)
            QFile::remove(m_makerFolder + m_programFile);
        m_staging.reset();
        log(QStringLiteral("ダウンロードファイルの削除を完了しました。"));
        Ask(AskKind::Information,
            QStringLiteral("アップデートに失敗しました。インターネットの接続を確認してください。"), AskButtons::Ok);
    }
}

void UpdaterWindow::install()
{
    log(QStringLiteral("プログラムをインストールしています。"));
    InstallPlan plan;
    plan.programFolder = m_programFolder;
    plan.downloadedFile = m_stagedProgram;
    plan.entry = m_programEntry;
    plan.programFile = m_programFile;
    plan.backupFile = QStringLiteral("Rivola") + m_major + QStringLiteral(".bak");
    plan.closeMainProgram
        = [this] { return m_env.closeMainProgram ? m_env.closeMainProgram(m_programFile) : QString(); };
    plan.waitForMainProgramEnd = [this] {
        if (m_env.waitForMainProgramEnd)
            m_env.waitForMainProgramEnd(m_programFile);
    };
    const InstallResult result = InstallProgram(plan);
    m_staging.reset();
    if (!result.installed) {
        // "Version" stays as it was, so the update is offered again.
        log(result.error);
        Ask(AskKind::Information,
            QStringLiteral("プログラムのインストールに失敗しました。元のプログラムをそのまま使えます。"),
            AskButtons::Ok);
        if (result.mainProgramClosed && m_env.startProgram)
            m_env.startProgram(m_programFolder + m_programFile);
        return;
    }
    Settings(VersionKey()).writeText(kConst, QStringLiteral("Version"), result.newVersion);
    log(QStringLiteral("プログラムのインストールを完了しました。"));
    Ask(AskKind::Information, QStringLiteral("完了しました。"), AskButtons::Ok);
    if (m_env.startProgram)
        m_env.startProgram(m_programFolder + m_programFile);
}

} // namespace rivola
