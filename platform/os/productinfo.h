#pragma once

#include <QString>

namespace rivola {

// The maker's addresses, numbers and servers, kept in one place. The contact data is empty unless
// the file beside the program names it (a build ships none it could not stand behind); the windows
// leave out what is empty. Tests point the servers at loopback with SetProductInfo.
struct ProductInfo {
    QString supportMail; // the support mail address
    QString webServer; // manual and home pages: "http://…" or "https://…"
    QString formerSupportFax; // up to 2010-09-25
    QString supportFax; // from 2010-09-26
    // The maker's postal address (two lines) and telephone number, former and current, changing on
    // the same day as the fax number.
    QString formerAddress1;
    QString formerAddress2;
    QString formerTelephone;
    QString address1;
    QString address2;
    QString telephone;
    QString updateHost = QStringLiteral("update.rivola.invalid");
    int updatePort = 2510;
    QString downloadBase = QStringLiteral("http://download.rivola.example.com/rivola/");
    // The maker's Ed25519 public key (32 bytes, Base64) that every file the updater downloads must
    // carry a detached signature of. The matching secret key is kept by the maker only.
    QString updatePublicKey = QStringLiteral("V4WE9l1E2uCpfeiD4iBRNskDK9wNkGqjDL4C4vwIjJw=");
};

const ProductInfo& Product();
void SetProductInfo(const ProductInfo& info);

// The file beside the program that may replace the update server, the download site and the
// signing key of a build (a test installation points them at loopback). It lies in the program
// folder, which only those who may replace the program file itself can write.
inline QString ProductInfoFileName()
{
    return QStringLiteral("product.ini");
}

// Reads ProductInfoFileName() in programFolder, when present, over the built-in values: section
// "UPDATE", values "HOST", "PORT", "DOWNLOAD_BASE", "PUBLIC_KEY"; section "CONTACT", values "MAIL",
// "WEB", "ADDRESS1", "ADDRESS2", "TELEPHONE", "FAX" and the same with "FORMER_" for the values up
// to 2010-09-25. Missing values keep theirs; a mail address or web address of another shape is
// not taken.
void LoadProductInfo(const QString& programFolder);

// Whether the maker's support mail address and web server are known.
bool HasSupportMail();
bool HasWebServer();

} // namespace rivola
