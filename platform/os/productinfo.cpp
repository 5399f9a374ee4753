#include "platform/os/productinfo.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace rivola {

namespace {

ProductInfo& current()
{
    static ProductInfo info;
    return info;
}

} // namespace

const ProductInfo& Product()
{
    return current();
}

void SetProductInfo(const ProductInfo& info)
{
    current() = info;
}

void LoadProductInfo(const QString& programFolder)
{
    const QString path = QDir(programFolder).filePath(ProductInfoFileName());
    if (!QFile::exists(path))
        return;
    const QSettings file(path, QSettings::IniFormat);
    ProductInfo info = Product();
    const QString section = QStringLiteral("UPDATE/");
    info.updateHost = file.value(section + QStringLiteral("HOST"), info.updateHost).toString();
    bool isNumber = false;
    const int port = file.value(section + QStringLiteral("PORT")).toString().toInt(&isNumber);
    if (isNumber)
        info.updatePort = port;
    info.downloadBase = file.value(section + QStringLiteral("DOWNLOAD_BASE"), info.downloadBase).toString();
    info.updatePublicKey = file.value(section + QStringLiteral("PUBLIC_KEY"), info.updatePublicKey).toString();
    current() = info;
}

} // namespace rivola
