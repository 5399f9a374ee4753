#include "backup/backupdialog.h"

#include "backup/archiveerrors.h"
#include "backup/archives.h"
#include "backup/diskfree.h"
#include "db/ensuretables.h"
#include "db/location.h"
#include "platform/dbengine/database.h"
#include "platform/os/ask.h"
#include "platform/os/fonts.h"
#include "platform/os/productinfo.h"
#include "platform/os/settings.h"
#include "platform/os/sjis.h"
#include "util/browseforfolder.h"
#include "util/folderwalk.h"
#include "util/helppage.h"
#include "util/paths.h"
#include "util/screenprint.h"
#include "util/texttools.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace rivola {

namespace {

const QString kSection = QStringLiteral("BACKUP");
const QString kDatabaseTable = QStringLiteral("SinseiT13.dat");
const QString kSpareName = QStringLiteral("TES_TEMP");

const QString kLzhNeeded = QStringLiteral("※圧縮ファイルを作るには【UNLHA32.DLL】が必要です");
const QString kCabNeeded = QStringLiteral("※圧縮ファイルを作るには【CAB32.DLL】が必要です");
QString MailNote(const QString& kind)
{
    return QStringLiteral("※エラー解析及びデータ修復をKestrumに依頼する場合には、上記のﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ内の「BAK****.")
        + kind + QStringLiteral("」ファイルのみをメールに添付して下さい。");
}

const QString kCreateFolderFailedNetwork
    = QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。\r\nバックアップ先がネットワーク上のパソコンの場合\r\n【アクセス"
                     "権】を適正にして下さい。");
const QString kCreateFolderFailed = QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。");
const QString kSpareCopyFailed = QStringLiteral("ﾃﾝﾎﾟﾗﾘｰﾌｧｲﾙの作成に失敗しました。");
const QString kRestoreQuestion
    = QStringLiteral("復元することにより、現在のﾃﾞｰﾀﾍﾞｰｽの内容が\r\n書き換えられます。よろしいですか？");

bool SamePath(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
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

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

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

QString RestoreFailedArchiveMessage()
{
    return QStringLiteral(
        "ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。\r\n復元には[UNLHA32.DLL]が必要です。\r\n[UNLHA32.DLL]"
        "を使用して、かつエラーが出る場合は、\r\n"
        "データベースファイルが破損している可能性があります。\r\nKestrumの引直計算サポートに修復を依頼して下さい。");
}

BackupDialog::BackupDialog(BackupContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("RivBUF"));
    setWindowTitle(QStringLiteral("ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟと復元"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);

    // Grey tool bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setAutoFillBackground(true);
    QPalette grey = bar->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    bar->setPalette(grey);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    m_closeBtn = MakeButton(QStringLiteral("CloseBtn"), QStringLiteral("閉じる(&C)"), bar);
    m_closeBtn->setToolTip(QStringLiteral("画面を閉じる"));
    m_helpBtn = MakeButton(QStringLiteral("SBHint"), QStringLiteral("ヘルプ"), bar);
    barLayout->addWidget(m_closeBtn);
    barLayout->addWidget(m_helpBtn);
    barLayout->addStretch();
    layout->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(MakeLabel(QStringLiteral("Label1"), QStringLiteral("前回のﾊﾞｯｸｱｯﾌﾟ日付"), this));
    m_backDateLabel = MakeLabel(QStringLiteral("BackDateLabel"), QString(), this);
    m_backDateLabel->setMinimumWidth(90);
    dateRow->addWidget(m_backDateLabel);
    dateRow->addStretch();
    m_animate = new QProgressBar(this);
    m_animate->setObjectName(QStringLiteral("Animate1"));
    m_animate->setTextVisible(false);
    m_animate->setFixedSize(160, 14);
    dateRow->addWidget(m_animate);
    body->addLayout(dateRow);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    body->addWidget(m_pages, 1);
    layout->addLayout(body, 1);

    // Backup page.
    auto* backupPage = new QWidget;
    backupPage->setObjectName(QStringLiteral("BackUpTab"));
    auto* backup = new QGridLayout(backupPage);
    auto* dirLabel = MakeLabel(QStringLiteral("DirName1Label"), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘ(&D)"), backupPage);
    m_dirName1Edit = new QLineEdit(backupPage);
    m_dirName1Edit->setObjectName(QStringLiteral("DirName1Edit"));
    dirLabel->setBuddy(m_dirName1Edit);
    m_browse1Btn = MakeButton(QStringLiteral("Browse1Btn"), QStringLiteral("参照(&B)..."), backupPage);
    auto* folderLabel = MakeLabel(QStringLiteral("FolderNameLabel"), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ名(&F)"), backupPage);
    m_folderNameEdit = new QLineEdit(backupPage);
    m_folderNameEdit->setObjectName(QStringLiteral("FolderNameEdit"));
    folderLabel->setBuddy(m_folderNameEdit);
    m_saveBtn = MakeButton(QStringLiteral("SaveBtn"), QStringLiteral("保存(&S)"), backupPage);
    m_message1Label
        = MakeLabel(QStringLiteral("Message1Label"), QStringLiteral("バックアップは完了しました。"), backupPage);
    m_message1Label->setStyleSheet(QStringLiteral("color: #0000c0;"));
    m_checkBox1 = new QCheckBox(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ内に圧縮ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙを作る"), backupPage);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_checkBox1->setToolTip(QStringLiteral("すべてのデータベースを保存した圧縮ﾌｧｲﾙを作ります"));
    m_radioGroup1 = new QGroupBox(QStringLiteral("圧縮種別"), backupPage);
    m_radioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* radios = new QHBoxLayout(m_radioGroup1);
    m_lzhRadio = new QRadioButton(QStringLiteral("LZH圧縮"), m_radioGroup1);
    m_lzhRadio->setObjectName(QStringLiteral("LzhRadio"));
    m_cabRadio = new QRadioButton(QStringLiteral("CAB圧縮"), m_radioGroup1);
    m_cabRadio->setObjectName(QStringLiteral("CabRadio"));
    radios->addWidget(m_lzhRadio);
    radios->addWidget(m_cabRadio);
    radios->addStretch();
    m_label2 = MakeLabel(QStringLiteral("Label2"), kLzhNeeded, backupPage);
    m_label4 = MakeLabel(QStringLiteral("Label4"), MailNote(QStringLiteral("LZH")), backupPage);
    m_label4->setWordWrap(true);
    m_label4->setStyleSheet(QStringLiteral("color: #c00000;"));
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(MakeLabel(QStringLiteral("Label5"), QStringLiteral("サポートアドレス："), backupPage));
    m_edit1 = MakeLabel(QStringLiteral("Edit1"), QString(), backupPage);
    const QString address = Product().supportMail;
    m_edit1->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address.toHtmlEscaped()));
    m_edit1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_edit1->setCursor(Qt::PointingHandCursor);
    mailRow->addWidget(m_edit1);
    mailRow->addStretch();

    backup->addWidget(dirLabel, 0, 0, 1, 3);
    backup->addWidget(m_dirName1Edit, 1, 0, 1, 2);
    backup->addWidget(m_browse1Btn, 1, 2);
    backup->addWidget(folderLabel, 2, 0, 1, 3);
    backup->addWidget(m_folderNameEdit, 3, 0);
    backup->addWidget(m_saveBtn, 3, 2);
    backup->addWidget(m_message1Label, 4, 0, 1, 3);
    backup->addWidget(m_checkBox1, 5, 0, 1, 3);
    backup->addWidget(m_radioGroup1, 6, 0, 1, 3);
    backup->addWidget(m_label2, 7, 0, 1, 3);
    backup->addWidget(m_label4, 8, 0, 1, 3);
    backup->addLayout(mailRow, 9, 0, 1, 3);
    backup->setColumnStretch(0, 1);
    backup->setRowStretch(10, 1);
    m_pages->addTab(backupPage, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ"));

    // Restore page.
    auto* restorePage = new QWidget;
    restorePage->setObjectName(QStringLiteral("OpenTab"));
    auto* restore = new QGridLayout(restorePage);
    m_checkBox2 = new QCheckBox(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ内の圧縮ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙを解凍する(LZH)"), restorePage);
    m_checkBox2->setObjectName(QStringLiteral("CheckBox2"));
    m_checkBox2->setToolTip(QStringLiteral("選択されたLZH圧縮ﾌｧｲﾙを解凍します"));
    auto* dir2Label
        = MakeLabel(QStringLiteral("DirName2Label"), QStringLiteral("復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ(&F)"), restorePage);
    m_dirName2Edit = new QLineEdit(restorePage);
    m_dirName2Edit->setObjectName(QStringLiteral("DirName2Edit"));
    dir2Label->setBuddy(m_dirName2Edit);
    m_browse2Btn = MakeButton(QStringLiteral("Browse2Btn"), QStringLiteral("参照(&B)..."), restorePage);
    auto* note
        = MakeLabel(QStringLiteral("Label3"), QStringLiteral("（※以前ﾊﾞｯｸｱｯﾌﾟしたﾌｫﾙﾀﾞを指定する）"), restorePage);
    m_openBtn = MakeButton(QStringLiteral("OpenBtn"), QStringLiteral("復元(&O)"), restorePage);
    m_message2Label
        = MakeLabel(QStringLiteral("Message2Label"), QStringLiteral("バックアップの復元は完了しました。"), restorePage);
    m_message2Label->setStyleSheet(QStringLiteral("color: #0000c0;"));
    restore->addWidget(m_checkBox2, 0, 0, 1, 3);
    restore->addWidget(dir2Label, 1, 0, 1, 3);
    restore->addWidget(m_dirName2Edit, 2, 0, 1, 2);
    restore->addWidget(m_browse2Btn, 2, 2);
    restore->addWidget(note, 3, 0, 1, 3);
    restore->addWidget(m_openBtn, 4, 2);
    restore->addWidget(m_message2Label, 5, 0, 1, 3);
    restore->setColumnStretch(0, 1);
    restore->setRowStretch(6, 1);
    m_pages->addTab(restorePage, QStringLiteral("復元"));

    connect(m_closeBtn, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            reject();
    });
    connect(m_helpBtn, &QPushButton::clicked, this, &BackupDialog::SBHintClick);
    connect(m_browse1Btn, &QPushButton::clicked, this, &BackupDialog::Browse1BtnClick);
    connect(m_browse2Btn, &QPushButton::clicked, this, &BackupDialog::Browse2BtnClick);
    connect(m_saveBtn, &QPushButton::clicked, this, &BackupDialog::SaveBtnClick);
    connect(m_openBtn, &QPushButton::clicked, this, &BackupDialog::OpenBtnClick);
    connect(m_checkBox1, &QCheckBox::toggled, this, &BackupDialog::CheckBox1Click);
    connect(m_checkBox2, &QCheckBox::toggled, this, &BackupDialog::CheckBox2Click);
    connect(m_lzhRadio, &QRadioButton::toggled, this, &BackupDialog::RadioGroup1Click);
    connect(m_dirName2Edit, &QLineEdit::textChanged, this, &BackupDialog::DirName2EditChange);
    connect(m_edit1, &QLabel::linkActivated, this, &BackupDialog::Edit1Click);

    // Installed before the dialog's own key filter, which runs first and holds every key while busy.
    new ScreenPrintKey(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    resize(470, 440);
    FormCreate();
}

BackupDialog::~BackupDialog()
{
    QDir::setCurrent(m_previousCurrentFolder);
}

QString BackupDialog::databaseFolder() const
{
    return FixSlashes(m_context.databaseFolder.isEmpty() ? DatabaseFolder() : m_context.databaseFolder, 1);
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
        m_backDateLabel->setText(QStringLiteral("なし"));
    else if (ParseYmdDate(date, last) == 0)
        m_backDateLabel->setText(last.toString(QStringLiteral("yyyy/MM/dd")));
    else
        m_backDateLabel->clear();

    const QString backDir = settings.readText(kSection, QStringLiteral("BackDir"), ParentFolder(databaseFolder()));
    const QString backFld = settings.readText(kSection, QStringLiteral("BackFld"));
    m_dirName1Edit->setText(backDir);
    m_dirName2Edit->setText(backFld.isEmpty() ? backDir : FixSlashes(backDir, 1) + backFld + PathSeparator());
    m_folderNameEdit->setText(QStringLiteral("BAK_R") + today().toString(QStringLiteral("yyMMdd")));

    m_lzhRadio->setChecked(true);
    m_checkBox1->setChecked(false);
    m_radioGroup1->setEnabled(false);
    m_checkBox2->setChecked(false);
    m_openBtn->setEnabled(true);
    m_message1Label->hide();
    m_message2Label->hide();
    m_animate->hide();
    m_pages->setCurrentIndex(0);
}

void BackupDialog::startAnimation()
{
    m_animate->setRange(0, 0);
    m_animate->show();
}

void BackupDialog::stopAnimation()
{
    m_animate->setRange(0, 1);
    m_animate->hide();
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
    const int topic = m_pages->currentIndex() == 0 ? kBackupHelpTopic : kRestoreHelpTopic;
    const QString folder
        = m_context.programFolder.isEmpty() ? QApplication::applicationDirPath() : m_context.programFolder;
    const QUrl page = HelpTopicUrl(folder, topic);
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
    m_radioGroup1->setEnabled(m_checkBox1->isChecked());
}

void BackupDialog::RadioGroup1Click()
{
    const bool cab = m_cabRadio->isChecked();
    m_label2->setText(cab ? kCabNeeded : kLzhNeeded);
    m_label4->setText(MailNote(cab ? QStringLiteral("CAB") : QStringLiteral("LZH")));
}

void BackupDialog::DirName2EditChange()
{
    m_dirName2Edit->setToolTip(m_dirName2Edit->text());
}

void BackupDialog::CheckBox2Click()
{
    const QString text = m_dirName2Edit->text();
    if (!m_checkBox2->isChecked()) {
        m_openBtn->setEnabled(QFileInfo(text + kDatabaseTable).isFile());
        return;
    }
    // A CAB backup made by this dialog is accepted as well as an LZH one.
    if (text.contains(QStringLiteral(".LZH")) || text.contains(QStringLiteral(".CAB"))) {
        m_openBtn->setEnabled(true);
        return;
    }
    QString stripped = text;
    stripped.remove(PathSeparator());
    const qsizetype bak = stripped.indexOf(QStringLiteral("BAK"));
    const QString base = stripped.mid(bak < 0 ? 0 : bak, 100);
    for (const QString& extension : {QStringLiteral(".LZH"), QStringLiteral(".CAB")}) {
        if (QFileInfo(text + base + extension).isFile()) {
            m_dirName2Edit->setText(text + base + extension);
            m_openBtn->setEnabled(true);
            return;
        }
    }
    m_openBtn->setEnabled(false);
}

void BackupDialog::Browse1BtnClick()
{
    if (m_busy)
        return;
    QString folder;
    const bool chosen = m_context.browseFolder ? m_context.browseFolder(folder)
                                               : BrowseForFolder(QStringLiteral("フォルダの指定"), QString(), folder);
    if (chosen && !folder.isEmpty())
        m_dirName1Edit->setText(FixSlashes(folder, 1));
}

void BackupDialog::Browse2BtnClick()
{
    if (m_busy)
        return;
    m_openBtn->setEnabled(false);
    const QString text = m_dirName2Edit->text();
    const QString initial = text.isEmpty() ? ParentFolder(databaseFolder()) : text;
    if (m_checkBox2->isChecked()) {
        const QString chosen = m_context.openArchiveFile ? m_context.openArchiveFile(initial)
                                                         : QFileDialog::getOpenFileName(this, QString(), initial,
                                                             QStringLiteral("圧縮ファイル (*.LZH *.lzh *.CAB *.cab)"));
        if (chosen.isEmpty())
            return;
        m_dirName2Edit->setText(chosen);
        const qsizetype dot = chosen.indexOf(QLatin1Char('.'));
        const QString sibling = (dot < 0 ? chosen : chosen.left(dot)) + QStringLiteral("888.LZH");
        m_openBtn->setEnabled(!chosen.contains(QStringLiteral("888")) || !chosen.contains(QStringLiteral("999"))
            || QFileInfo(sibling).isFile());
        return;
    }
    QString folder = initial;
    const bool chosen = m_context.browseFolder ? m_context.browseFolder(folder)
                                               : BrowseForFolder(QStringLiteral("フォルダの指定"), QString(), folder);
    if (chosen && !folder.isEmpty())
        m_dirName2Edit->setText(FixSlashes(folder, 1));
    m_openBtn->setEnabled(QFileInfo(FixSlashes(m_dirName2Edit->text(), 1) + kDatabaseTable).isFile());
}

void BackupDialog::SaveBtnClick()
{
    if (m_busy)
        return;
    m_message1Label->hide();
    const QString d = m_dirName1Edit->text();
    const QString f = m_folderNameEdit->text();
    const auto refuse = [](const QString& text, QWidget* focus) {
        Ask(AskKind::Warning, text, AskButtons::Ok);
        if (focus)
            focus->setFocus();
    };
    if (d.isEmpty())
        return refuse(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘを入力して下さい。"), m_dirName1Edit);
    if (f.isEmpty())
        return refuse(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ名を入力して下さい。"), m_folderNameEdit);
    const QString dir = FixSlashes(d, 1);
    const QString target = FixSlashes(dir + f, 1);
    const QString spare = dir + kSpareName + PathSeparator();
    const QString db = databaseFolder();
    if (SamePath(target, db))
        return refuse(QStringLiteral("既存の引直計算ﾃﾞｰﾀﾍﾞｰｽと、指定したﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘ\r\n及びﾌｫﾙﾀﾞ名が重複します"
                                     "。\r\n何れかを変更して下さい。"),
            m_folderNameEdit);
    if (SamePath(target, spare))
        return refuse(QStringLiteral("引直計算ﾃﾝﾎﾟﾗﾘｰﾌｫﾙﾀﾞにﾊﾞｯｸｱｯﾌﾟすることはできません。"), m_dirName1Edit);
    if (!QFileInfo(dir).isDir())
        return refuse(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘが存在しません。"), m_dirName1Edit);
    const qint64 free = m_context.diskFreeBytes ? m_context.diskFreeBytes(d) : DiskFreeBytes(d);
    if (free < FolderFilesSize(db) + 2000000)
        return refuse(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のディスク容量が足りません。"), nullptr);
    if (QFileInfo::exists(target)) {
        if (Ask(AskKind::Confirmation,
                f + QStringLiteral(" ﾌｫﾙﾀﾞ は既に存在します。") + QStringLiteral("\r\n")
                    + QStringLiteral("上書きしますか？"),
                AskButtons::OkCancel)
            != AskAnswer::Ok)
            return;
        if (QFileInfo::exists(spare))
            DeleteFolderTree(spare);
        QDir().rename(QDir::cleanPath(target), QDir::cleanPath(spare));
    }

    const BusyScope busy(m_busy, m_pages);
    m_saveBtn->setEnabled(false);
    WaitCursor hourglass;
    startAnimation();
    const auto fail = [&](const QString& text) {
        stopAnimation();
        hourglass.release();
        Ask(AskKind::Warning, text, AskButtons::Ok);
    };
    // The folder must be made here: one still lying there (it could not be moved aside) is not
    // written into.
    if (!QDir().mkdir(QDir::cleanPath(target)))
        return fail(kCreateFolderFailedNetwork);
    if (!m_checkBox1->isChecked()) {
        if (!CopyFolderFiles(db, target))
            return fail(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟに失敗しました。"));
    } else {
        try {
            TArchiveFile archive(this);
            archive.setFileName(
                target + f + (m_cabRadio->isChecked() ? QStringLiteral(".CAB") : QStringLiteral(".LZH")));
            archive.setOutputSize(8192);
            archive.Options().set(Sw::c, 0);
            archive.Options().set(Sw::m, 0);
            archive.Options().set(Sw::n, 1);
            archive.Options().set(Sw::jso, 1);
            const int result = archive.PackFiles(reinterpret_cast<void*>(winId()), nullptr,
                {db + QStringLiteral("*.dat"), db + QStringLiteral("*.idx"), db + QStringLiteral("*.blb")}, QString());
            if (result != 0)
                return fail(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟに失敗しました。"));
        } catch (const std::exception& error) {
            stopAnimation();
            hourglass.release();
            Ask(AskKind::Error, QString::fromUtf8(error.what()), AskButtons::Ok);
            return;
        }
    }
    const QDate now = today();
    try {
        Settings settings(AppKey());
        settings.writeText(kSection, QStringLiteral("DATE"), now.toString(QStringLiteral("yyyyMMdd")));
        m_backDateLabel->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
        settings.writeText(kSection, QStringLiteral("BackDir"), d);
        settings.writeText(kSection, QStringLiteral("BackFld"), f);
    } catch (const std::exception& error) {
        stopAnimation();
        hourglass.release();
        report(error);
        return;
    }
    stopAnimation();
    hourglass.release();
    Ask(AskKind::Information, QStringLiteral("保存が完了しました。"), AskButtons::Yes);
    m_message1Label->show();
}

void BackupDialog::OpenBtnClick()
{
    if (m_busy)
        return;
    if (m_checkBox2->isChecked())
        restoreFromArchive();
    else
        restoreFromFolder();
}

QString BackupDialog::afterRestore()
{
    const QString db = databaseFolder();
    try {
        if (QFileInfo(db + QStringLiteral("CSConM.dat")).isFile())
            Database(db).deleteTable(QStringLiteral("CSConM"));
        EnsureTables(db);
        return {};
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        return text.isEmpty() ? QStringLiteral("?") : text;
    }
}

bool BackupDialog::putSafetyCopyBack(const QString& spare)
{
    // Whatever the failed restore left goes first, so the folder holds exactly the safety copy.
    DeleteFolderFiles(databaseFolder());
    return CopyFolderFiles(spare, databaseFolder());
}

void BackupDialog::restoreFromFolder()
{
    m_message2Label->hide();
    const QString s = m_dirName2Edit->text();
    const auto refuse = [this](const QString& text) {
        Ask(AskKind::Warning, text, AskButtons::Ok);
        m_dirName2Edit->setFocus();
    };
    if (s.isEmpty())
        return refuse(QStringLiteral("復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞを入力して下さい。"));
    if (!QFileInfo(FixSlashes(s, 1) + kDatabaseTable).isFile())
        return refuse(QStringLiteral("指定されたﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞにはＤＢファイルがありません。"));
    const QString src = FixSlashes(s, 1);
    const QString db = databaseFolder();
    const QString spare = ParentFolder(db) + kSpareName + PathSeparator();
    if (SamePath(src, db))
        return refuse(QStringLiteral(
            "既存の引直計算ﾃﾞｰﾀﾍﾞｰｽと、復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞが重複します。\r\nこのﾌｫﾙﾀﾞを復元することはできません。"));
    if (SamePath(src.left(spare.size()), spare))
        return refuse(QStringLiteral("引直計算ﾃﾝﾎﾟﾗﾘｰﾌｫﾙﾀﾞから復元することはできません。"));
    if (!QFileInfo(src).isDir())
        return refuse(QStringLiteral("復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞが存在しません。"));
    if (Ask(AskKind::Confirmation, kRestoreQuestion, AskButtons::OkCancel) != AskAnswer::Ok)
        return;

    const BusyScope busy(m_busy, m_pages);
    WaitCursor hourglass;
    startAnimation();
    bool keepSpare = false;
    const auto failureEnd = [&] {
        stopAnimation();
        hourglass.release();
        // The safety copy goes only when the database folder is whole again.
        if (!keepSpare)
            DeleteFolderTree(spare);
    };
    if (QFileInfo::exists(spare))
        DeleteFolderTree(spare);
    if (!QDir().mkdir(QDir::cleanPath(spare))) {
        Ask(AskKind::Warning, kCreateFolderFailed, AskButtons::Ok);
        return failureEnd();
    }
    if (!CopyFolderFiles(db, spare)) {
        Ask(AskKind::Warning, kSpareCopyFailed, AskButtons::Ok);
        return failureEnd();
    }
    DeleteFolderFiles(db);
    if (!CopyBackupFiles(src, db)) {
        keepSpare = !putSafetyCopyBack(spare);
        Ask(AskKind::Warning, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。"), AskButtons::Ok);
        return failureEnd();
    }
    // Read-only files copied from the backup are made writable before the tables are touched.
    ClearReadOnlyFlags(db);
    // A restored database this program cannot use (a damaged table) does not stay either.
    if (const QString failure = afterRestore(); !failure.isEmpty()) {
        keepSpare = !putSafetyCopyBack(spare);
        hourglass.release();
        Ask(AskKind::Error, failure, AskButtons::Ok);
        Ask(AskKind::Warning, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。"), AskButtons::Ok);
        return failureEnd();
    }
    hourglass.release();
    if (m_context.fillCaseList)
        m_context.fillCaseList();
    Ask(AskKind::Information, QStringLiteral("復元が完了しました。"), AskButtons::Yes);
    stopAnimation();
    DeleteFolderTree(spare);
    m_message2Label->show();
    accept();
}

void BackupDialog::restoreFromArchive()
{
    const QString archivePath = m_dirName2Edit->text();
    // Nothing is touched unless the archive reads and holds the case table, and the user agrees.
    if (!ArchiveHoldsDatabase(archivePath)) {
        Ask(AskKind::Warning, RestoreFailedArchiveMessage(), AskButtons::Ok);
        return;
    }
    if (Ask(AskKind::Confirmation, kRestoreQuestion, AskButtons::OkCancel) != AskAnswer::Ok)
        return;

    const BusyScope busy(m_busy, m_pages);
    const QString db = databaseFolder();
    const QString spare = ParentFolder(db) + kSpareName + PathSeparator();
    WaitCursor hourglass;
    if (QFileInfo::exists(spare))
        DeleteFolderTree(spare);
    if (!QDir().mkdir(QDir::cleanPath(spare))) {
        hourglass.release();
        Ask(AskKind::Warning, kCreateFolderFailed, AskButtons::Ok);
        return;
    }
    if (!CopyFolderFiles(db, spare)) {
        hourglass.release();
        Ask(AskKind::Warning, kSpareCopyFailed, AskButtons::Ok);
        return;
    }
    DeleteFolderFiles(db);
    int result = -1;
    try {
        TArchiveFile archive(this);
        archive.setFileName(archivePath);
        archive.Options().set(Sw::jso, 1);
        archive.Options().set(Sw::jse, 0);
        archive.Options().set(Sw::x, 0);
        archive.Options().set(Sw::n, 1);
        archive.Options().set(Sw::c, 1);
        archive.Options().set(Sw::m, 1);
        archive.setOutputSize(8192);
        result = archive.ExtractFiles(reinterpret_cast<void*>(winId()), nullptr, {}, db);
    } catch (const std::exception&) {
        result = -1;
    }
    // The safety copy stays after a failure, even once it has been put back.
    if (result != 0) {
        putSafetyCopyBack(spare);
        hourglass.release();
        Ask(AskKind::Warning, RestoreFailedArchiveMessage(), AskButtons::Ok);
        return;
    }
    if (const QString failure = afterRestore(); !failure.isEmpty()) {
        putSafetyCopyBack(spare);
        hourglass.release();
        Ask(AskKind::Error, failure, AskButtons::Ok);
        Ask(AskKind::Warning, RestoreFailedArchiveMessage(), AskButtons::Ok);
        return;
    }
    if (m_context.fillCaseList)
        m_context.fillCaseList();
    Ask(AskKind::Information, QStringLiteral("復元が完了しました。"), AskButtons::Yes);
    DeleteFolderTree(spare);
    hourglass.release();
    accept();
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
