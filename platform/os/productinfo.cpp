#include "platform/os/productinfo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace rivola {

namespace {

ProductInfo& current()
{
    static ProductInfo info;
    return info;
}

// A plain address "name@host": nothing that could add a header or a second recipient to a mailto.
bool isMailAddress(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$)"));
    return shape.match(text).hasMatch();
}

bool isWebAddress(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[^\s]*)?$)"));
    return shape.match(text).hasMatch();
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

    const QString contact = QStringLiteral("CONTACT/");
    const auto text = [&](const char* key, QString& value) {
        value = file.value(contact + QLatin1String(key), value).toString().trimmed();
    };
    QString mail = info.supportMail;
    text("MAIL", mail);
    if (mail.isEmpty() || isMailAddress(mail))
        info.supportMail = mail;
    QString web = info.webServer;
    text("WEB", web);
    while (web.endsWith(QLatin1Char('/')))
        web.chop(1);
    if (web.isEmpty() || isWebAddress(web))
        info.webServer = web;
    text("ADDRESS1", info.address1);
    text("ADDRESS2", info.address2);
    text("TELEPHONE", info.telephone);
    text("FAX", info.supportFax);
    text("FORMER_ADDRESS1", info.formerAddress1);
    text("FORMER_ADDRESS2", info.formerAddress2);
    text("FORMER_TELEPHONE", info.formerTelephone);
    text("FORMER_FAX", info.formerSupportFax);
    current() = info;
}

bool HasSupportMail()
{
    return !Product().supportMail.isEmpty();
}

bool HasWebServer()
{
    return !Product().webServer.isEmpty();
}

} // namespace rivola
