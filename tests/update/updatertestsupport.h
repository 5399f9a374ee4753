#pragma once

#include "tests/update/testhttpserver.h"
#include "update/signature.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace rivola::test {

// The bytes of a stand-in program file that FileVersionText reads as version.
QByteArray FakeProgram(const QString& version);

// A published file as the configuration lists it.
struct Listed {
    QString name;
    QString version;
    QByteArray data;
};

// The configuration's section listing the published files, as the maker's tool writes it:
// "[#MANIFEST]", then "name=version,size,sha256" per file.
QByteArray ManifestSection(const std::vector<Listed>& files);

// A download site on 127.0.0.1 whose files are signed with a maker key of the test.
class SignedSite {
public:
    SignedSite();

    TestHttpServer& server() { return m_server; }
    QString base() const { return m_server.base() + QStringLiteral("/rivola/"); }
    QString publicKey() const { return QString::fromLatin1(m_key.publicKey.toBase64()); }
    QByteArray sign(const QByteArray& data) const { return SignBytes(m_key.secret, data); }

    // Offers "/rivola/ftp/" + name with its signature ("good"), a signature of other bytes
    // ("wrong") or none ("missing").
    enum class Signature { Good, Wrong, Missing };
    void publish(const QString& name, const QByteArray& data, Signature signature = Signature::Good);
    static QByteArray pathOf(const QString& name) { return "/rivola/ftp/" + name.toUtf8(); }

private:
    TestHttpServer m_server;
    SigningKeyPair m_key;
};

} // namespace rivola::test
