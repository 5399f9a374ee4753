// The two archiver libraries through their C entries, checked against the standard tools: lhasa's
// "lha" reads our LZH archives, libgcab's "gcab" our CAB archives.
#include "platform/archivers/archiverapi.h"
#include "platform/archivers/lh5encoder.h"
#include "platform/archivers/lzhwriter.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace rivola {
namespace {

using test::WriteFile;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct ToolRun {
    int exitCode = -1;
    QString out;
};

ToolRun RunTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish (is it installed?)";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAll());
    return run;
}

// One of the libraries, loaded from the program folder.
class Archiver {
public:
    Archiver(const char* file, const char* prefix)
        : m_library(test::ProgramPath(QString::fromLatin1(file)))
        , m_prefix(prefix)
    {
        if (!m_library.load())
            ADD_FAILURE() << m_library.errorString().toStdString();
    }

    template <typename F> F entry(const char* suffix)
    {
        const QByteArray name = m_prefix + suffix;
        auto function = reinterpret_cast<F>(m_library.resolve(name.constData()));
        if (!function)
            ADD_FAILURE() << "missing entry " << name.constData();
        return function;
    }

    int command(const QString& line, QString* output = nullptr)
    {
        char buffer[4096] = "";
        const int result = entry<ArcCommandEntry>("")(nullptr, line.toLocal8Bit().constData(), buffer, sizeof buffer);
        if (output)
            *output = QString::fromLocal8Bit(buffer);
        return result;
    }

    // Every name FindFirst / FindNext report, with its size.
    QStringList listing(const QString& archive)
    {
        void* handle = entry<ArcOpenArchiveEntry>("OpenArchive")(nullptr, archive.toLocal8Bit().constData(), 0);
        if (!handle)
            return {QStringLiteral("<not opened>")};
        QStringList names;
        IndividualInfo info {};
        for (int r = entry<ArcFindFirstEntry>("FindFirst")(handle, "*", &info); r == 0;
             r = entry<ArcFindNextEntry>("FindNext")(handle, &info))
            names << QString::fromLocal8Bit(info.szFileName) + QLatin1Char('=') + QString::number(info.dwOriginalSize);
        EXPECT_EQ(entry<ArcCloseArchiveEntry>("CloseArchive")(handle), 0);
        return names;
    }

    bool check(const QString& archive)
    {
        return entry<ArcCheckArchiveEntry>("CheckArchive")(archive.toLocal8Bit().constData(), 0) != 0;
    }

private:
    QLibrary m_library;
    QByteArray m_prefix;
};

Archiver& Lzh()
{
    static Archiver lzh("libunlha32.so", "Unlha");
    return lzh;
}

Archiver& Cab()
{
    static Archiver cab("libcab32.so", "Cab");
    return cab;
}

QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

// Contents that reach the coder's corners: nothing, one byte, runs longer than a match, text,
// data that does not compress (stored), every byte value, and more codes than one block holds.
struct Content {
    const char* name;
    QByteArray bytes;
};

std::vector<Content> Contents()
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "山田太郎 サンプル信販 " + QByteArray::number(i * 7919 % 10007) + "\r\n";
    QByteArray mixed;
    for (int i = 0; i < 300; ++i)
        mixed += RandomBytes(97, static_cast<quint32>(i % 11)) + QByteArray(i % 300, 'z');
    QByteArray allBytes;
    for (int i = 0; i < 256 * 40; ++i)
        allBytes += static_cast<char>((i * 37 + i / 256) & 0xFF);
    return {
        {"empty.dat", QByteArray()},
        {"one.dat", QByteArray("x")},
        {"run.dat", QByteArray(100000, 'a')},
        {"text.idx", text},
        {"random.blb", RandomBytes(70000, 7)},
        {"mixed.dat", mixed},
        {"bytes.dat", allBytes},
    };
}

QString PackLine(const QString& verb, const QString& archive, const QStringList& files)
{
    QString line = verb + QStringLiteral(" -+ -c0 -m0 -n1 -p1 -jso1  \"") + archive + QLatin1Char('"');
    for (const QString& file : files)
        line += QStringLiteral(" \"") + file + QLatin1Char('"');
    return line + QLatin1Char(' ');
}

class ArchiverLibs : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    QStringList writeContents()
    {
        QStringList files;
        for (const Content& content : Contents()) {
            WriteFile(path(QStringLiteral("src/") + QLatin1String(content.name)), content.bytes);
            files << path(QStringLiteral("src/") + QLatin1String(content.name));
        }
        return files;
    }

    void expectSameFiles(const QString& folder)
    {
        for (const Content& content : Contents()) {
            const QByteArray got = ReadAll(QDir(folder).filePath(QLatin1String(content.name)));
            EXPECT_EQ(got.size(), content.bytes.size()) << content.name;
            EXPECT_TRUE(got == content.bytes) << content.name << " differs";
        }
    }

    QTemporaryDir m_dir;
};

TEST(Crc16, MatchesTheCheckValueOfTheArcPolynomial)
{
    const QByteArray check("123456789");
    EXPECT_EQ(lzh::Crc16(reinterpret_cast<const unsigned char*>(check.constData()), 9), 0xBB3D);
}

TEST_F(ArchiverLibs, LzhArchiveIsListedTestedAndExtractedByLhaByteForByte)
{
    const QStringList files = writeContents();
    const QString archive = path(QStringLiteral("BAK_R.LZH"));
    QString output;
    ASSERT_EQ(Lzh().command(PackLine(QStringLiteral("u"), archive, files), &output), 0) << output.toStdString();

    const ToolRun list = RunTool(QStringLiteral("lha"), {QStringLiteral("-l"), archive}, m_dir.path());
    EXPECT_EQ(list.exitCode, 0) << list.out.toStdString();
    for (const Content& content : Contents())
        EXPECT_TRUE(list.out.contains(QLatin1String(content.name))) << content.name << "\n" << list.out.toStdString();
    const ToolRun verify = RunTool(QStringLiteral("lha"), {QStringLiteral("-t"), archive}, m_dir.path());
    EXPECT_EQ(verify.exitCode, 0) << verify.out.toStdString();
    EXPECT_FALSE(verify.out.contains(QStringLiteral("error"), Qt::CaseInsensitive)) << verify.out.toStdString();

    QDir().mkpath(path(QStringLiteral("byLha")));
    const ToolRun extract
        = RunTool(QStringLiteral("lha"), {QStringLiteral("-xq"), archive}, path(QStringLiteral("byLha")));
    EXPECT_EQ(extract.exitCode, 0) << extract.out.toStdString();
    expectSameFiles(path(QStringLiteral("byLha")));

    // The compressible members are coded with -lh5- under level-2 headers (byte 20 of a header).
    const QByteArray bytes = ReadAll(archive);
    EXPECT_EQ(bytes.mid(2, 5), QByteArray("-lh0-")) << "the empty file comes first and is stored";
    EXPECT_EQ(bytes.at(20), 2);
    EXPECT_TRUE(bytes.contains("-lh5-"));
    EXPECT_EQ(bytes.back(), '\0') << "the archive ends with a zero byte";
    EXPECT_LT(bytes.size(), 400000) << "the text and the runs compress";
}

TEST_F(ArchiverLibs, CabArchiveIsListedAndExtractedByGcabByteForByte)
{
    const QStringList files = writeContents();
    const QString archive = path(QStringLiteral("BAK_R.CAB"));
    QString line = QStringLiteral("-a -i  \"") + archive + QLatin1Char('"');
    for (const QString& file : files)
        line += QStringLiteral(" \"") + file + QLatin1Char('"');
    QString output;
    ASSERT_EQ(Cab().command(line + QLatin1Char(' '), &output), 0) << output.toStdString();

    const ToolRun list = RunTool(QStringLiteral("gcab"), {QStringLiteral("-l"), archive}, m_dir.path());
    EXPECT_EQ(list.exitCode, 0) << list.out.toStdString();
    for (const Content& content : Contents())
        EXPECT_TRUE(list.out.contains(QLatin1String(content.name))) << content.name;
    QDir().mkpath(path(QStringLiteral("byGcab")));
    const ToolRun extract
        = RunTool(QStringLiteral("gcab"), {QStringLiteral("-x"), archive}, path(QStringLiteral("byGcab")));
    EXPECT_EQ(extract.exitCode, 0) << extract.out.toStdString();
    expectSameFiles(path(QStringLiteral("byGcab")));

    // And our own extraction of it.
    QDir().mkpath(path(QStringLiteral("ours")));
    ASSERT_EQ(Cab().command(
                  QStringLiteral("-x -o -i -j  \"%1\" \"%2/\" ").arg(archive, path(QStringLiteral("ours"))), &output),
        0)
        << output.toStdString();
    expectSameFiles(path(QStringLiteral("ours")));
}

TEST_F(ArchiverLibs, LzhExtractLinePutsEveryEntryIntoTheDestination)
{
    const QStringList files = writeContents();
    const QString archive = path(QStringLiteral("a.LZH"));
    ASSERT_EQ(Lzh().command(PackLine(QStringLiteral("u"), archive, files)), 0);
    QDir().mkpath(path(QStringLiteral("db")));
    QString output;
    EXPECT_EQ(Lzh().command(QStringLiteral("x -+ -c1 -m1 -n1 -x0 -jse0 -jso1  \"%1\" \"%2/\" ")
                                .arg(archive, path(QStringLiteral("db"))),
                  &output),
        0)
        << output.toStdString();
    expectSameFiles(path(QStringLiteral("db")));
}

// Archives of other programs: larger windows (-lh6-, -lh7-), folders in names, Shift-JIS names.
TEST_F(ArchiverLibs, ReadsMembersOfOtherProgramsFlatIntoTheDestination)
{
    const QByteArray text = Contents()[3].bytes;
    QByteArray archive;
    archive += lzh::LzhMember("sub/six.dat", text, 1700000000, {15, 0});
    archive += lzh::LzhMember("seven.dat", text.repeated(3), 1700000000, {16, 0});
    archive += lzh::LzhMember("\x83\x65\x83\x58\x83\x67.dat", "sjis", 1700000000); // "テスト.dat"
    archive += '\0';
    WriteFile(path(QStringLiteral("other.lzh")), archive);
    EXPECT_TRUE(archive.contains("-lh6-") && archive.contains("-lh7-"));

    const ToolRun verify
        = RunTool(QStringLiteral("lha"), {QStringLiteral("-t"), path(QStringLiteral("other.lzh"))}, m_dir.path());
    EXPECT_EQ(verify.exitCode, 0) << verify.out.toStdString();

    QDir().mkpath(path(QStringLiteral("out")));
    QString output;
    ASSERT_EQ(Lzh().command(QStringLiteral("x -+ -x0 -jse0 -jso1  \"%1\" \"%2/\" ")
                                .arg(path(QStringLiteral("other.lzh")), path(QStringLiteral("out")))),
        0);
    QStringList names = QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    EXPECT_EQ(
        names, (QStringList {QStringLiteral("seven.dat"), QStringLiteral("six.dat"), QStringLiteral("テスト.dat")}));
    EXPECT_TRUE(ReadAll(path(QStringLiteral("out/six.dat"))) == text);
    EXPECT_TRUE(ReadAll(path(QStringLiteral("out/seven.dat"))) == text.repeated(3));
    EXPECT_EQ(ReadAll(path(QStringLiteral("out/テスト.dat"))), QByteArray("sjis"));
}

TEST_F(ArchiverLibs, JapaneseFileNamesAreStoredInShiftJis)
{
    WriteFile(path(QStringLiteral("src/債務者.dat")), "abc");
    const QString archive = path(QStringLiteral("j.LZH"));
    ASSERT_EQ(Lzh().command(PackLine(QStringLiteral("u"), archive, {path(QStringLiteral("src/債務者.dat"))})), 0);
    EXPECT_TRUE(ReadAll(archive).contains(QByteArray("\x8d\xc2\x96\xb1\x8e\xd2.dat"))); // 債務者 in code page 932
    EXPECT_EQ(Lzh().listing(archive),
        (QStringList {QString::fromLocal8Bit("\x8d\xc2\x96\xb1\x8e\xd2.dat") + QStringLiteral("=3")}));
}

TEST_F(ArchiverLibs, LookupEntriesListAndCheck)
{
    WriteFile(path(QStringLiteral("src/a.dat")), "12345");
    WriteFile(path(QStringLiteral("src/b.idx")), QByteArray(3000, 'b'));
    const QString lzhArchive = path(QStringLiteral("l.LZH"));
    const QString cabArchive = path(QStringLiteral("c.CAB"));
    const QStringList files {path(QStringLiteral("src/a.dat")), path(QStringLiteral("src/b.idx"))};
    ASSERT_EQ(Lzh().command(PackLine(QStringLiteral("u"), lzhArchive, files)), 0);
    ASSERT_EQ(Cab().command(QStringLiteral("-a \"%1\" \"%2\" \"%3\"").arg(cabArchive, files[0], files[1])), 0);

    const QStringList expected {QStringLiteral("a.dat=5"), QStringLiteral("b.idx=3000")};
    EXPECT_EQ(Lzh().listing(lzhArchive), expected);
    EXPECT_EQ(Cab().listing(cabArchive), expected);
    EXPECT_TRUE(Lzh().check(lzhArchive));
    EXPECT_TRUE(Cab().check(cabArchive));
    // Each library reads only its own kind.
    EXPECT_FALSE(Lzh().check(cabArchive));
    EXPECT_FALSE(Cab().check(lzhArchive));
    EXPECT_EQ(
        Lzh().entry<ArcOpenArchiveEntry>("OpenArchive")(nullptr, cabArchive.toLocal8Bit().constData(), 0), nullptr);

    // A handle that was never given out, or is closed already, is refused.
    int notAHandle = 0;
    EXPECT_NE(Lzh().entry<ArcCloseArchiveEntry>("CloseArchive")(&notAHandle), 0);
    IndividualInfo info {};
    EXPECT_NE(Lzh().entry<ArcFindFirstEntry>("FindFirst")(&notAHandle, "*", &info), 0);
}

// Damaged or foreign files: the extraction fails (non-zero), the check says no, and nothing is
// written into the destination.
TEST_F(ArchiverLibs, DamagedArchivesFailWithoutWritingAnything)
{
    WriteFile(path(QStringLiteral("src/SinseiT13.dat")), Contents()[3].bytes);
    const QString good = path(QStringLiteral("good.LZH"));
    ASSERT_EQ(Lzh().command(PackLine(QStringLiteral("u"), good, {path(QStringLiteral("src/SinseiT13.dat"))})), 0);
    const QByteArray bytes = ReadAll(good);
    const int headerSize = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);

    QByteArray flipped = bytes;
    for (int i = headerSize + 100; i < headerSize + 110; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    QByteArray wrongCrc = bytes; // the data's CRC-16 changed, the header's own CRC made right again
    wrongCrc[21] = static_cast<char>(wrongCrc[21] ^ 0x01);
    wrongCrc[27] = 0;
    wrongCrc[28] = 0;
    const std::uint16_t headerCrc = lzh::Crc16(
        reinterpret_cast<const unsigned char*>(wrongCrc.constData()), static_cast<std::size_t>(headerSize));
    wrongCrc[27] = static_cast<char>(headerCrc & 0xFF);
    wrongCrc[28] = static_cast<char>(headerCrc >> 8);
    QByteArray badHeaderCrc = bytes;
    badHeaderCrc[15] = static_cast<char>(badHeaderCrc[15] ^ 0x01); // the time changed, the header CRC not

    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"truncated", bytes.left(bytes.size() / 2)},
        {"flipped bytes", flipped},
        {"wrong data CRC", wrongCrc},
        {"wrong header CRC", badHeaderCrc},
        {"text file", QByteArray("これは書庫ではありません。\r\n").repeated(20)},
        {"empty file", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = path(QStringLiteral("bad.LZH"));
        WriteFile(archive, c.content);
        const QString out = path(QStringLiteral("out_") + QString::number(qHash(QLatin1String(c.name))));
        QDir().mkpath(out);
        QString output;
        EXPECT_NE(Lzh().command(
                      QStringLiteral("x -+ -c1 -m1 -n1 -x0 -jse0 -jso1  \"%1\" \"%2/\" ").arg(archive, out), &output),
            0);
        EXPECT_FALSE(output.isEmpty());
        EXPECT_FALSE(Lzh().check(archive));
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// Whatever path an entry names, it lands under its own file name directly in the destination; an
// entry that is no plain file, or has no usable name, fails the extraction before anything is
// written.
TEST_F(ArchiverLibs, ExtractionNeverWritesOutsideTheDestination)
{
    const struct {
        const char* name;
        QByteArray archive;
        int result; // 0 or non-zero
        QStringList landed;
    } cases[] = {
        {"parent folder", lzh::LzhMember("../x", "up", 0) + '\0', 0, {QStringLiteral("x")}},
        {"absolute", lzh::LzhMember("/etc/x", "abs", 0) + '\0', 0, {QStringLiteral("x")}},
        {"backslashes and a drive", lzh::LzhMember("C:\\..\\..\\y", "win", 0) + '\0', 0, {QStringLiteral("y")}},
        {"symbolic link",
            lzh::LzhMember("SinseiT13.dat", "", 0) + lzh::LzhMember("link|/etc/passwd", "", 0, {13, 0120777}) + '\0', 1,
            {}},
        {"only dots", lzh::LzhMember("..", "dots", 0) + '\0', 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString archive = root.filePath(QStringLiteral("t.LZH"));
        WriteFile(archive, c.archive);
        const QString dest = root.filePath(QStringLiteral("a/b/dest"));
        QDir().mkpath(dest);
        const int result = Lzh().command(QStringLiteral("x -+ -x0 -jse0 -jso1  \"%1\" \"%2/\" ").arg(archive, dest));
        EXPECT_EQ(result != 0, c.result != 0) << result;
        EXPECT_EQ(
            QDir(dest).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), c.landed);
        EXPECT_EQ(QDir(root.filePath(QStringLiteral("a/b"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("dest")});
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("a/b/x"))));
    }
}

TEST_F(ArchiverLibs, ALinkAtTheTargetNameIsReplacedNotFollowed)
{
    WriteFile(path(QStringLiteral("outside.txt")), "keep");
    QDir().mkpath(path(QStringLiteral("dest")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.txt")), path(QStringLiteral("dest/x"))));
    WriteFile(path(QStringLiteral("t.LZH")), lzh::LzhMember("x", "new", 0) + '\0');
    ASSERT_EQ(Lzh().command(QStringLiteral("x -jse0 -jso1 \"%1\" \"%2/\"")
                                .arg(path(QStringLiteral("t.LZH")), path(QStringLiteral("dest")))),
        0);
    EXPECT_EQ(ReadAll(path(QStringLiteral("outside.txt"))), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("dest/x"))).isSymLink());
    EXPECT_EQ(ReadAll(path(QStringLiteral("dest/x"))), QByteArray("new"));
}

TEST_F(ArchiverLibs, CommandErrorsAreNonZeroAndKeepAnExistingArchive)
{
    WriteFile(path(QStringLiteral("a.dat")), "a");
    const QString archive = path(QStringLiteral("keep.LZH"));
    ASSERT_EQ(Lzh().command(PackLine(QStringLiteral("u"), archive, {path(QStringLiteral("a.dat"))})), 0);
    const QByteArray before = ReadAll(archive);

    const struct {
        const char* name;
        QString line;
    } cases[] = {
        {"unknown verb", QStringLiteral("z \"%1\" \"%2\"").arg(archive, path(QStringLiteral("a.dat")))},
        {"empty line", QString()},
        {"file missing", PackLine(QStringLiteral("u"), archive, {path(QStringLiteral("missing.dat"))})},
        {"no archive", QStringLiteral("u -jso1")},
        {"response file missing", QStringLiteral("u \"%1\" \"@%2\"").arg(archive, path(QStringLiteral("none.txt")))},
        {"destination missing",
            QStringLiteral("x -jse0 -jso1 \"%1\" \"%2/\"").arg(archive, path(QStringLiteral("nowhere")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString output;
        EXPECT_NE(Lzh().command(c.line, &output), 0);
        EXPECT_FALSE(output.isEmpty());
        EXPECT_TRUE(ReadAll(archive) == before);
    }
}

TEST_F(ArchiverLibs, PackingAgainAddsAndReplacesMembers)
{
    WriteFile(path(QStringLiteral("a.dat")), "first");
    WriteFile(path(QStringLiteral("b.dat")), "bee");
    WriteFile(path(QStringLiteral("list.txt")), "\"" + path(QStringLiteral("b.dat")).toLocal8Bit() + "\"\r\n");
    for (Archiver* archiver : {&Lzh(), &Cab()}) {
        const bool lzh = archiver == &Lzh();
        const QString archive = path(lzh ? QStringLiteral("u.LZH") : QStringLiteral("u.CAB"));
        const QString verb = lzh ? QStringLiteral("u") : QStringLiteral("-a");
        WriteFile(path(QStringLiteral("a.dat")), "first");
        ASSERT_EQ(
            archiver->command(QStringLiteral("%1 \"%2\" \"%3\"").arg(verb, archive, path(QStringLiteral("a.dat")))), 0);
        WriteFile(path(QStringLiteral("a.dat")), "second!");
        ASSERT_EQ(
            archiver->command(QStringLiteral("%1 \"%2\" \"%3\" \"@%4\"")
                                  .arg(verb, archive, path(QStringLiteral("a.dat")), path(QStringLiteral("list.txt")))),
            0);
        EXPECT_EQ(archiver->listing(archive), (QStringList {QStringLiteral("a.dat=7"), QStringLiteral("b.dat=3")}));
    }
}

} // namespace
} // namespace rivola
