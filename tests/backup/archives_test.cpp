#include "backup/archiveerrors.h"
#include "backup/archives.h"
#include "tests/support/testpaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using test::WriteFile;

QString Sep()
{
    return QDir::separator();
}

// Points the libraries at a folder for one test and unloads them before and after.
class LibraryFolder {
public:
    explicit LibraryFolder(const QString& folder)
    {
        LhaDll().FreeDLL();
        CabDll().FreeDLL();
        SetArchiverLibraryFolder(folder);
    }
    ~LibraryFolder()
    {
        LhaDll().FreeDLL();
        CabDll().FreeDLL();
        SetArchiverLibraryFolder(test::ProgramDir());
    }
};

class Archives : public ::testing::Test {
protected:
    void SetUp() override { SetArchiverLibraryFolder(test::ProgramDir()); }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // The database folder of the backup: three table files and files the masks leave out.
    QString makeDatabase()
    {
        const QString db = path(QStringLiteral("RivolaDB"));
        WriteFile(db + QStringLiteral("/SinseiT13.dat"), "cases");
        WriteFile(db + QStringLiteral("/SinseiT32.dat"), "history");
        WriteFile(db + QStringLiteral("/CSConM.idx"), "index");
        WriteFile(db + QStringLiteral("/Opcfg.blb"), "blob");
        WriteFile(db + QStringLiteral("/DBCreate.ini"), "lock");
        WriteFile(db + QStringLiteral("/x.NET"), "net");
        return db + Sep();
    }

    static TArchiverOptions BackupPackOptions()
    {
        TArchiverOptions options;
        options.set(Sw::c, 0);
        options.set(Sw::m, 0);
        options.set(Sw::n, 1);
        options.set(Sw::jso, 1);
        return options;
    }

    static TArchiverOptions RestoreOptions()
    {
        TArchiverOptions options;
        options.set(Sw::jso, 1);
        options.set(Sw::jse, 0);
        options.set(Sw::x, 0);
        options.set(Sw::n, 1);
        options.set(Sw::c, 1);
        options.set(Sw::m, 1);
        return options;
    }

    static QStringList Masks(const QString& db)
    {
        return {db + QStringLiteral("*.dat"), db + QStringLiteral("*.idx"), db + QStringLiteral("*.blb")};
    }

    QTemporaryDir m_dir;
};

// The lines the backup sends, blank for blank, and what they make.
TEST_F(Archives, BackupCommandLinesAreWrittenExactly)
{
    const QString db = makeDatabase();
    const QString q = QStringLiteral("\"");
    const QString files = q + db + QStringLiteral("CSConM.idx") + q + QLatin1Char(' ') + q + db
        + QStringLiteral("Opcfg.blb") + q + QLatin1Char(' ') + q + db + QStringLiteral("SinseiT13.dat") + q
        + QLatin1Char(' ') + q + db + QStringLiteral("SinseiT32.dat") + q;

    TArchiveFile lzh;
    lzh.setFileName(path(QStringLiteral("BAK.LZH")));
    lzh.setOutputSize(8192);
    lzh.Options() = BackupPackOptions();
    ASSERT_EQ(lzh.PackFiles(nullptr, nullptr, Masks(db), QString()), 0) << lzh.OutputText().toStdString();
    EXPECT_EQ(lzh.CommandLine(),
        QStringLiteral("u -+ -c0 -m0 -n1 -p1 -jso1  \"") + path(QStringLiteral("BAK.LZH")) + QStringLiteral("\" ")
            + files + QLatin1Char(' '));
    EXPECT_FALSE(lzh.OutputText().isEmpty()) << "the library's output reaches the buffer";

    TArchiveFile cab;
    cab.setFileName(path(QStringLiteral("BAK.CAB")));
    cab.setOutputSize(8192);
    cab.Options() = BackupPackOptions();
    ASSERT_EQ(cab.PackFiles(nullptr, nullptr, Masks(db), QString()), 0);
    EXPECT_EQ(cab.CommandLine(),
        QStringLiteral("-a -i  \"") + path(QStringLiteral("BAK.CAB")) + QStringLiteral("\" ") + files
            + QLatin1Char(' '));

    const QString restored = path(QStringLiteral("restored")) + Sep();
    QDir().mkpath(restored);
    TArchiveFile extract;
    extract.setFileName(path(QStringLiteral("BAK.LZH")));
    extract.setOutputSize(8192);
    extract.Options() = RestoreOptions();
    ASSERT_EQ(extract.ExtractFiles(nullptr, nullptr, {}, restored), 0);
    EXPECT_EQ(extract.CommandLine(),
        QStringLiteral("x -+ -c1 -m1 -n1 -x0 -jse0 -jso1  \"") + path(QStringLiteral("BAK.LZH"))
            + QStringLiteral("\" \"") + restored + QStringLiteral("\" "));
    QStringList names = QDir(restored).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("CSConM.idx"), QStringLiteral("Opcfg.blb"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("SinseiT32.dat")}));

    // A CAB extraction names the archive by its full path.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    TArchiveFile cabExtract;
    cabExtract.setFileName(QStringLiteral("BAK.CAB"));
    cabExtract.Options() = RestoreOptions();
    ASSERT_EQ(cabExtract.ExtractFiles(nullptr, nullptr, {}, restored), 0);
    QDir::setCurrent(previous);
    EXPECT_EQ(cabExtract.CommandLine(),
        QStringLiteral("-x -o -i -j  \"") + path(QStringLiteral("BAK.CAB")) + QStringLiteral("\" \"") + restored
            + QStringLiteral("\" "));
}

TEST_F(Archives, SwitchesAreWrittenInTheirFixedOrder)
{
    TArchiverOptions options;
    options.set(Sw::gw, 3);
    options.set(Sw::jso, 1);
    options.set(Sw::a, 0);
    options.set(Sw::jse, 2);
    options.w = QStringLiteral("/tmp/work");
    options.jo = QStringLiteral("20240101");
    options.jx = QStringList {QStringLiteral("*.bak"), QStringLiteral("*.tmp")};
    options.gr = QStringLiteral("g");
    options.UserOptions = QStringLiteral("-zz");
    options.UserFileList = QStringLiteral("tail");
    TArchiverCall call;
    call.archive = QStringLiteral("a.lzh");
    call.folder = QStringLiteral("/base");
    call.files = QStringList {QStringLiteral("f 1"), QStringLiteral("f2")};
    EXPECT_EQ(TLha32::CommandLine(QStringLiteral("u"), options, call, TResFileUsage::ruOnPack),
        QStringLiteral("u -+ -a0 \"-w/tmp/work/\" \"-jo20240101\" -jse2 -jso1 \"-jx*.bak\" \"-jx*.tmp\" \"-grg\" -gw3 "
                       "-zz \"a.lzh\" \"/base/\" \"f 1\" \"f2\" tail"));

    // An owner window for progress writes n as 1.
    call.progressWindow = true;
    options.set(Sw::n, 0);
    EXPECT_TRUE(TLha32::CommandLine(QStringLiteral("u"), options, call, TResFileUsage::ruOnPack)
                    .contains(QStringLiteral(" -n1 ")));

    TArchiverOptions cab;
    cab.set(Sw::c, 1);
    cab.set(Sw::r, 1);
    cab.set(Sw::x, 0);
    cab.set(Sw::ji, 1);
    cab.w = QStringLiteral("/w");
    call.progressWindow = false;
    EXPECT_EQ(TCab32::CommandLine(QStringLiteral("-a"), cab, call, TResFileUsage::ruOnPack),
        QStringLiteral("-a -o -r \"-h/w/\" -j -q  \"a.lzh\" \"/base/\" \"f 1\" \"f2\" "));
}

TEST_F(Archives, ResponseFileCarriesTheNamesForTheOperationsItIsSetFor)
{
    TArchiverOptions options = BackupPackOptions();
    options.ResFileName = path(QStringLiteral("names.txt"));
    TArchiverCall call;
    call.archive = QStringLiteral("a.lzh");
    call.files = QStringList {QStringLiteral("x.dat"), QStringLiteral("y z.dat")};
    EXPECT_EQ(TLha32::CommandLine(QStringLiteral("u"), options, call, TResFileUsage::ruOnPack),
        QStringLiteral("u -+ -c0 -m0 -n1 -jso1  \"a.lzh\" \"@") + options.ResFileName + QStringLiteral("\" "));
    QFile names(options.ResFileName);
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    EXPECT_EQ(names.readAll(), QByteArray("\"x.dat\"\r\n\"y z.dat\"\r\n"));
    // Not for an update unless asked.
    EXPECT_TRUE(TLha32::CommandLine(QStringLiteral("f"), options, call, TResFileUsage::ruOnUpdate)
                    .endsWith(QStringLiteral("\"x.dat\" \"y z.dat\" ")));
}

TEST_F(Archives, MissingJsoOrJseIsAProgrammingError)
{
    TArchiverCall call;
    call.archive = QStringLiteral("a.lzh");
    TArchiverOptions options;
    try {
        TLha32::CommandLine(QStringLiteral("u"), options, call, TResFileUsage::ruOnPack);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "jso オプションが設定されていません。");
    }
    options.set(Sw::jso, 1);
    EXPECT_NO_THROW(TLha32::CommandLine(QStringLiteral("u"), options, call, TResFileUsage::ruOnPack));
    try {
        TLha32::CommandLine(QStringLiteral("x"), options, call, TResFileUsage::ruOnUnpack);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "jse オプションが設定されていません。");
    }
}

TEST_F(Archives, KindFollowsTheNameAndElseTheContent)
{
    const QString db = makeDatabase();
    TArchiveFile maker;
    maker.setFileName(path(QStringLiteral("real.lzh")));
    maker.Options() = BackupPackOptions();
    ASSERT_EQ(maker.PackFiles(nullptr, nullptr, Masks(db), QString()), 0);
    maker.setFileName(path(QStringLiteral("real.CAB")));
    ASSERT_EQ(maker.PackFiles(nullptr, nullptr, Masks(db), QString()), 0);
    QFile::copy(path(QStringLiteral("real.lzh")), path(QStringLiteral("lzh.exe")));
    QFile::copy(path(QStringLiteral("real.CAB")), path(QStringLiteral("cab.exe")));
    WriteFile(path(QStringLiteral("text.exe")), "MZ not an archive");

    const struct {
        const char* name;
        TArchiverType type;
    } byName[] = {
        {"a.LZH", TArchiverType::atLha},
        {"a.lzh", TArchiverType::atLha},
        {"a.Cab", TArchiverType::atCab},
        {"a.zip", TArchiverType::atZip},
        {"a.WAR", TArchiverType::atZip},
        {"a.txt", TArchiverType::atNone},
        {"lzh.exe", TArchiverType::atLha},
        {"cab.exe", TArchiverType::atCab},
        {"text.exe", TArchiverType::atNone},
    };
    for (const auto& c : byName)
        EXPECT_EQ(ArchiverTypeFromName(path(QLatin1String(c.name))), c.type) << c.name;

    // A name of no known kind leaves the kind as it was.
    TArchiveFile file;
    file.setFileName(path(QStringLiteral("real.lzh")));
    file.setFileName(path(QStringLiteral("notes.txt")));
    EXPECT_EQ(file.ArchiverType(), TArchiverType::atLha);
    // A kind without an archiver is refused.
    try {
        file.setFileName(path(QStringLiteral("a.zip")));
        ADD_FAILURE() << "no error";
    } catch (const EArchiver& error) {
        EXPECT_EQ(error.text(), QStringLiteral("書庫の形式を特定できませんでした。"));
    }

    // On a fresh component an unknown name is probed by content at the operation.
    QFile::copy(path(QStringLiteral("real.lzh")), path(QStringLiteral("real.txt")));
    TArchiveFile probed;
    probed.setFileName(path(QStringLiteral("real.txt")));
    EXPECT_EQ(probed.ArchiverType(), TArchiverType::atAutoDetect);
    QDir().mkpath(path(QStringLiteral("out")));
    probed.Options() = RestoreOptions();
    EXPECT_EQ(probed.ExtractFiles(nullptr, nullptr, {}, path(QStringLiteral("out"))), 0);
    EXPECT_EQ(probed.ArchiverType(), TArchiverType::atLha);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/SinseiT13.dat"))));

    WriteFile(path(QStringLiteral("plain.txt")), "just text");
    TArchiveFile unknown;
    unknown.setFileName(path(QStringLiteral("plain.txt")));
    unknown.Options() = RestoreOptions();
    try {
        unknown.ExtractFiles(nullptr, nullptr, {}, path(QStringLiteral("out")));
        ADD_FAILURE() << "no error";
    } catch (const EArchiver& error) {
        EXPECT_EQ(error.text(), QStringLiteral("書庫の形式を判別できません。"));
    }
}

TEST_F(Archives, MissingLibraryIsReportedWhenTheNameIsSet)
{
    QTemporaryDir empty;
    const LibraryFolder folder(empty.path());
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"a.LZH", "LHA 形式書庫 を扱うには UNLHA32.DLL が 必要です。"},
        {"a.CAB", "CAB 形式書庫 を扱うには CAB32.DLL が 必要です。"},
    };
    for (const auto& c : cases) {
        TArchiveFile file;
        try {
            file.setFileName(QString::fromLatin1(c.name));
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const ENoArchiverDLL& error) {
            EXPECT_EQ(error.text(), QString::fromUtf8(c.text));
        }
        EXPECT_TRUE(file.FileName().isEmpty());
    }
}

TEST_F(Archives, MissingEntryIsReportedWhenCalledAndOptionalOnesGiveZero)
{
    const LibraryFolder folder(QStringLiteral(RIVOLA_FAKE_ARCHIVER_DIR));
    TArchiveFile file;
    file.setFileName(path(QStringLiteral("a.LZH")));
    const QString library = QDir(QStringLiteral(RIVOLA_FAKE_ARCHIVER_DIR)).filePath(QStringLiteral("libunlha32.so"));
    try {
        file.archiver()->CheckArchive(path(QStringLiteral("a.LZH")), 0);
        ADD_FAILURE() << "no error";
    } catch (const EEntryNotFound& error) {
        EXPECT_EQ(error.text(), library + QStringLiteral(" に UnlhaCheckArchive のエントリが見つかりません。"));
    }
    long long size = -1;
    EXPECT_EQ(LhaDll().GetOriginalSizeEx(nullptr, &size), 0);
    EXPECT_EQ(size, -1);
}

TEST_F(Archives, OperationsAKindDoesNotSupportRaiseTheirTexts)
{
    class Bare : public TArchiver {
    public:
        int Extract(const TArchiverOptions&, const TArchiverCall&) override { return 0; }
    };
    Bare bare;
    TCab32 cab;
    const TArchiverOptions o;
    const TArchiverCall c;
    const struct {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"pack", [&] { bare.Pack(o, c); }, "この形式では書庫ファイルの作成をサポートしておりません。"},
        {"delete", [&] { bare.RemoveItems(o, c); }, "この形式の書庫ではファイルの削除をサポートしておりません。"},
        {"update", [&] { bare.Update(o, c); }, "この形式の書庫では書庫の更新をサポートしておりません。"},
        {"sfx", [&] { bare.MakeSfx(o, c); }, "この形式では自己解凍書庫の作成をサポートしておりません。"},
        {"memory", [&] { bare.ExtractMem(o, c); }, "この形式ではメモリへの展開をサポートしておりません。"},
        {"check", [&] { bare.CheckArchive(QString(), 0); }, "この形式では書庫チェック機能をサポートしておりません。"},
        {"load", [&] { bare.LoadDLL(); }, "Abstract method 'TArchiver.LoadDLL' was called"},
        {"free", [&] { bare.FreeDLL(); }, "Abstract method 'TArchiver.FreeDLL' was called"},
        {"cab delete", [&] { cab.RemoveItems(o, c); }, "この形式の書庫ではファイルの削除をサポートしておりません。"},
        {"cab update", [&] { cab.Update(o, c); }, "この形式の書庫では書庫の更新をサポートしておりません。"},
    };
    for (const auto& t : cases) {
        try {
            t.call();
            ADD_FAILURE() << "no error for " << t.name;
        } catch (const EArchiver& error) {
            EXPECT_EQ(error.text(), QString::fromUtf8(t.text)) << t.name;
        }
    }
}

// The component's own file search.
TEST_F(Archives, MasksThatFindNothingMakeNoCall)
{
    const QString db = makeDatabase();
    TArchiveFile file;
    file.setFileName(path(QStringLiteral("none.LZH")));
    file.setOutputSize(16);
    file.Options() = BackupPackOptions();
    EXPECT_EQ(
        file.PackFiles(nullptr, nullptr, {db + QStringLiteral("*.xyz"), db + QStringLiteral("nothing.dat")}, QString()),
        0);
    EXPECT_TRUE(file.CommandLine().isEmpty());
    EXPECT_EQ(file.OutputText(), QString());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.LZH"))));
}

TEST_F(Archives, SearchSortsKeepsEachFileOnceAndHonoursItsSwitches)
{
    const QString root = path(QStringLiteral("tree")) + Sep();
    WriteFile(root + QStringLiteral("b.dat"), "b");
    WriteFile(root + QStringLiteral("A.dat"), "a");
    WriteFile(root + QStringLiteral("c.idx"), "c");
    WriteFile(root + QStringLiteral("sub/d.dat"), "d");
    WriteFile(root + QStringLiteral("old.dat"), "old");
    QFile old(root + QStringLiteral("old.dat"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(12, 0)), QFileDevice::FileModificationTime));
    old.close();

    TArchiverOptions plain;
    EXPECT_EQ(
        ExpandPackMasks({root + QStringLiteral("*.dat"), root + QStringLiteral("b.dat"), root + QStringLiteral("*.*")},
            plain, QString()),
        (QStringList {root + QStringLiteral("A.dat"), root + QStringLiteral("b.dat"), root + QStringLiteral("c.idx"),
            root + QStringLiteral("old.dat")}));

    TArchiverOptions recursive;
    recursive.set(Sw::r, 1);
    recursive.jx = QStringList {root + QStringLiteral("b.dat")};
    EXPECT_EQ(ExpandPackMasks({root + QStringLiteral("*.dat")}, recursive, QString()),
        (QStringList {root + QStringLiteral("A.dat"), root + QStringLiteral("old.dat"),
            root + QStringLiteral("sub") + Sep() + QStringLiteral("d.dat")}));

    TArchiverOptions window;
    window.jo = QStringLiteral("20010203");
    window.job = QStringLiteral("010203");
    EXPECT_EQ(ExpandPackMasks({root + QStringLiteral("*.dat")}, window, QString()),
        QStringList {root + QStringLiteral("old.dat")});

    TArchiverOptions relative;
    relative.set(Sw::jf, -2);
    EXPECT_EQ(ExpandPackMasks({QStringLiteral("*.idx")}, relative, root), QStringList {QStringLiteral("c.idx")});
}

TEST(ArchiveTimeBound, ReadsTheSwitchForms)
{
    const QDate today(2026, 6, 1);
    const struct {
        const char* text;
        bool upper;
        QDateTime expected;
    } cases[] = {
        {"20240229", false, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"20240229", true, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
        {"l240301123456", false, QDateTime(QDate(2024, 3, 1), QTime(12, 34, 56))},
        {"990101", false, QDateTime(QDate(1999, 1, 1), QTime(0, 0))},
        {"750101", false, QDateTime(QDate(2075, 1, 1), QTime(0, 0))},
        {"20230229", false, QDateTime()},
        {"2024013", false, QDateTime()},
        {"2024x101", false, QDateTime()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimeBound(QString::fromLatin1(c.text), c.upper, today), c.expected) << c.text;
}

} // namespace
} // namespace rivola
