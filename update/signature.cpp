#include "update/signature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace rivola {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

const auto* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

Pkey secretKey(const QByteArray& secret)
{
    if (secret.size() != kSigningKeySize)
        return nullptr;
    return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(secret), size_t(secret.size())));
}

QByteArray rawKey(EVP_PKEY* key, bool secret)
{
    QByteArray raw(kSigningKeySize, '\0');
    size_t size = size_t(raw.size());
    auto* out = reinterpret_cast<unsigned char*>(raw.data());
    const int ok
        = secret ? EVP_PKEY_get_raw_private_key(key, out, &size) : EVP_PKEY_get_raw_public_key(key, out, &size);
    if (ok != 1 || size != size_t(kSigningKeySize))
        return {};
    return raw;
}

QByteArray readAll(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    const QByteArray data = file.readAll();
    *ok = file.error() == QFileDevice::NoError;
    return data;
}

} // namespace

SigningKeyPair GenerateSigningKey()
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
        return {};
    const Pkey key(made);
    return SigningKeyPair {rawKey(key.get(), true), rawKey(key.get(), false)};
}

QByteArray PublicKeyOf(const QByteArray& secret)
{
    const Pkey key = secretKey(secret);
    return key ? rawKey(key.get(), false) : QByteArray();
}

QByteArray SignBytes(const QByteArray& secret, const QByteArray& data)
{
    const Pkey key = secretKey(secret);
    const MdCtx context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    QByteArray signature(kSignatureSize, '\0');
    size_t size = size_t(signature.size());
    if (EVP_DigestSign(
            context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes(data), size_t(data.size()))
            != 1
        || size != size_t(kSignatureSize))
        return {};
    return signature;
}

bool VerifyBytes(const QByteArray& publicKey, const QByteArray& data, const QByteArray& signature)
{
    if (publicKey.size() != kSigningKeySize || signature.size() != kSignatureSize)
        return false;
    const Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(publicKey.size())));
    const MdCtx context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), bytes(signature), size_t(signature.size()), bytes(data), size_t(data.size()))
        == 1;
}

bool VerifyFileSignature(const QString& publicKeyBase64, const QString& file, const QString& signatureFile)
{
    bool signatureRead = false;
    const QByteArray signature = readAll(signatureFile, &signatureRead);
    return signatureRead && VerifyFile(publicKeyBase64, file, signature);
}

bool VerifyFile(const QString& publicKeyBase64, const QString& file, const QByteArray& signature)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        publicKeyBase64.trimmed().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    bool dataRead = false;
    const QByteArray data = readAll(file, &dataRead);
    return dataRead && VerifyBytes(*decoded, data, signature);
}

} // namespace rivola
