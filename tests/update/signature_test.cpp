#include "tests/support/testpaths.h"
#include "update/signature.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(Signature, ASignatureVerifiesOnlyTheSignedBytesUnderTheSignersKey)
{
    const SigningKeyPair maker = GenerateSigningKey();
    const SigningKeyPair other = GenerateSigningKey();
    ASSERT_EQ(maker.secret.size(), kSigningKeySize);
    ASSERT_EQ(maker.publicKey.size(), kSigningKeySize);
    EXPECT_EQ(PublicKeyOf(maker.secret), maker.publicKey);

    const QByteArray data("program bytes\0with a zero", 25);
    const QByteArray signature = SignBytes(maker.secret, data);
    ASSERT_EQ(signature.size(), kSignatureSize);
    EXPECT_TRUE(VerifyBytes(maker.publicKey, data, signature));

    QByteArray flippedData = data;
    flippedData[3] = char(flippedData[3] ^ 1);
    QByteArray flippedSignature = signature;
    flippedSignature[10] = char(flippedSignature[10] ^ 0x40);
    const struct {
        const char* what;
        QByteArray key;
        QByteArray data;
        QByteArray signature;
    } refused[] = {
        {"one bit of the data changed", maker.publicKey, flippedData, signature},
        {"the data cut short", maker.publicKey, data.left(24), signature},
        {"the data made longer", maker.publicKey, data + 'x', signature},
        {"one bit of the signature changed", maker.publicKey, data, flippedSignature},
        {"the signature cut short", maker.publicKey, data, signature.left(63)},
        {"no signature", maker.publicKey, data, QByteArray()},
        {"another maker's key", other.publicKey, data, signature},
        {"a key of the wrong size", maker.publicKey.left(31), data, signature},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(VerifyBytes(c.key, c.data, c.signature)) << c.what;
}

TEST(Signature, FilesAreCheckedAgainstTheirSignatureFileWithABase64Key)
{
    QTemporaryDir dir;
    const SigningKeyPair maker = GenerateSigningKey();
    const QString key = QString::fromLatin1(maker.publicKey.toBase64());
    const QString file = dir.filePath(QStringLiteral("Rivola1"));
    test::WriteFile(file, "new program");
    test::WriteFile(file + SignatureSuffix(), SignBytes(maker.secret, "new program"));

    EXPECT_TRUE(VerifyFileSignature(key, file, file + SignatureSuffix()));
    EXPECT_FALSE(VerifyFileSignature(key, file, dir.filePath(QStringLiteral("missing.sig"))));
    EXPECT_FALSE(VerifyFileSignature(key, dir.filePath(QStringLiteral("missing")), file + SignatureSuffix()));
    EXPECT_FALSE(VerifyFileSignature(QStringLiteral("not*base64"), file, file + SignatureSuffix()));
    EXPECT_FALSE(VerifyFileSignature(QString(), file, file + SignatureSuffix()));
    test::WriteFile(file, "new programme");
    EXPECT_FALSE(VerifyFileSignature(key, file, file + SignatureSuffix()));
}

int runSignTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(RIVOLA_SIGN_TOOL), arguments);
    if (!tool.waitForFinished(30000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

TEST(SignTool, MakesAKeySignsAReleaseAndVerifiesIt)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("maker.key"));
    const QString program = dir.filePath(QStringLiteral("Rivola1"));
    const QString config = dir.filePath(QStringLiteral("Rivola1cfg.ini"));
    test::WriteFile(program, "program");
    test::WriteFile(config, "[1.0.0.1]\nRivola1=EXEDir\n");

    ASSERT_EQ(runSignTool({QStringLiteral("keygen"), key}), 0);
    EXPECT_EQ(QFile::permissions(key) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    ASSERT_EQ(runSignTool({QStringLiteral("sign"), key, program, config}), 0);
    EXPECT_EQ(QFileInfo(program + SignatureSuffix()).size(), kSignatureSize);

    // The signatures are those the updater checks, with the key the tool wrote.
    QFile publicKey(key + QStringLiteral(".pub"));
    ASSERT_TRUE(publicKey.open(QIODevice::ReadOnly));
    const QString base64 = QString::fromLatin1(publicKey.readAll().trimmed());
    EXPECT_TRUE(VerifyFileSignature(base64, program, program + SignatureSuffix()));
    EXPECT_TRUE(VerifyFileSignature(base64, config, config + SignatureSuffix()));

    EXPECT_EQ(runSignTool({QStringLiteral("verify"), key + QStringLiteral(".pub"), program}), 0);

    // The configuration lists the release's files before it is signed; the updater reads the list.
    const QString library = dir.filePath(QStringLiteral("RivolaLib.so"));
    test::WriteFile(library, "abc");
    ASSERT_EQ(runSignTool({QStringLiteral("manifest"), config, QStringLiteral("1.0.0.1"), program, library}), 0);
    ASSERT_EQ(runSignTool({QStringLiteral("sign"), key, config}), 0);
    EXPECT_TRUE(VerifyFileSignature(base64, config, config + SignatureSuffix()));
    QFile listed(config);
    ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
    // SHA-256 of "program" and of "abc".
    EXPECT_EQ(listed.readAll().toStdString(),
        "[1.0.0.1]\nRivola1=EXEDir\n[#MANIFEST]\n"
        "Rivola1=1.0.0.1,7,1310ca2c8932dbd118668bd97442558a3e1f546b5e15c69699dfbd6024f548d8\n"
        "RivolaLib.so=1.0.0.1,3,ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
    EXPECT_EQ(runSignTool({QStringLiteral("manifest"), config, QStringLiteral("1,0"), program}), 2);
    test::WriteFile(program, "changed");
    EXPECT_EQ(runSignTool({QStringLiteral("verify"), key + QStringLiteral(".pub"), program}), 1);
    EXPECT_EQ(runSignTool({QStringLiteral("sign"), dir.filePath(QStringLiteral("no.key")), program}), 2);
    EXPECT_EQ(runSignTool({QStringLiteral("sign")}), 2);
}

} // namespace
} // namespace rivola
