#pragma once

#include <QString>

namespace rivola {

// The maker's addresses and numbers, kept in one place. The values are reserved examples until
// the product is released; tests point the servers at loopback with SetProductInfo.
struct ProductInfo {
    QString supportMail = QStringLiteral("support@rivola.example.com");
    QString webServer = QStringLiteral("http://www.rivola.example.com"); // manual and home pages
    QString formerSupportFax = QStringLiteral("03-0000-0001"); // up to 2010-09-25
    QString supportFax = QStringLiteral("03-0000-0002"); // from 2010-09-26
    // The maker's postal address (two lines) and telephone number, former and current, changing on
    // the same day as the fax number.
    QString formerAddress1 = QStringLiteral("〒100-0001 東京都千代田区見本町1-2-3");
    QString formerAddress2 = QStringLiteral("見本ビル2階");
    QString formerTelephone = QStringLiteral("03-0000-0003");
    QString address1 = QStringLiteral("〒100-0002 東京都千代田区試験町4-5-6");
    QString address2 = QStringLiteral("試験ビル5階");
    QString telephone = QStringLiteral("03-0000-0004");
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
// "UPDATE", values "HOST", "PORT", "DOWNLOAD_BASE", "PUBLIC_KEY". Missing values keep theirs.
void LoadProductInfo(const QString& programFolder);

} // namespace rivola
