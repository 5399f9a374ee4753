// The start-up against a database server that cannot be reached, refuses the login, gives no
// rights on the tables, or asks for a password.
#include "tests/db/startdatabasetest.h"

#include "platform/os/askpassword.h"
#include "platform/os/pcname.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/scriptedpasswordasker.h"
#include "tests/support/testpaths.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace rivola {
namespace {

using namespace test::startdatabase;

QString startUpErrorOf(const StartOptions& options)
{
    try {
        StartDatabase(options);
    } catch (const StartUpError& error) {
        return QString::fromStdString(error.what());
    }
    return QStringLiteral("<no StartUpError>");
}

class ServerStartTest : public StartDatabaseTest {
protected:
    void SetUp() override
    {
        StartDatabaseTest::SetUp();
        QString why;
        m_address = test::NewServerDatabase(&why);
        ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        // "postgresql:///DATABASE?host=FOLDER&user=SUPERUSER"
        const QString query = m_address.section(QLatin1Char('?'), 1);
        m_databaseName = m_address.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), 3);
        m_host = query.section(QLatin1Char('&'), 0, 0).section(QLatin1Char('='), 1);
        ASSERT_EQ(m_address,
            QStringLiteral("postgresql:///%1?host=%2&user=%3")
                .arg(m_databaseName, m_host, query.section(QLatin1Char('&'), 1).section(QLatin1Char('='), 1)));
    }
    void TearDown() override
    {
        SetServerPassword(asUser(QStringLiteral("kumo")), QString());
        ReleaseDatabase(m_address);
        StartDatabaseTest::TearDown();
    }

    // The address of the same database for another role.
    QString asUser(const QString& role) const
    {
        return QStringLiteral("postgresql:///%1?host=%2&user=%3").arg(m_databaseName, m_host, role);
    }
    // A role of the cluster that logs in without any rights on the tables.
    QString roleWithoutRights() const
    {
        const QString role = QStringLiteral("clerk_") + m_databaseName;
        EXPECT_EQ(test::RunAsSuperuser(m_address, QStringLiteral("CREATE ROLE %1 LOGIN").arg(role)), QString());
        return role;
    }
    // The role "kumo", which owns the database and must give the password "Kumo-7-pass"; the
    // cluster asks it for a password, everyone else not.
    void requirePassword() const
    {
        ASSERT_EQ(test::RequirePassword(m_address, QStringLiteral("kumo"), QStringLiteral("Kumo-7-pass")), QString());
    }
    static QString refusedMessage(const QString& address)
    {
        return QStringLiteral("データベースサーバー「") + address
            + QStringLiteral("」への接続が拒否されました。\r\n"
                             "ユーザー名、パスワード、データベース名と接続の許可を確認して下さい。");
    }

    QString m_address;
    QString m_databaseName;
    QString m_host;
};

TEST_F(ServerStartTest, AServerThatCannotBeReachedAsksTheDriveQuestion)
{
    const QString nowhere = QStringLiteral("postgresql:///%1?host=%2&user=rivola").arg(m_databaseName, root());
    chooseFolder(nowhere);
    {
        test::ScriptedAsker asker;
        asker.answer(AskAnswer::Cancel);
        EXPECT_FALSE(StartDatabase(options()));
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
        EXPECT_EQ(asker.shown()[0].buttons, AskButtons::YesCancel);
        EXPECT_EQ(asker.shown()[0].text, kDriveQuestion);
        EXPECT_FALSE(QFileInfo::exists(localDatabase()));
    }
    // Yes: this PC's own folder for this run; "DBPath.ini" keeps the server and the PC's
    // recorded role stays as it was.
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::Yes);
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(DatabaseFolder(), localDatabase());
    EXPECT_FALSE(IsClient());
    EXPECT_EQ(TablesIn(localDatabase()),
        (QStringList {QStringLiteral("CSConM"), QStringLiteral("Opcfg"), QStringLiteral("SinseiT13"),
            QStringLiteral("SinseiT32")}));
    EXPECT_EQ(ReadIniText(programFolder() + QStringLiteral("DBPath.ini"), QStringLiteral("DBISAM"),
                  QStringLiteral("DBISAMDatabase1")),
        nowhere);
    EXPECT_EQ(csKubun(), QStringLiteral("<missing>"));
}

TEST_F(ServerStartTest, ARefusedLoginStopsWithAMessageNamingTheServerWithoutItsPassword)
{
    // An address written by hand with a password: the message names it without.
    const QString withPassword
        = QStringLiteral("postgresql://nosuchrole:topsecret@/%1?host=%2").arg(m_databaseName, m_host);
    const QString shown = QStringLiteral("postgresql://nosuchrole@/%1?host=%2").arg(m_databaseName, m_host);
    struct Case {
        const char* what;
        QString address;
        QString named;
    } const cases[] = {
        {"a role the server does not know", withPassword, shown},
        {"a database the server does not have",
            asUser(QStringLiteral("rivola")).replace(m_databaseName, QStringLiteral("nosuchdb")),
            asUser(QStringLiteral("rivola")).replace(m_databaseName, QStringLiteral("nosuchdb"))},
    };
    for (const Case& c : cases) {
        chooseFolder(c.address);
        test::ScriptedAsker asker;
        const QString error = startUpErrorOf(options());
        EXPECT_EQ(error, refusedMessage(c.named)) << c.what;
        EXPECT_FALSE(error.contains(QStringLiteral("topsecret"))) << c.what;
        EXPECT_TRUE(asker.shown().empty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(localDatabase())) << c.what;
    }
}

TEST_F(ServerStartTest, ALoginWithoutRightsOnTheTablesStopsWithAMessageNamingTheServer)
{
    struct Case {
        const char* what;
        bool tablesThere;
    } const cases[] = {
        {"an empty database it may not create tables in", false},
        {"tables of another role", true},
    };
    for (const Case& c : cases) {
        QString why;
        m_address = test::NewServerDatabase(&why);
        ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        m_databaseName = m_address.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), 3);
        if (c.tablesThere)
            EnsureTables(m_address);
        const QString clerk = asUser(roleWithoutRights());
        chooseFolder(clerk);
        test::ScriptedAsker asker;
        EXPECT_EQ(startUpErrorOf(options()),
            QStringLiteral("データベースサーバー「%1」のテーブルを利用する権限がありません。\r\n"
                           "テーブル 'SinseiT13'（データベースサーバー '%1'）へのアクセスが拒否されました\r\n"
                           "データベースを所有するユーザーで接続するか、権限を付与して下さい。")
                .arg(clerk))
            << c.what;
        EXPECT_TRUE(asker.shown().empty()) << c.what;
        const QStringList before = c.tablesThere ? QStringList {QStringLiteral("CSConM"), QStringLiteral("Opcfg"),
                                       QStringLiteral("SinseiT13"), QStringLiteral("SinseiT32")}
                                                 : QStringList();
        EXPECT_EQ(TablesIn(m_address), before) << c.what;
        ReleaseDatabase(clerk);
    }
}

// No PC holds a server's database on its own disk: each PC starts as a stand-alone PC, registers
// as not a client and is offered no other PC's version; the registry lists every PC.
TEST_F(ServerStartTest, EveryPcOfAServerDatabaseRegistersAsNotAClient)
{
    chooseFolder(m_address);
    test::ScriptedAsker asker;
    struct Pc {
        int code;
        const char* version;
        const char* newest; // "Version" as its own update check learnt it
    } const pcs[] = {{111, "1.0.1.2", "1.0.1.2"}, {222, "1.0.1.1", "1.0.1.2"}};
    for (const Pc& pc : pcs) {
        Settings settings(VersionKey());
        settings.writeInteger(kConst, QStringLiteral("InstallationCode"), pc.code);
        settings.writeText(kConst, QStringLiteral("NowVersion"), QString::fromLatin1(pc.version));
        settings.writeText(kConst, QStringLiteral("Version"), QString::fromLatin1(pc.newest));
        ASSERT_TRUE(StartDatabase(options()));
        EXPECT_FALSE(IsClient());
        EXPECT_EQ(csKubun(), QStringLiteral("1"));
        RegisterThisPc(QString::fromLatin1(pc.version), 46000);
        ReleaseDatabase(m_address);
    }
    EXPECT_TRUE(asker.shown().empty());
    const QString name = PcName().left(30);
    EXPECT_EQ(RegisteredPcs(m_address),
        (std::vector<RegisteredPc> {
            {name, false, QStringLiteral("1.0.1.2")}, {name, false, QStringLiteral("1.0.1.1")}}));
    EXPECT_EQ(UpToDateServerVersions(m_address), std::vector<QString> {QStringLiteral("1.0.1.2")});
}

// Every file under a folder that holds the text.
QStringList filesHolding(const QString& folder, const QByteArray& text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}

TEST_F(ServerStartTest, APasswordTheServerAsksForIsPromptedAndKeptOnlyForTheRun)
{
    requirePassword();
    const QString address = asUser(QStringLiteral("kumo"));
    chooseFolder(address);
    const QString prompt = QStringLiteral("データベースサーバー「%1」のパスワードを入力して下さい。").arg(address);

    {
        // Cancelled: the program ends without a message and builds nothing.
        test::ScriptedPasswordAsker passwords;
        test::ScriptedAsker asker;
        EXPECT_FALSE(StartDatabase(options()));
        EXPECT_EQ(passwords.prompts, std::vector<QString> {prompt});
        EXPECT_TRUE(asker.shown().empty());
        EXPECT_EQ(TablesIn(m_address), QStringList());
    }
    {
        // A wrong one is refused, and not asked again in the same start.
        test::ScriptedPasswordAsker passwords;
        passwords.answers = {QStringLiteral("wrong-pass"), QStringLiteral("Kumo-7-pass")};
        EXPECT_EQ(startUpErrorOf(options()), refusedMessage(address));
        EXPECT_EQ(passwords.prompts, std::vector<QString> {prompt});
        EXPECT_EQ(TablesIn(m_address), QStringList());
    }
    test::ScriptedPasswordAsker passwords;
    passwords.answers = {QStringLiteral("Kumo-7-pass")};
    test::ScriptedAsker asker;
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_EQ(passwords.prompts, std::vector<QString> {prompt});
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_EQ(DatabaseFolder(), address);
    EXPECT_EQ(TablesIn(m_address),
        (QStringList {QStringLiteral("CSConM"), QStringLiteral("Opcfg"), QStringLiteral("SinseiT13"),
            QStringLiteral("SinseiT32")}));
    // The run goes on with it (a start after a repair asks no more), and nothing keeps it on disk.
    ASSERT_TRUE(StartDatabase(options()));
    EXPECT_EQ(passwords.prompts.size(), 1u);
    EXPECT_EQ(filesHolding(root(), "Kumo-7-pass"), QStringList());
    EXPECT_EQ(filesHolding(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), "Kumo-7-pass"),
        QStringList());
}

} // namespace
} // namespace rivola
