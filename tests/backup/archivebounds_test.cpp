// The archiver libraries' bounds: packing reads files in pieces, extraction writes no more than an
// entry declares and the destination can hold, and a full disk is reported as such.
#include "platform/archivers/archivecore.h"
#include "platform/archivers/archivereader.h"
#include "platform/archivers/lzhwriter.h"
#include "tests/support/smallvolume.h"
#include "tests/support/testpaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Table-like content: runs that code well, and noise that does not.
QByteArray Sample(qsizetype size)
{
    QByteArray data;
    QRandomGenerator random(7);
    while (data.size() < size) {
        data.append(QByteArray(static_cast<qsizetype>(random.bounded(1, 600)), static_cast<char>(random.bounded(4))));
        for (int i = random.bounded(1, 300); i > 0; --i)
            data.append(static_cast<char>(random.generate()));
    }
    data.truncate(size);
    return data;
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A member packed from a file in pieces much smaller than the file is the member coded from the
// whole file at once, for data that codes and for data stored as it is.
TEST(ArchiveBounds, PackingInSmallPiecesGivesTheMemberOfTheWholeFile)
{
    QByteArray noise;
    QRandomGenerator random(3);
    for (int i = 0; i < 100000; ++i)
        noise.append(static_cast<char>(random.generate()));
    const struct {
        const char* name;
        QByteArray data;
    } inputs[] = {{"codes well", Sample(700 * 1024)}, {"stored", noise}, {"empty", QByteArray()}};
    for (const auto& input : inputs) {
        for (const qint64 piece : {qint64(1), qint64(4096), qint64(65536)}) {
            if (piece == 1 && input.data.size() > 100000)
                continue;
            SCOPED_TRACE(std::string(input.name) + " in pieces of " + std::to_string(piece));
            QTemporaryDir dir;
            QFile out(dir.filePath(QStringLiteral("a.lzh")));
            ASSERT_TRUE(out.open(QIODevice::ReadWrite));
            QByteArray source = input.data;
            QBuffer in(&source);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            ASSERT_EQ(lzh::WriteLzhMember(out, "SinseiT13.dat", in, 1700000000, piece), lzh::MemberWrite::Written);
            out.close();
            EXPECT_EQ(Bytes(out.fileName()), lzh::LzhMember("SinseiT13.dat", input.data, 1700000000));
        }
    }
}

class ExtractBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_data = Sample(200 * 1024);
        QFile archive(m_dir.filePath(QStringLiteral("b.lzh")));
        ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
        archive.write(lzh::LzhMember("SinseiT13.dat", m_data, 1700000000) + QByteArray(1, '\0'));
        archive.close();
        m_destination = m_dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
        QDir().mkpath(m_destination);
    }

    int extract(const arc::ExtractLimits& limits, QString& output)
    {
        arc::Command command;
        QString error;
        EXPECT_TRUE(arc::ParseCommandLine(QStringLiteral("x -jso1 -jse0 \"") + m_dir.filePath(QStringLiteral("b.lzh"))
                + QStringLiteral("\" \"") + m_destination + QStringLiteral("\""),
            command, error));
        return arc::Extract(arc::Format::Lzh, command, output, limits);
    }

    QTemporaryDir m_dir;
    QByteArray m_data;
    QString m_destination;
};

TEST_F(ExtractBounds, AnEntryOverTheLimitOrTheFreeSpaceIsRefusedBeforeAnythingIsWritten)
{
    const qint64 size = 200 * 1024;
    const struct {
        const char* name;
        qint64 maxEntryBytes;
        qint64 free;
        int result;
    } cases[] = {
        {"over the entry limit", size - 1, qint64(1) << 40, arc::kErrorFileStyle},
        {"over the free space", arc::ExtractLimits::DefaultMaxEntryBytes, size - 1, arc::kErrorDiskSpace},
        {"exactly the limit and the space", size, size, arc::kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arc::ExtractLimits limits;
        limits.maxEntryBytes = c.maxEntryBytes;
        limits.freeBytes = [&](const QString&) { return c.free; };
        QString output;
        EXPECT_EQ(extract(limits, output), c.result) << output.toStdString();
        if (c.result == arc::kOk)
            EXPECT_EQ(Bytes(m_destination + QStringLiteral("SinseiT13.dat")), m_data);
        else
            EXPECT_EQ(FilesIn(m_destination), QStringList());
    }
}

TEST(ArchiveBounds, PackingOntoAFullDiskSaysSoAndLeavesNothing)
{
    QTemporaryDir dir;
    const test::SmallVolume volume(dir.filePath(QStringLiteral("small")));
    if (!volume.mounted())
        GTEST_SKIP() << "needs the superuser, to mount a small volume";
    QByteArray noise;
    QRandomGenerator random(5);
    for (int i = 0; i < 300000; ++i)
        noise.append(static_cast<char>(random.generate()));
    const QString file = dir.filePath(QStringLiteral("SinseiT13.dat"));
    test::WriteFile(file, noise);
    const QString small = dir.filePath(QStringLiteral("small/"));
    const struct {
        arc::Format format;
        QString line;
    } cases[] = {
        {arc::Format::Lzh,
            QStringLiteral("u -+ -c0 -m0 -n1 -p1 -jso1  \"") + small + QStringLiteral("B.LZH\" \"") + file
                + QStringLiteral("\" ")},
        {arc::Format::Cab,
            QStringLiteral("-a -i  \"") + small + QStringLiteral("B.CAB\" \"") + file + QStringLiteral("\" ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QString output;
        EXPECT_EQ(arc::RunCommand(c.format, c.line, output), arc::kErrorDiskSpace) << output.toStdString();
        EXPECT_EQ(FilesIn(small), QStringList());
    }
}

} // namespace
} // namespace rivola
