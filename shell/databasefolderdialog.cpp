/*
 * Builds and runs the dialog that chooses where the database lives: this computer's configured
 * folder, a folder picked on another computer, or a server address made from typed parts. Checking
 * a radio item runs one handler that fills the read-only folder line and decides whether saving is
 * offered; browsing, typing server parts and the connection test update the same state. An enabled
 * save button, together with m_changed, marks an unsaved choice, and both reject and the save path
 * act on them. Saving writes the ini file first, then the run's folder and client flag, and asks
 * for a restart when the choice changed.
 */
#include "shell/databasefolderdialog.h"

#include "db/location.h"
#include "db/startdatabase.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/serveraddress.h"
#include "platform/dbengine/serversession.h"
#include "platform/os/ask.h"
#include "platform/os/askpassword.h"
#include "platform/os/drivekind.h"
#include "platform/os/fonts.h"
#include "platform/os/settings.h"
#include "shell/supportlinks.h"
#include "util/browseforfolder.h"
#include "util/helppage.h"
#include "util/paths.h"
#include "util/screenprint.h"
#include "util/waitcursor.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace rivola {

namespace {

constexpr int kClientWidth = 533;
constexpr int kClientHeight = 352;
// Section and keys of the program's settings used here: DBPath holds the folder configured for
// this computer, and DefaultDir is checked and rewritten at opening.
const QString kConst = QStringLiteral("CONST");
const QString kDbPath = QStringLiteral("DBPath");
const QString kDefaultDir = QStringLiteral("DefaultDir");

// Lives for the whole program run and is shared by every opening of the dialog; it is written only
// by SetChosenFolder and by a completed browse.
QString g_chosenFolder;

// Auto-default is off, so a focused button does not become the dialog's default and Enter in a
// line edit does not press it.
QPushButton* makeButton(const QString& objectName, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

// A folder is a database folder for a client when it holds the case table.
bool holdsCaseTable(const QString& folder)
{
    // Only the existence of this one file is checked; nothing else in the folder is looked at.
    return !folder.isEmpty() && QFileInfo::exists(FixSlashes(folder, 1) + QStringLiteral("SinseiT13.dat"));
}

} // namespace

QString ChosenFolder()
{
    return g_chosenFolder;
}

void SetChosenFolder(const QString& folder)
{
    g_chosenFolder = folder;
}

QString DatabaseFolderDialog::NotADatabaseFolderMessage()
{
    return QStringLiteral("[RivolaDB]フォルダを選択して下さい。");
}

QString DatabaseFolderDialog::ConnectedMessage(const QString& address, bool holdsTables)
{
    // The address is only inserted into the text; when holdsTables is false, a second line is
    // added saying the database is still empty and that its tables are made at the first start
    // after saving.
    const QString connected = QStringLiteral("データベースサーバー「%1」に接続できました。").arg(address);
    if (holdsTables)
        return connected;
    return connected
        + QStringLiteral("\r\nこのデータベースにはまだデータがありません。"
                         "登録してプログラムを再起動すると、最初の起動でテーブルが作成されます。");
}

// The settings object is created in the initializer list because the opening steps at the end of
// the constructor read DBPath and write DefaultDir through it.
DatabaseFolderDialog::DatabaseFolderDialog(QWidget* parent)
    : QDialog(parent)
    , m_appKey(std::make_unique<Settings>(AppKey()))
{
    setObjectName(QStringLiteral("RivALF"));
    // F1 closes this dialog; its page opens from the ヘルプ button.
    SetHelpPage(this, HelpTopicPage(42));
    LeaveHelpKeyToWindow(this);
    setWindowTitle(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞｰの指定"));
    setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(228, 228, 228));
    setPalette(colours);
    setAutoFillBackground(true);
    // The size is fixed, so the layouts place the widgets inside this area but never resize the
    // dialog.
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);

    // The grey tool bar.
    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    QPalette barColours = toolBar->palette();
    barColours.setColor(QPalette::Window, QColor(192, 192, 192));
    toolBar->setPalette(barColours);
    toolBar->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(toolBar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    m_closeButton = makeButton(QStringLiteral("SB01"), QStringLiteral("閉じる(&C)"), toolBar);
    m_closeButton->setToolTip(QStringLiteral("画面を閉じる"));
    m_saveButton = makeButton(QStringLiteral("SB03"), QStringLiteral("登録(&S)"), toolBar);
    auto* help = makeButton(QStringLiteral("SBHint"), QStringLiteral("ヘルプ"), toolBar);
    barLayout->addWidget(m_closeButton);
    barLayout->addWidget(m_saveButton);
    barLayout->addStretch();
    barLayout->addWidget(help);
    layout->addWidget(toolBar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    body->setSpacing(6);
    auto* group = new QGroupBox(QStringLiteral("ﾃﾞｰﾀの場所"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* groupLayout = new QVBoxLayout(group);
    m_thisComputer = new QRadioButton(QStringLiteral("このｺﾝﾋﾟｭｰﾀ(単体使用orサーバー用PCの場合)"), group);
    m_thisComputer->setObjectName(QStringLiteral("RadioGroup1Item0"));
    m_otherComputer = new QRadioButton(QStringLiteral("他のｺﾝﾋﾟｭｰﾀ(C/S使用のクライアント用PCの場合)"), group);
    m_otherComputer->setObjectName(QStringLiteral("RadioGroup1Item1"));
    auto* items = new QButtonGroup(group);
    items->addButton(m_thisComputer, 0);
    items->addButton(m_otherComputer, 1);
    groupLayout->addWidget(m_thisComputer);
    auto* otherRow = new QHBoxLayout;
    otherRow->addWidget(m_otherComputer);
    otherRow->addStretch();
    m_browseButton = makeButton(QStringLiteral("SpeedButton3"), QStringLiteral("参照(&B)..."), group);
    otherRow->addWidget(m_browseButton);
    groupLayout->addLayout(otherRow);
    m_server = new QRadioButton(QStringLiteral("データベースサーバー"), group);
    m_server->setObjectName(QStringLiteral("RadioGroup1Item2"));
    items->addButton(m_server, 2);
    groupLayout->addWidget(m_server);

    // The server's parts, under their item; a password is never asked here (libpq's password
    // file or service file holds it).
    m_serverParts = new QWidget(group);
    auto* serverGrid = new QGridLayout(m_serverParts);
    serverGrid->setContentsMargins(20, 0, 0, 0);
    serverGrid->setHorizontalSpacing(6);
    serverGrid->setVerticalSpacing(4);
    // Each part is a label and edit pair in two adjacent columns, with the label as the edit's
    // buddy; every edit reports its typing to serverPartsEdited.
    const auto addPart = [&](const char* objectName, const QString& caption, int row, int column) {
        auto* edit = new QLineEdit(m_serverParts);
        edit->setObjectName(QString::fromLatin1(objectName));
        auto* label = new QLabel(caption, m_serverParts);
        label->setBuddy(edit);
        serverGrid->addWidget(label, row, column);
        serverGrid->addWidget(edit, row, column + 1);
        connect(edit, &QLineEdit::textEdited, this, &DatabaseFolderDialog::serverPartsEdited);
        return edit;
    };
    m_hostEdit = addPart("ServerHost", QStringLiteral("ホスト名"), 0, 0);
    m_portEdit = addPart("ServerPort", QStringLiteral("ポート番号"), 0, 2);
    m_databaseEdit = addPart("ServerDatabase", QStringLiteral("データベース名"), 1, 0);
    m_userEdit = addPart("ServerUser", QStringLiteral("ユーザー名"), 1, 2);
    m_optionsEdit = addPart("ServerOptions", QStringLiteral("接続オプション"), 2, 0);
    // The options edit is taken out and put back spanning columns 1 and 2, so it is wider than the
    // other parts while its label stays in column 0.
    serverGrid->removeWidget(m_optionsEdit);
    serverGrid->addWidget(m_optionsEdit, 2, 1, 1, 2);
    m_portEdit->setPlaceholderText(QStringLiteral("5432"));
    // Only the length is limited here; whether the typed parts make a usable address is judged
    // through typedAddress.
    m_portEdit->setMaxLength(5);
    m_optionsEdit->setPlaceholderText(QStringLiteral("例: sslmode=require"));
    m_testButton = makeButton(QStringLiteral("ServerTest"), QStringLiteral("接続テスト"), m_serverParts);
    serverGrid->addWidget(m_testButton, 2, 3);
    serverGrid->setColumnStretch(1, 3);
    serverGrid->setColumnStretch(3, 2);
    groupLayout->addWidget(m_serverParts);
    body->addWidget(group);

    auto* hint = new QLabel(QStringLiteral("ＬＡＮ共有する場合は、サーバーの[Kestrum]フォルダを共有設定にし、"
                                           "データベースフォルダに[RivolaDB]を指定してください。"),
        this);
    hint->setObjectName(QStringLiteral("Label2"));
    hint->setWordWrap(true);
    body->addWidget(hint);

    auto* caption = new QLabel(QStringLiteral("現在のﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞｰ"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    body->addWidget(caption);
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("Edit1"));
    m_folderEdit->setReadOnly(true);
    m_folderEdit->setFocusPolicy(Qt::ClickFocus);
    QPalette editColours = m_folderEdit->palette();
    editColours.setColor(QPalette::Base, QColor(255, 255, 0));
    m_folderEdit->setPalette(editColours);
    body->addWidget(m_folderEdit);
    body->addStretch();
    layout->addLayout(body, 1);

    // The close button goes through reject, so an unsaved choice is asked about before the dialog
    // closes.
    connect(m_closeButton, &QPushButton::clicked, this, &DatabaseFolderDialog::reject);
    // The dialog closes only when saving succeeded; a failed write leaves it open, with its
    // message already shown.
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (SB03Click())
            accept();
    });
    connect(help, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(HelpTopicUrl(ProgramFolder(), 42)); });
    connect(m_browseButton, &QPushButton::clicked, this, &DatabaseFolderDialog::SpeedButton3Click);
    connect(m_testButton, &QPushButton::clicked, this, &DatabaseFolderDialog::ServerTestClick);
    // Every change of the item, by mouse, keyboard or the opening itself, runs the item handler.
    connect(items, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // idToggled also fires for the item being unchecked, so the check makes the handler run
        // once per change.
        if (checked)
            RadioGroup1Click();
    });
    new ScreenPrintKey(this);

    // Opening.
    m_currentFolder = DatabaseFolder();
    const bool onServer = DatabaseLocation::isServerAddress(m_currentFolder);
    if (onServer)
        fillServerParts(m_currentFolder);
    m_serverParts->setEnabled(onServer);
    (onServer ? m_server : dbPath() != m_currentFolder ? m_otherComputer : m_thisComputer)->setChecked(true);
    // Set after the item is checked because checking already ran the item handler, which put the
    // configured folder, the picked folder or the typed address here; the line has to show the
    // folder actually in use.
    m_folderEdit->setText(m_currentFolder);
    // A "DefaultDir" on another volume than the program is set to the part of the program folder
    // before its first "Rivola" folder.
    const QString programFolder = ProgramFolder();
    const QString defaultDir = m_appKey->readText(kConst, kDefaultDir);
    if (defaultDir.isEmpty() || VolumeOf(defaultDir) != VolumeOf(programFolder)) {
        const qsizetype at = programFolder.indexOf(PathSeparator() + QStringLiteral("Rivola"));
        // For example, with / as the separator, a program folder /apps/Rivola/bin gives /apps; a
        // folder name that only starts with Rivola matches as well, and a program folder without
        // the name gives an empty value.
        m_appKey->writeText(kConst, kDefaultDir, at < 0 ? QString() : programFolder.left(at));
    }
    // Checking the item at opening ran the handler, which may have enabled saving or set
    // m_changed; both are reset so the dialog opens with nothing unsaved.
    m_changed = false;
    m_saveButton->setEnabled(false);
}

DatabaseFolderDialog::~DatabaseFolderDialog() = default;

QString DatabaseFolderDialog::dbPath() const
{
    return m_appKey->readText(kConst, kDbPath);
}

void DatabaseFolderDialog::RadioGroup1Click()
{
    // Only the server branch recomputes m_changed; the other two branches can set it or disable
    // saving, but they leave an earlier true in place.
    m_serverParts->setEnabled(m_server->isChecked());
    if (m_server->isChecked()) {
        m_browseButton->setEnabled(false);
        serverPartsEdited();
        return;
    }
    if (m_thisComputer->isChecked()) {
        m_folderEdit->setText(dbPath());
        m_browseButton->setEnabled(false);
        // Saving is offered only when the configured folder differs from the one in use, for
        // example when this run started on another computer's folder.
        if (DatabaseFolder() != dbPath()) {
            m_saveButton->setEnabled(true);
            m_changed = true;
        }
        return;
    }
    // The line shows the last picked folder, which stays empty until something has been picked in
    // this run.
    m_folderEdit->setText(g_chosenFolder);
    m_browseButton->setEnabled(true);
    // Without a picked database folder there is nothing to save for this item.
    if (!holdsCaseTable(g_chosenFolder))
        m_saveButton->setEnabled(false);
}

void DatabaseFolderDialog::SpeedButton3Click()
{
    // The picker starts at the folder picked before, else at the folder that holds the program's.
    QString picked = g_chosenFolder;
    // A cancelled picker returns false and leaves g_chosenFolder, the line and the buttons as they
    // were.
    if (!BrowseForFolder(QStringLiteral("フォルダの指定"), ParentFolder(ProgramFolder()), picked))
        return;
    // The pick is kept even when it holds no case table, so the next browse starts there; only
    // saving is refused.
    g_chosenFolder = picked;
    // Both conditions are needed to offer saving; otherwise saving is disabled and the message
    // about choosing the database folder is shown.
    if (m_otherComputer->isChecked() && holdsCaseTable(g_chosenFolder)) {
        m_saveButton->setEnabled(true);
        m_changed = true;
        m_folderEdit->setText(g_chosenFolder);
        return;
    }
    m_saveButton->setEnabled(false);
    Ask(AskKind::Information, NotADatabaseFolderMessage(), AskButtons::Ok);
}

QString DatabaseFolderDialog::typedAddress(QString* problem) const
{
    // The five edits are taken as typed; an empty problem() means the parts are usable, and only
    // then is the address returned, so callers test the result for emptiness.
    const ServerAddress parts {
        m_hostEdit->text(), m_portEdit->text(), m_databaseEdit->text(), m_userEdit->text(), m_optionsEdit->text()};
    const QString why = parts.problem();
    if (problem)
        *problem = why;
    return why.isEmpty() ? parts.address() : QString();
}

void DatabaseFolderDialog::fillServerParts(const QString& address)
{
    // Splits a stored address back into the five edits; the constructor calls it so the parts show
    // the server in use.
    const ServerAddress parts = ServerAddress::parse(address);
    m_hostEdit->setText(parts.host);
    m_portEdit->setText(parts.port);
    m_databaseEdit->setText(parts.database);
    m_userEdit->setText(parts.user);
    m_optionsEdit->setText(parts.options);
}

void DatabaseFolderDialog::serverPartsEdited()
{
    // Runs on textEdited, which fires only for typing, and from the server item's handler; it does
    // nothing under the other items.
    if (!m_server->isChecked())
        return;
    const QString address = typedAddress();
    m_folderEdit->setText(address);
    // Parts that make no address can be saved all the same: saving then names what is wrong.
    const bool typed = !(
        m_hostEdit->text() + m_portEdit->text() + m_databaseEdit->text() + m_userEdit->text() + m_optionsEdit->text())
                            .trimmed()
                            .isEmpty();
    // For example, parts that give back the address in use make differs false, and five empty
    // edits also give false; a half-typed host that makes no address gives an empty address and
    // differs true, so saving then reports the problem.
    const bool differs = typed && (address.isEmpty() || address != m_currentFolder);
    m_saveButton->setEnabled(differs);
    m_changed = differs;
}

void DatabaseFolderDialog::ServerTestClick()
{
    QString problem;
    const QString address = typedAddress(&problem);
    if (address.isEmpty()) {
        Ask(AskKind::Error, problem, AskButtons::Ok);
        return;
    }
    bool holdsTables = false;
    try {
        const auto tryServer = [&] {
            WaitCursor wait;
            Database database(address);
            // The Database object exists only inside the lambda, so each try opens a connection
            // and drops it once the case table has been looked up.
            holdsTables = database.tableExists(TableName::SinseiT13());
        };
        try {
            tryServer();
        } catch (const EngineError& error) {
            // A server that wants a password libpq's password file does not give: asked here, and
            // kept in memory for this run only, as the start-up does.
            if (error.code != EngineCode::AccessDenied || !ServerPassword(address).isEmpty()
                || CheckServerAccess(address) != ServerAccess::NeedsPassword)
                throw;
            // Reached only when access was denied, no password is yet held for this address and
            // the server reports that it needs one; every other engine error is rethrown to the
            // outer handler. A cancel or an empty answer ends the test without any message.
            const std::optional<QString> password = AskPassword(ServerPasswordPrompt(address));
            if (!password || password->isEmpty())
                return;
            SetServerPassword(address, *password);
            try {
                // The retry uses the password just stored; if it fails, the password is cleared
                // before the error reaches the outer handler's message.
                tryServer();
            } catch (const EngineError&) {
                // A password the server refused is not kept.
                SetServerPassword(address, QString());
                throw;
            }
        }
    } catch (const EngineError& error) {
        // Each engine error from either try ends here, followed by a hint to check the parts and
        // the server; errors of other types are not caught in this function.
        Ask(AskKind::Error,
            error.message
                + QStringLiteral("\r\n\r\nホスト名、ポート番号、データベース名、ユーザー名と、"
                                 "サーバーが起動しているかを確認して下さい。"),
            AskButtons::Ok);
        return;
    }
    // Reached only after a connection succeeded; holdsTables chooses between the one-line and the
    // two-line message.
    Ask(AskKind::Information, ConnectedMessage(address, holdsTables), AskButtons::Ok);
}

bool DatabaseFolderDialog::SB03Click()
{
    const bool client = m_otherComputer->isChecked();
    // The client item saves the picked folder passed through FixSlashes, and this computer saves
    // DBPath; the server item replaces this with the typed address, and a problem stops the save
    // before anything is written.
    QString folder = client ? FixSlashes(g_chosenFolder, 1) : dbPath();
    if (m_server->isChecked()) {
        QString problem;
        folder = typedAddress(&problem);
        if (folder.isEmpty()) {
            Ask(AskKind::Error, problem, AskButtons::Ok);
            return false;
        }
    }
    // The file first: when it cannot be written, this run goes on with the folder it has.
    if (!WriteDbPathIni(ProgramFolder(), folder)) {
        Ask(AskKind::Error, CannotWriteFileMessage(DbPathIniFile(ProgramFolder())), AskButtons::Ok);
        return false;
    }
    // The run's folder and client flag change only after the file was written; the server item
    // counts as not a client.
    SetDatabaseFolder(folder);
    SetIsClient(client);
    m_saveButton->setEnabled(false);
    // A save with m_changed still false closes the dialog without asking for a restart, and the
    // program goes on.
    if (m_changed) {
        Ask(AskKind::Information, QStringLiteral("アプリケーションを再起動して下さい。"), AskButtons::Ok);
        // The caller reads this through programMustEnd and ends the program.
        m_programMustEnd = true;
    }
    return true;
}

void DatabaseFolderDialog::reject()
{
    // An enabled save button stands for an unsaved choice. The close button, F1 and Escape all
    // come through here.
    if (m_saveButton->isEnabled()) {
        const AskAnswer answer = AskSaveBeforeClosing();
        if (answer == AskAnswer::Cancel)
            return;
        // Yes saves and closes the dialog as accepted only when saving worked; a failed save keeps
        // the dialog open.
        if (answer == AskAnswer::Yes) {
            if (SB03Click())
                done(QDialog::Accepted);
            return;
        }
    }
    QDialog::reject();
}

void DatabaseFolderDialog::keyPressEvent(QKeyEvent* event)
{
    // F1 acts as the close button and F3 as the save button, both only without modifiers; F3 does
    // nothing while saving is disabled, and other keys keep QDialog's handling, such as Escape.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F1) {
        m_closeButton->click();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F3) {
        if (m_saveButton->isEnabled())
            m_saveButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace rivola
