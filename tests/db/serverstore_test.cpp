// What only a database on a server has: its address, its logins and rights, the types its
// columns have for other programs, and transactions the server ends itself.
#include "platform/dbengine/databaselocation.h"
#include "tests/db/tabletestfixture.h"

#include <QThread>

namespace rivola {
namespace {

TEST(DatabaseLocationTest, AnAddressKeepsEverythingButItsPassword)
{
    struct Case {
        const char* text;
        bool server;
        const char* kept; // the address, or the folder
    } const cases[] = {
        {"postgresql://clerk:secret@db.example.com:5432/rivola?sslmode=require", true,
            "postgresql://clerk@db.example.com:5432/rivola?sslmode=require"},
        {"postgres://clerk@db.example.com/rivola?password=secret&sslmode=verify-full", true,
            "postgres://clerk@db.example.com/rivola?sslmode=verify-full"},
        {"postgresql:///rivola?host=/run/postgresql&PassWord=x", true, "postgresql:///rivola?host=/run/postgresql"},
        {"postgresql://clerk:p%40ss@db.example.com/rivola", true, "postgresql://clerk@db.example.com/rivola"},
        {"postgresql://db.example.com/rivola?service=office", true,
            "postgresql://db.example.com/rivola?service=office"},
        {"PostgreSQL://db.example.com/rivola", true, "PostgreSQL://db.example.com/rivola"},
        {"/srv/share/RivolaDB", false, "/srv/share/RivolaDB/"},
        {"/srv/share/postgresql://", false, "/srv/share/postgresql://"},
    };
    for (const Case& c : cases) {
        const DatabaseLocation location = DatabaseLocation::fromText(QString::fromUtf8(c.text));
        EXPECT_EQ(location.isServer(), c.server) << c.text;
        EXPECT_EQ(location.text(), QString::fromUtf8(c.kept)) << c.text;
        EXPECT_EQ(c.server ? location.address() : location.folder(), QString::fromUtf8(c.kept)) << c.text;
    }
}

class ServerStoreTest : public StoreTableTest {
protected:
    // The same database as another login.
    QString addressAs(const QString& user) const
    {
        QString address = m_address;
        return address.replace(QStringLiteral("user=rivola"), QStringLiteral("user=") + user);
    }
};

INSTANTIATE_TEST_SUITE_P(Server, ServerStoreTest, ::testing::Values(Store::Server),
    [](const ::testing::TestParamInfo<Store>&) { return std::string("Server"); });

TEST_P(ServerStoreTest, ALoginTheServerRefusesOrATableWithoutRightsIsAccessDenied)
{
    Database database(m_address);
    database.createTable(keyedDef());
    ASSERT_EQ(test::RunAsSuperuser(m_address, QStringLiteral("CREATE ROLE clerk LOGIN")), QString());

    const QString unknown = addressAs(QStringLiteral("nobody_known"));
    Database refused(unknown);
    Table table(refused, QStringLiteral("Keyed"));
    try {
        table.open();
        FAIL() << "an unknown login must be refused";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::AccessDenied);
        EXPECT_EQ(error.message,
            QStringLiteral("データベースサーバー '%1' への接続が拒否されました（テーブル 'Keyed'）").arg(unknown));
    }

    // The login is let in but has no rights on the table.
    Database clerk(addressAs(QStringLiteral("clerk")));
    Table denied(clerk, QStringLiteral("Keyed"));
    denied.open();
    try {
        denied.first();
        FAIL() << "a table without rights must not be read";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::AccessDenied);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
        EXPECT_EQ(error.message,
            QStringLiteral("テーブル 'Keyed'（データベースサーバー '%1'）へのアクセスが拒否されました")
                .arg(addressAs(QStringLiteral("clerk"))))
            << error.message.toStdString();
    }
}

// Other programs on the server (pg_dump, a report) see dates and flags as such.
TEST_P(ServerStoreTest, ColumnsHaveTheServersOwnTypesAndDatesAreCalendarDates)
{
    Database database(m_address);
    database.createTable(keyedDef());
    database.createTable(plainDef());
    {
        Table table(database, QStringLiteral("Keyed"));
        table.open();
        table.append();
        table.setInteger(QStringLiteral("A"), 1);
        table.setInteger(QStringLiteral("B"), 2);
        table.setDate(QStringLiteral("D"), 45000);
        table.setBoolean(QStringLiteral("OK"), true);
        table.setString(QStringLiteral("S"), QStringLiteral("ｶﾅ債務者"));
        table.post();
        addKeyed(table, 1, 3);
    }
    QStringList rows;
    ASSERT_EQ(test::RunAsSuperuser(m_address,
                  QStringLiteral("SELECT \"A\", \"B\", \"D\", \"OK\", \"S\" FROM \"Keyed\" ORDER BY \"B\""), &rows),
        QString());
    EXPECT_EQ(rows, (QStringList {QStringLiteral("1|2|2023-03-15|t|ｶﾅ債務者"), QStringLiteral("1|3|||")}));

    rows.clear();
    ASSERT_EQ(test::RunAsSuperuser(m_address,
                  QStringLiteral("SELECT table_name, column_name, format_type(a.atttypid, a.atttypmod), is_nullable "
                                 "FROM information_schema.columns c JOIN pg_attribute a "
                                 "ON a.attrelid = quote_ident(c.table_name)::regclass AND a.attname = c.column_name "
                                 "WHERE table_schema = 'public' ORDER BY table_name, ordinal_position"),
                  &rows),
        QString());
    EXPECT_EQ(rows,
        (QStringList {
            QStringLiteral("Keyed|A|smallint|NO"),
            QStringLiteral("Keyed|B|smallint|NO"),
            QStringLiteral("Keyed|N|integer|YES"),
            QStringLiteral("Keyed|F|double precision|YES"),
            QStringLiteral("Keyed|OK|boolean|YES"),
            QStringLiteral("Keyed|D|date|YES"),
            QStringLiteral("Keyed|S|character varying(10)|YES"),
            QStringLiteral("Plain|rowid|bigint|NO"),
            QStringLiteral("Plain|PORT|smallint|YES"),
            QStringLiteral("Plain|ADDRESS|character varying(60)|YES"),
        }));
}

// The server ends a transaction at its first failed statement; a commit after one saves nothing
// and says so, where it would otherwise look like a save.
TEST_P(ServerStoreTest, ACommitAfterAFailedStatementSavesNothingAndFails)
{
    Database database(m_address);
    database.createTable(keyedDef());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    addKeyed(table, 1, 1);
    {
        Transaction transaction(database);
        addKeyed(table, 1, 2);
        EXPECT_THROW(addKeyed(table, 1, 1), EngineError);
        table.cancel();
        try {
            transaction.commit();
            FAIL() << "the commit of a failed transaction must fail";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::OsError);
            EXPECT_EQ(error.message,
                QStringLiteral("データベースサーバー '%1' の処理は途中で失敗したため、何も保存されていません")
                    .arg(m_address));
        }
    }
    EXPECT_EQ(walk(table), (std::vector<std::pair<int, int>> {{1, 1}}));
    // The connection goes on working after the failed transaction.
    addKeyed(table, 1, 3);
    EXPECT_EQ(table.recordCount(), 2);
}

// The sessions of this program on the test's database, once the server has taken note of those
// that ended (a session leaves the list a moment after its connection closes).
QStringList sessionsOn(const QString& address, int expected)
{
    QStringList rows;
    for (int attempt = 0; attempt < 100; ++attempt) {
        rows.clear();
        test::RunAsSuperuser(address,
            QStringLiteral("SELECT application_name FROM pg_stat_activity "
                           "WHERE datname = current_database() AND application_name = 'Rivola'"),
            &rows);
        if (rows.size() == expected)
            break;
        QThread::msleep(20);
    }
    return rows;
}

// No session stays open between user actions, as no file of a folder does: an office's server
// has a limited number of sessions for all its PCs.
TEST_P(ServerStoreTest, NoSessionStaysOpenAfterTheLastTableCloses)
{
    Database database(m_address);
    database.createTable(keyedDef());
    database.createTable(plainDef());
    EXPECT_EQ(sessionsOn(m_address, 0), QStringList());
    {
        Table table(database, QStringLiteral("Keyed"));
        Table plain(database, QStringLiteral("Plain"));
        table.open();
        plain.open();
        addKeyed(table, 1, 1);
        // Both tables share one session.
        EXPECT_EQ(sessionsOn(m_address, 1), QStringList {QStringLiteral("Rivola")});
        table.close();
        EXPECT_EQ(sessionsOn(m_address, 1), QStringList {QStringLiteral("Rivola")}) << "Plain is still open";
    }
    EXPECT_EQ(sessionsOn(m_address, 0), QStringList());
}

} // namespace
} // namespace rivola
