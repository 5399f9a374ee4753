// rivola-sign: the maker's side of signed updates. Makes a key pair, lists the files of a release
// in the configuration (name, version, size, SHA-256), signs the files (each FILE gets FILE.sig
// beside it) and checks a file against its signature.
#include "update/manifest.h"
#include "update/signature.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

using namespace rivola;

// Every message is prefixed with the program name and converted to the local 8-bit encoding for
// stderr.
void printError(const QString& text)
{
    std::fprintf(stderr, "rivola-sign: %s\n", text.toLocal8Bit().constData());
}

// Usage returns 2, the same code as the other refusals, so main can return its result directly.
int usage()
{
    std::fputs("usage: rivola-sign keygen OUT_KEY          (writes OUT_KEY and OUT_KEY.pub)\n"
               "       rivola-sign manifest CONFIG VERSION FILE...\n"
               "                                           (lists each FILE with VERSION in CONFIG's [#MANIFEST])\n"
               "       rivola-sign sign KEY FILE...        (writes FILE.sig for each FILE)\n"
               "       rivola-sign verify PUBKEY FILE      (checks FILE against FILE.sig)\n",
        stderr);
    return 2;
}

bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions permissions)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so any failure leaves
    // an existing file at path untouched.
    QSaveFile file(path);
    // The permissions are set before any data is written, so the key bytes are never in a file
    // with wider permissions.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) || file.write(data) != data.size()
        || !file.commit()) {
        printError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// A key file holds the key's Base64 text on one line.
QByteArray readKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return {};
    }
    // Surrounding whitespace and the trailing newline are trimmed first, and any invalid Base64
    // character makes the decoding fail instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        file.readAll().trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Secret keys and public keys are both read here, and both must decode to exactly
    // kSigningKeySize bytes.
    if (!decoded || decoded.decoded.size() != kSigningKeySize) {
        printError(QStringLiteral("%1 holds no key").arg(path));
        // Every failure returns an empty array, which is what the callers test for.
        return {};
    }
    return *decoded;
}

int keygen(const QString& out)
{
    const SigningKeyPair pair = GenerateSigningKey();
    // An empty secret is the only sign of a failed generation that this function checks.
    if (pair.secret.isEmpty()) {
        printError(QStringLiteral("key generation failed"));
        return 2;
    }
    // The secret key is readable by its owner only; the public key is also readable by group and
    // others.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions everyone = ownerOnly | QFile::ReadGroup | QFile::ReadOther;
    // The secret is written first, so if the .pub write fails, OUT_KEY is already on disk.
    if (!writeFile(out, pair.secret.toBase64() + '\n', ownerOnly)
        || !writeFile(out + QStringLiteral(".pub"), pair.publicKey.toBase64() + '\n', everyone))
        return 2;
    // The public key's Base64 text also goes to stdout.
    std::printf("%s\n", pair.publicKey.toBase64().constData());
    return 0;
}

int sign(const QString& keyPath, const QStringList& files)
{
    const QByteArray secret = readKey(keyPath);
    if (secret.isEmpty())
        return 2;
    // The loop stops at the first file that cannot be read or signed; .sig files already written
    // for earlier files stay.
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return 2;
        }
        // Each file is read into memory as a whole and signed as one byte array; an empty
        // signature counts as a failure.
        const QByteArray signature = SignBytes(secret, file.readAll());
        const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (signature.isEmpty() || !writeFile(path + SignatureSuffix(), signature, readable))
            return 2;
    }
    return 0;
}

int manifest(const QString& configPath, const QString& version, const QStringList& files)
{
    // An empty version is refused, as is one that contains a comma or a space.
    if (version.isEmpty() || version.contains(QLatin1Char(',')) || version.contains(QLatin1Char(' '))) {
        printError(QStringLiteral("%1 is not a version").arg(version));
        return 2;
    }
    std::vector<ManifestEntry> entries;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return 2;
        }
        const QByteArray data = file.readAll();
        // Each entry holds only the file name, without its folder, and the raw 32-byte SHA-256
        // digest of the whole file.
        entries.push_back(ManifestEntry {QFileInfo(path).fileName(), version, data.size(),
            QCryptographicHash::hash(data, QCryptographicHash::Sha256)});
    }
    QFile config(configPath);
    if (!config.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("cannot read %1: %2").arg(configPath, config.errorString()));
        return 2;
    }
    const QByteArray text = WithManifestEntries(config.readAll(), entries);
    // The configuration is read whole and closed before writeFile replaces it, keeping the
    // permissions it had.
    config.close();
    return writeFile(configPath, text, config.permissions()) ? 0 : 2;
}

int verify(const QString& publicKeyPath, const QString& path)
{
    const QByteArray publicKey = readKey(publicKeyPath);
    if (publicKey.isEmpty())
        return 2;
    // The key was decoded only to check its length; VerifyFileSignature takes it as Base64 text
    // again.
    if (!VerifyFileSignature(QString::fromLatin1(publicKey.toBase64()), path, path + SignatureSuffix())) {
        printError(QStringLiteral("%1: signature missing or wrong").arg(path));
        // A bad or missing signature returns 1, which is distinct from 2 for a key that cannot be
        // used.
        return 1;
    }
    std::printf("%s: good signature\n", path.toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The first argument is the program name. value(0) gives an empty string when no arguments are
    // given, and that matches no command.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.value(0);
    // Each command needs its exact argument count, or a minimum count; anything else falls through
    // to usage.
    if (command == QStringLiteral("keygen") && arguments.size() == 2)
        return keygen(arguments[1]);
    if (command == QStringLiteral("manifest") && arguments.size() >= 4)
        return manifest(arguments[1], arguments[2], arguments.mid(3));
    if (command == QStringLiteral("sign") && arguments.size() >= 3)
        return sign(arguments[1], arguments.mid(2));
    if (command == QStringLiteral("verify") && arguments.size() == 3)
        return verify(arguments[1], arguments[2]);
    return usage();
}
