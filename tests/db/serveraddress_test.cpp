// A server's address taken apart for the database folder dialog and put together again: every
// part and option survives the round, characters that would change the address's meaning are
// encoded, a password never comes through, and bad parts name their field.
#include "platform/dbengine/serveraddress.h"

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(ServerAddressTest, AddressesComeApartIntoTheirParts)
{
    struct Case {
        const char* address;
        const char* host;
        const char* port;
        const char* database;
        const char* user;
        const char* options;
    };
    const Case cases[] = {
        {"postgresql://clerk@db.office.example:5433/rivola?sslmode=require", "db.office.example", "5433", "rivola",
            "clerk", "sslmode=require"},
        {"postgres://clerk:secret@db.office.example/rivola?password=x&connect_timeout=5", "db.office.example", "",
            "rivola", "clerk", "connect_timeout=5"},
        {"postgresql://[::1]:5432/rivola", "::1", "5432", "rivola", "", ""},
        {"postgresql:///rivola_test?host=/tmp/sock%20dir&user=nobody", "/tmp/sock dir", "", "rivola_test", "nobody",
            ""},
        {"postgresql://j%C3%BAlia@h/%E4%BA%8B%E5%8B%99%E6%89%80", "h", "", "事務所", "júlia", ""},
        {"postgresql://a,b:5432/db", "a,b:5432", "", "db", "", ""},
    };
    for (const Case& c : cases) {
        const ServerAddress parts = ServerAddress::parse(QString::fromUtf8(c.address));
        EXPECT_EQ(parts.host, QString::fromUtf8(c.host)) << c.address;
        EXPECT_EQ(parts.port, QString::fromUtf8(c.port)) << c.address;
        EXPECT_EQ(parts.database, QString::fromUtf8(c.database)) << c.address;
        EXPECT_EQ(parts.user, QString::fromUtf8(c.user)) << c.address;
        EXPECT_EQ(parts.options, QString::fromUtf8(c.options)) << c.address;
    }
}

TEST(ServerAddressTest, PartsMakeAnAddressThatComesApartIntoTheSameParts)
{
    const ServerAddress typed[] = {
        {QStringLiteral("db.office.example"), QStringLiteral("5433"), QStringLiteral("rivola"), QStringLiteral("clerk"),
            QStringLiteral("sslmode=verify-full  sslrootcert=/etc/ssl/office.crt")},
        {QStringLiteral("/var/run/postgresql"), QStringLiteral("5432"), QStringLiteral("事務所"),
            QStringLiteral("a@b:c/d?"), QString()},
        {QStringLiteral("fe80::1"), QString(), QStringLiteral("rivola"), QString(), QStringLiteral("a=1&b=x&y")},
        {QString(), QString(), QStringLiteral("rivola"), QString(), QString()},
    };
    for (const ServerAddress& parts : typed) {
        const QString address = parts.address();
        const ServerAddress back = ServerAddress::parse(address);
        EXPECT_EQ(back.host, parts.host) << address.toStdString();
        EXPECT_EQ(back.port, parts.port) << address.toStdString();
        EXPECT_EQ(back.database, parts.database) << address.toStdString();
        EXPECT_EQ(back.user, parts.user) << address.toStdString();
        EXPECT_EQ(ServerAddress::parse(back.address()).address(), address) << address.toStdString();
    }
    EXPECT_EQ(typed[0].address(),
        QStringLiteral("postgresql://clerk@db.office.example:5433/rivola?sslmode=verify-full&"
                       "sslrootcert=%2Fetc%2Fssl%2Foffice.crt"));
}

TEST(ServerAddressTest, APasswordNeverBecomesPartOfTheAddress)
{
    ServerAddress parts = ServerAddress::parse(QStringLiteral("postgresql://clerk:hunter2@h/db?password=hunter2"));
    EXPECT_FALSE(parts.address().contains(QStringLiteral("hunter2")));
    parts.options = QStringLiteral("sslmode=require password=hunter2");
    EXPECT_FALSE(parts.address().contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(parts.problem().isEmpty());
}

TEST(ServerAddressTest, PartsThatMakeNoAddressNameTheirField)
{
    struct Case {
        ServerAddress parts;
        const char* problem;
    };
    const Case cases[] = {
        {{QStringLiteral("h"), QString(), QStringLiteral(" "), QString(), QString()},
            "データベース名を入力して下さい。"},
        {{QStringLiteral("h"), QStringLiteral("0"), QStringLiteral("db"), QString(), QString()},
            "ポート番号は 1 から 65535 までの数字で入力して下さい。"},
        {{QStringLiteral("h"), QStringLiteral("65536"), QStringLiteral("db"), QString(), QString()},
            "ポート番号は 1 から 65535 までの数字で入力して下さい。"},
        {{QStringLiteral("h"), QStringLiteral("54x"), QStringLiteral("db"), QString(), QString()},
            "ポート番号は 1 から 65535 までの数字で入力して下さい。"},
        {{QStringLiteral("h"), QString(), QStringLiteral("db"), QString(), QStringLiteral("sslmode")},
            "接続オプションは「名前=値」の形で入力して下さい（sslmode）。"},
        {{QStringLiteral("h"), QStringLiteral("65535"), QStringLiteral("db"), QString(),
             QStringLiteral("sslmode=require")},
            ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parts.problem(), QString::fromUtf8(c.problem)) << c.problem;
}

} // namespace
} // namespace rivola
