#pragma once

#include <QByteArray>
#include <QString>

// Detached Ed25519 signatures of the files the maker publishes for the updater. A signature is
// the 64 raw bytes of the signature of the whole file, kept at the file's address + ".sig".
namespace rivola {

inline constexpr int kSignatureSize = 64;
inline constexpr int kSigningKeySize = 32;

inline QString SignatureSuffix()
{
    return QStringLiteral(".sig");
}

struct SigningKeyPair {
    QByteArray secret; // the 32-byte seed
    QByteArray publicKey; // 32 bytes
};

// A fresh key pair from the system's random source; empty members when the library fails.
SigningKeyPair GenerateSigningKey();

// The public key of a secret key; empty for a malformed one.
QByteArray PublicKeyOf(const QByteArray& secret);

// The signature of data; empty for a malformed key.
QByteArray SignBytes(const QByteArray& secret, const QByteArray& data);

// True only when signature is a valid signature of data under publicKey.
bool VerifyBytes(const QByteArray& publicKey, const QByteArray& data, const QByteArray& signature);

// Checks a file against its detached signature file with a Base64 public key. False when either
// file cannot be read, the key is malformed or the signature does not match.
bool VerifyFileSignature(const QString& publicKeyBase64, const QString& file, const QString& signatureFile);

// The same with the signature's bytes at hand.
bool VerifyFile(const QString& publicKeyBase64, const QString& file, const QByteArray& signature);

} // namespace rivola
