#include "backup/backupdialog.h"

#include "backup/backupjob.h"
#include "db/location.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/os/ask.h"
#include "platform/os/productinfo.h"
#include "platform/os/settings.h"
#include "util/browseforfolder.h"
#include "util/helppage.h"
#include "util/paths.h"
#include "util/screenprint.h"
#include "util/texttools.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrlQuery>

#include <optional>

namespace rivola {

namespace {

const QString kSection = QStringLiteral("BACKUP");
const QString kDatabaseTable = QStringLiteral("SinseiT13.dat");

// Marks a command as running: the dialog's own controls and keys do nothing meanwhile (the folder
// walks let pending events through).
class BusyScope {
public:
    BusyScope(bool& busy, QWidget* controls)
        : m_busy(busy)
        , m_controls(controls)
    {
        m_busy = true;
        m_controls->setEnabled(false);
    }
    ~BusyScope()
    {
        m_busy = false;
        m_controls->setEnabled(true);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
    QWidget* m_controls;
};

} // namespace

BackupDialog::BackupDialog(BackupContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
{
    m_ui.setupUi(this);
    // The help page follows the tab: backing up or restoring.
    const auto helpFollowsTab
        = [this](int tab) { SetHelpPage(this, HelpTopicPage(tab == 0 ? kBackupHelpTopic : kRestoreHelpTopic)); };
    helpFollowsTab(m_ui.pages->currentIndex());
    connect(m_ui.pages, &QTabWidget::currentChanged, this, helpFollowsTab);

    connect(m_ui.closeBtn, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            reject();
    });
    connect(m_ui.helpBtn, &QPushButton::clicked, this, &BackupDialog::SBHintClick);
    connect(m_ui.browse1Btn, &QPushButton::clicked, this, &BackupDialog::Browse1BtnClick);
    connect(m_ui.browse2Btn, &QPushButton::clicked, this, &BackupDialog::Browse2BtnClick);
    connect(m_ui.saveBtn, &QPushButton::clicked, this, &BackupDialog::SaveBtnClick);
    connect(m_ui.openBtn, &QPushButton::clicked, this, &BackupDialog::OpenBtnClick);
    connect(m_ui.checkBox1, &QCheckBox::toggled, this, &BackupDialog::CheckBox1Click);
    connect(m_ui.checkBox2, &QCheckBox::toggled, this, &BackupDialog::CheckBox2Click);
    connect(m_ui.lzhRadio, &QRadioButton::toggled, this, &BackupDialog::RadioGroup1Click);
    connect(m_ui.dirName2Edit, &QLineEdit::textChanged, this, &BackupDialog::DirName2EditChange);
    connect(m_ui.edit1, &QLabel::linkActivated, this, &BackupDialog::Edit1Click);

    // Installed before the dialog's own key filter, which runs first and holds every key while busy.
    new ScreenPrintKey(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    FormCreate();
}

BackupDialog::~BackupDialog()
{
    QDir::setCurrent(m_previousCurrentFolder);
}

QString BackupDialog::databaseFolder() const
{
    const QString database = m_context.databaseFolder.isEmpty() ? DatabaseFolder() : m_context.databaseFolder;
    // A server's address takes no separator: one at its end would become part of its last option.
    if (DatabaseLocation::isServerAddress(database))
        return DatabaseLocation::fromText(database).address();
    return FixSlashes(database, 1);
}

QString BackupDialog::nearbyFolder() const
{
    const QString database = databaseFolder();
    if (!DatabaseLocation::isServerAddress(database))
        return ParentFolder(database);
    // A server's database lies in no folder of this PC: the backups go beside the program, where
    // a stand-alone installation keeps its database folder.
    const QString program = m_context.programFolder.isEmpty() ? ProgramFolder() : m_context.programFolder;
    return FixSlashes(program.isEmpty() ? QDir::homePath() : program, 1);
}

QDate BackupDialog::today() const
{
    return m_context.today ? m_context.today() : QDate::currentDate();
}

void BackupDialog::FormCreate()
{
    m_previousCurrentFolder = QDir::currentPath();
    const Settings settings(AppKey());
    const QString date = settings.readText(kSection, QStringLiteral("DATE"));
    QDate last;
    if (date.isEmpty())
        m_ui.backDateLabel->setText(QStringLiteral("なし"));
    else if (ParseYmdDate(date, last) == 0)
        m_ui.backDateLabel->setText(last.toString(QStringLiteral("yyyy/MM/dd")));
    else
        m_ui.backDateLabel->clear();

    const QString backDir = settings.readText(kSection, QStringLiteral("BackDir"), nearbyFolder());
    const QString backFld = settings.readText(kSection, QStringLiteral("BackFld"));
    m_ui.dirName1Edit->setText(backDir);
    m_ui.dirName2Edit->setText(backFld.isEmpty() ? backDir : FixSlashes(backDir, 1) + backFld + PathSeparator());
    m_ui.folderNameEdit->setText(QStringLiteral("BAK_R") + today().toString(QStringLiteral("yyMMdd")));

    m_ui.lzhRadio->setChecked(true);
    m_ui.checkBox1->setChecked(false);
    m_ui.radioGroup1->setEnabled(false);
    m_ui.checkBox2->setChecked(false);
    m_ui.openBtn->setEnabled(true);
    m_ui.message1Label->hide();
    m_ui.message2Label->hide();
    m_ui.animate->hide();
    m_ui.pages->setCurrentIndex(0);
}

void BackupDialog::startAnimation()
{
    m_ui.animate->setRange(0, 0);
    m_ui.animate->show();
}

void BackupDialog::stopAnimation()
{
    m_ui.animate->setRange(0, 1);
    m_ui.animate->hide();
}

void BackupDialog::report(const std::exception& error)
{
    if (m_context.reportError)
        m_context.reportError(error);
    else
        Ask(AskKind::Error, QString::fromUtf8(error.what()), AskButtons::Ok);
}

void BackupDialog::SBHintClick()
{
    if (m_busy)
        return;
    const QString folder
        = m_context.programFolder.isEmpty() ? QApplication::applicationDirPath() : m_context.programFolder;
    const QUrl page = HelpPageUrl(folder, HelpPageOf(this));
    if (m_context.openUrl)
        m_context.openUrl(page);
    else
        QDesktopServices::openUrl(page);
}

void BackupDialog::Edit1Click()
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("【重要】データ修復依頼"));
    QUrl mail(QStringLiteral("mailto:") + Product().supportMail);
    mail.setQuery(query);
    if (m_context.openUrl)
        m_context.openUrl(mail);
    else
        QDesktopServices::openUrl(mail);
}

void BackupDialog::CheckBox1Click()
{
    m_ui.radioGroup1->setEnabled(m_ui.checkBox1->isChecked());
}

void BackupDialog::RadioGroup1Click()
{
    const bool cab = m_ui.cabRadio->isChecked();
    m_ui.label2->setText(ArchiverNeededNote(cab));
    m_ui.label4->setText(MailNote(cab));
}

void BackupDialog::DirName2EditChange()
{
    m_ui.dirName2Edit->setToolTip(m_ui.dirName2Edit->text());
}

void BackupDialog::CheckBox2Click()
{
    const QString text = m_ui.dirName2Edit->text();
    if (!m_ui.checkBox2->isChecked()) {
        m_ui.openBtn->setEnabled(QFileInfo(text + kDatabaseTable).isFile());
        return;
    }
    // A CAB backup made by this dialog is accepted as well as an LZH one.
    if (text.contains(QStringLiteral(".LZH")) || text.contains(QStringLiteral(".CAB"))) {
        m_ui.openBtn->setEnabled(true);
        return;
    }
    QString stripped = text;
    stripped.remove(PathSeparator());
    const qsizetype bak = stripped.indexOf(QStringLiteral("BAK"));
    const QString base = stripped.mid(bak < 0 ? 0 : bak, 100);
    for (const QString& extension : {QStringLiteral(".LZH"), QStringLiteral(".CAB")}) {
        if (QFileInfo(text + base + extension).isFile()) {
            m_ui.dirName2Edit->setText(text + base + extension);
            m_ui.openBtn->setEnabled(true);
            return;
        }
    }
    m_ui.openBtn->setEnabled(false);
}

void BackupDialog::Browse1BtnClick()
{
    if (m_busy)
        return;
    QString folder;
    const bool chosen = m_context.browseFolder ? m_context.browseFolder(folder)
                                               : BrowseForFolder(QStringLiteral("フォルダの指定"), QString(), folder);
    if (chosen && !folder.isEmpty())
        m_ui.dirName1Edit->setText(FixSlashes(folder, 1));
}

void BackupDialog::Browse2BtnClick()
{
    if (m_busy)
        return;
    m_ui.openBtn->setEnabled(false);
    const QString text = m_ui.dirName2Edit->text();
    const QString initial = text.isEmpty() ? nearbyFolder() : text;
    if (m_ui.checkBox2->isChecked()) {
        const QString chosen = m_context.openArchiveFile ? m_context.openArchiveFile(initial)
                                                         : QFileDialog::getOpenFileName(this, QString(), initial,
                                                             QStringLiteral("圧縮ファイル (*.LZH *.lzh *.CAB *.cab)"));
        if (chosen.isEmpty())
            return;
        m_ui.dirName2Edit->setText(chosen);
        const qsizetype dot = chosen.indexOf(QLatin1Char('.'));
        const QString sibling = (dot < 0 ? chosen : chosen.left(dot)) + QStringLiteral("888.LZH");
        m_ui.openBtn->setEnabled(!chosen.contains(QStringLiteral("888")) || !chosen.contains(QStringLiteral("999"))
            || QFileInfo(sibling).isFile());
        return;
    }
    QString folder = initial;
    const bool chosen = m_context.browseFolder ? m_context.browseFolder(folder)
                                               : BrowseForFolder(QStringLiteral("フォルダの指定"), QString(), folder);
    if (chosen && !folder.isEmpty())
        m_ui.dirName2Edit->setText(FixSlashes(folder, 1));
    m_ui.openBtn->setEnabled(QFileInfo(FixSlashes(m_ui.dirName2Edit->text(), 1) + kDatabaseTable).isFile());
}

void BackupDialog::SaveBtnClick()
{
    if (m_busy)
        return;
    m_ui.message1Label->hide();
    BackupRequest request;
    request.directory = m_ui.dirName1Edit->text();
    request.folderName = m_ui.folderNameEdit->text();
    request.kind = !m_ui.checkBox1->isChecked() ? BackupKind::Folder
        : m_ui.cabRadio->isChecked()            ? BackupKind::Cab
                                                : BackupKind::Lzh;
    request.databaseFolder = databaseFolder();
    request.today = today();
    request.diskFreeBytes = m_context.diskFreeBytes;
    if (request.kind != BackupKind::Folder)
        request.ownerWindow = reinterpret_cast<void*>(winId());
    BackupJob job(request);

    std::optional<BusyScope> busy;
    std::optional<WaitCursor> hourglass;
    JobPrompts prompts;
    prompts.confirm = [](const QString& question) {
        return Ask(AskKind::Confirmation, question, AskButtons::OkCancel) == AskAnswer::Ok;
    };
    prompts.started = [&] {
        busy.emplace(m_busy, m_ui.pages);
        m_ui.saveBtn->setEnabled(false);
        hourglass.emplace();
        startAnimation();
    };
    const BackupResult result = job.run(prompts);
    switch (result.outcome) {
    case BackupOutcome::Ready:
    case BackupOutcome::Declined:
        return;
    case BackupOutcome::Refused: {
        Ask(result.message.kind, result.message.text, result.message.buttons);
        QWidget* focus = result.focus == BackupField::Directory ? m_ui.dirName1Edit
            : result.focus == BackupField::FolderName           ? m_ui.folderNameEdit
                                                                : nullptr;
        if (focus)
            focus->setFocus();
        return;
    }
    case BackupOutcome::Failed:
    case BackupOutcome::SettingsFailed:
    case BackupOutcome::Done:
        break;
    }
    if (result.dateRecorded)
        m_ui.backDateLabel->setText(request.today.toString(QStringLiteral("yyyy/MM/dd")));
    stopAnimation();
    hourglass->release();
    if (result.outcome == BackupOutcome::SettingsFailed) {
        try {
            std::rethrow_exception(result.error);
        } catch (const std::exception& error) {
            report(error);
        }
        return;
    }
    Ask(result.message.kind, result.message.text, result.message.buttons);
    if (result.outcome == BackupOutcome::Done)
        m_ui.message1Label->show();
}

void BackupDialog::OpenBtnClick()
{
    if (m_busy)
        return;
    if (m_ui.checkBox2->isChecked())
        restoreFromArchive();
    else
        restoreFromFolder();
}

namespace {

JobPrompts RestorePrompts(const std::function<void()>& started)
{
    JobPrompts prompts;
    prompts.confirm = [](const QString& question) {
        return Ask(AskKind::Confirmation, question, AskButtons::OkCancel) == AskAnswer::Ok;
    };
    prompts.started = started;
    return prompts;
}

void Show(const std::vector<JobMessage>& messages)
{
    for (const JobMessage& message : messages)
        Ask(message.kind, message.text, message.buttons);
}

} // namespace

void BackupDialog::restoreFromFolder()
{
    m_ui.message2Label->hide();
    RestoreJob job({m_ui.dirName2Edit->text(), databaseFolder()});
    std::optional<BusyScope> busy;
    std::optional<WaitCursor> hourglass;
    const RestoreResult result = job.fromFolder(RestorePrompts([&] {
        busy.emplace(m_busy, m_ui.pages);
        hourglass.emplace();
        startAnimation();
    }));
    switch (result.outcome) {
    case RestoreOutcome::Ready:
    case RestoreOutcome::Declined:
        return;
    case RestoreOutcome::Refused:
        Show(result.messages);
        if (result.focusSource)
            m_ui.dirName2Edit->setFocus();
        return;
    case RestoreOutcome::InUse:
    case RestoreOutcome::NoSpareFolder:
    case RestoreOutcome::NoSafetyCopy:
    case RestoreOutcome::RestoreFailed:
        Show(result.messages);
        break;
    case RestoreOutcome::Unusable:
        hourglass->release();
        Show(result.messages);
        break;
    case RestoreOutcome::Done:
        hourglass->release();
        if (m_context.fillCaseList)
            m_context.fillCaseList();
        Show(result.messages);
        stopAnimation();
        job.finish(result);
        m_ui.message2Label->show();
        accept();
        return;
    }
    stopAnimation();
    hourglass->release();
    job.finish(result);
}

void BackupDialog::restoreFromArchive()
{
    RestoreRequest request {m_ui.dirName2Edit->text(), databaseFolder()};
    request.ownerWindow = reinterpret_cast<void*>(winId());
    RestoreJob job(request);
    std::optional<BusyScope> busy;
    std::optional<WaitCursor> hourglass;
    const RestoreResult result = job.fromArchive(RestorePrompts([&] {
        busy.emplace(m_busy, m_ui.pages);
        hourglass.emplace();
    }));
    if (result.outcome == RestoreOutcome::Done) {
        if (m_context.fillCaseList)
            m_context.fillCaseList();
        Show(result.messages);
        job.finish(result);
        hourglass->release();
        accept();
        return;
    }
    if (hourglass)
        hourglass->release();
    Show(result.messages);
}

bool BackupDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_busy)
            return true;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            focusNextChild();
            return true;
        case Qt::Key_Up:
            focusPreviousChild();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BackupDialog::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void BackupDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void OpenBackupDialog(QWidget* parent, BackupContext context)
{
    BackupDialog dialog(std::move(context), parent);
    dialog.exec();
}

void OpenBackupDialog(
    QWidget* parent, std::function<void()> fillCaseList, std::function<void(const std::exception&)> reportError)
{
    BackupContext context;
    context.fillCaseList = std::move(fillCaseList);
    context.reportError = std::move(reportError);
    OpenBackupDialog(parent, std::move(context));
}

} // namespace rivola
