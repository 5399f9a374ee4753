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
    QString updateHost = QStringLiteral("update.rivola.invalid");
    int updatePort = 2510;
    QString downloadBase = QStringLiteral("http://download.rivola.example.com/rivola/");
};

const ProductInfo& Product();
void SetProductInfo(const ProductInfo& info);

} // namespace rivola
