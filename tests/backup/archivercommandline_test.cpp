// The backup's command lines read back by the archiver libraries' parser: every name comes back
// exactly, whatever characters it holds.
#include "backup/archiveerrors.h"
#include "backup/archivers.h"
#include "platform/archivers/archivecore.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivola {
namespace {

// Names that once ended a quoted piece early, or would if the quoting were naive.
const QString kNames[] = {
    QStringLiteral("plain"),
    QStringLiteral("with space"),
    QStringLiteral("a\"b"),
    QStringLiteral("a\" \"b"),
    QStringLiteral("\"quoted\""),
    QStringLiteral("it's"),
    QStringLiteral("back\\slash"),
    QStringLiteral("ends in \\"),
    QStringLiteral("ends in \\\\"),
    QStringLiteral("slash before quote \\\""),
    QStringLiteral("100% %TEMP%"),
    QStringLiteral("データ \"引直\" 100%\\"),
    QStringLiteral("引直計算\tタブ"),
};

TArchiverOptions RestoreOptions()
{
    TArchiverOptions options;
    options.set(Sw::jso, 1);
    options.set(Sw::jse, 0);
    options.set(Sw::x, 0);
    return options;
}

// A list gtest can print.
std::vector<std::string> Texts(const QStringList& list)
{
    std::vector<std::string> texts;
    for (const QString& text : list)
        texts.push_back(text.toStdString());
    return texts;
}

arc::Command Parsed(const QString& line)
{
    arc::Command command;
    QString error;
    EXPECT_TRUE(arc::ParseCommandLine(line, command, error)) << error.toStdString();
    return command;
}

TEST(ArchiverCommandLine, QuotingEscapesOnlyQuotesAndTheBackslashesBeforeThem)
{
    const struct {
        QString piece;
        QString quoted;
    } cases[] = {
        {QStringLiteral("/tmp/a b/"), QStringLiteral("\"/tmp/a b/\"")},
        {QStringLiteral("C:\\dir\\file"), QStringLiteral("\"C:\\dir\\file\"")},
        {QStringLiteral("a\"b"), QStringLiteral("\"a\\\"b\"")},
        {QStringLiteral("a\\\"b"), QStringLiteral("\"a\\\\\\\"b\"")},
        {QStringLiteral("dir\\"), QStringLiteral("\"dir\\\\\"")},
        {QStringLiteral("100%'"), QStringLiteral("\"100%'\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCmdOpt::Quoted(c.piece), c.quoted) << c.piece.toStdString();
}

// Each name as the archive, as the folder and as a file, in the lines of both kinds.
TEST(ArchiverCommandLine, EveryNameComesBackFromTheParser)
{
    for (const QString& name : kNames) {
        SCOPED_TRACE(name.toStdString());
        TArchiverCall call;
        call.archive = QStringLiteral("/b/") + name + QStringLiteral(".LZH");
        call.folder = QStringLiteral("/db/") + name;
        call.files = QStringList {QStringLiteral("/db/") + name + QStringLiteral("/SinseiT13.dat"), name};

        const arc::Command lzh
            = Parsed(TLha32::CommandLine(QStringLiteral("x"), RestoreOptions(), call, TResFileUsage::ruOnUnpack));
        EXPECT_EQ(lzh.verb.toStdString(), "x");
        EXPECT_EQ(Texts(lzh.switches), (std::vector<std::string> {"-+", "-x0", "-jse0", "-jso1"}));
        EXPECT_EQ(lzh.archive.toStdString(), call.archive.toStdString());
        EXPECT_EQ(lzh.folder.toStdString(), call.folder.toStdString() + "/");
        EXPECT_EQ(Texts(lzh.files), Texts(call.files));

        TArchiverOptions cabOptions;
        cabOptions.w = QStringLiteral("/w/") + name;
        const arc::Command cab
            = Parsed(TCab32::CommandLine(QStringLiteral("-a"), cabOptions, call, TResFileUsage::ruOnPack));
        EXPECT_EQ(cab.verb.toStdString(), "-a");
        EXPECT_EQ(Texts(cab.switches), (std::vector<std::string> {"-h/w/" + name.toStdString() + "/"}));
        EXPECT_EQ(cab.archive.toStdString(), call.archive.toStdString());
        EXPECT_EQ(cab.folder.toStdString(), call.folder.toStdString() + "/");
        EXPECT_EQ(Texts(cab.files), Texts(call.files));
    }
}

// The same names handed over in a response file, itself in a folder of such a name.
TEST(ArchiverCommandLine, ResponseFileGivesBackEveryName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : kNames) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QDir(dir.path()).mkpath(name));
        TArchiverOptions options = RestoreOptions();
        options.ResFileName = dir.path() + QLatin1Char('/') + name + QStringLiteral("/@names ") + name;
        TArchiverCall call;
        call.archive = name + QStringLiteral(".LZH");
        call.files
            = QStringList {QStringLiteral(" ") + name, name + QStringLiteral(" "), QStringLiteral("/db/") + name};

        const QString line = TLha32::CommandLine(QStringLiteral("x"), options, call, TResFileUsage::ruOnUnpack);
        SCOPED_TRACE(line.toStdString());
        const arc::Command command = Parsed(line);
        EXPECT_EQ(command.archive.toStdString(), call.archive.toStdString());
        EXPECT_EQ(Texts(command.files), Texts(call.files));
    }
    // A line break would split a name in two: such a name is refused, not cut.
    TArchiverOptions options = RestoreOptions();
    options.ResFileName = dir.path() + QStringLiteral("/names");
    TArchiverCall call;
    call.archive = QStringLiteral("a.LZH");
    call.files = QStringList {QStringLiteral("a\nb")};
    EXPECT_THROW(TLha32::CommandLine(QStringLiteral("x"), options, call, TResFileUsage::ruOnUnpack), EArchiver);
}

} // namespace
} // namespace rivola
