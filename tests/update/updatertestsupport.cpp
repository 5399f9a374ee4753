/*
 * Builds the bytes the updater tests publish and install: program files with a version block that
 * FileVersionText reads, the configuration's manifest section, and a site whose served files are
 * signed with a key pair generated when the site is constructed.
 */
#include "tests/update/updatertestsupport.h"

#include <QCryptographicHash>

namespace rivola::test {

QByteArray FakeProgram(const QString& version)
{
    QByteArray bytes("\x7f"
                     "ELF stand-in program\n");
    bytes += "RIVOLA-VERSION-BLOCK";
    bytes += '\x01';
    bytes += QByteArray("\\VarFileInfo\\Translation=041103A4") + '\0';
    bytes += "\\StringFileInfo\\041103A4\\FileVersion=" + version.toLatin1() + '\0';
    // The empty entry after the last NUL-terminated one ends the block, the same layout
    // versionBlock builds in the file-version tests.
    bytes += '\0';
    return bytes;
}

QByteArray ManifestSection(const std::vector<Listed>& files)
{
    QByteArray section = "[#MANIFEST]\n";
    for (const Listed& file : files)
        section += file.name.toUtf8() + '=' + file.version.toLatin1() + ',' + QByteArray::number(file.data.size()) + ','
            + QCryptographicHash::hash(file.data, QCryptographicHash::Sha256).toHex() + '\n';
    return section;
}

SignedSite::SignedSite()
    : m_key(GenerateSigningKey())
{
}

void SignedSite::publish(const QString& name, const QByteArray& data, Signature signature)
{
    m_server.setFile(pathOf(name), data);
    const QByteArray signaturePath = pathOf(name) + ".sig";
    switch (signature) {
    case Signature::Good:
        m_server.setFile(signaturePath, sign(data));
        break;
    case Signature::Wrong:
        // Signs bytes other than those served, so a signature file exists but cannot match the
        // data.
        m_server.setFile(signaturePath, sign(data + "tampered"));
        break;
    case Signature::Missing:
        // Also drops a signature left by an earlier publish of the same name.
        m_server.remove(signaturePath);
        break;
    }
}

} // namespace rivola::test
