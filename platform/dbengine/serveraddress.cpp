/*
 * Takes a server address apart into host, port, database, user and options, builds an address back
 * from those parts, and checks the parts, returning a Japanese message that names the field at
 * fault. parse cuts the fragment, query, path, user and port off in turn, and a "host", "port",
 * "dbname" or "user" query option then overrides the part read from the authority. address and
 * problem split and decode options through the same helpers, so options are read the same way when
 * checked and when written. A "password" option is dropped in both directions.
 */
#include "platform/dbengine/serveraddress.h"

#include "platform/dbengine/databaselocation.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace rivola {

namespace {

QString decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// keep lists characters left as they are, so "/," keeps a socket folder or a host list readable.
QString encoded(const QString& text, const QByteArray& keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

// Options as typed: "key=value" items parted by "&" or by blanks.
QStringList optionItems(const QString& options)
{
    // Splits on runs of separators, so "a=1 & b=2" gives exactly two items.
    static const QRegularExpression parting(QStringLiteral("[&\\s]+"));
    return options.split(parting, Qt::SkipEmptyParts);
}

QString optionKey(const QString& item)
{
    // An item without "=" gives the whole item as its key.
    return decoded(item.section(QLatin1Char('='), 0, 0)).trimmed();
}

QString optionValue(const QString& item)
{
    // Everything after the first "=", untrimmed, so "x=a=b" has the value "a=b".
    return decoded(item.section(QLatin1Char('='), 1));
}

} // namespace

ServerAddress ServerAddress::parse(const QString& text)
{
    ServerAddress parts;
    const QString address = AddressWithoutPassword(text.trimmed());
    const qsizetype schemeEnd = address.indexOf(QLatin1String("://"));
    // Without "://" every part stays empty.
    if (schemeEnd < 0)
        return parts;
    QString rest = address.mid(schemeEnd + 3);
    // The fragment goes first so that a "#" after the query never reaches the options.
    if (const qsizetype fragment = rest.indexOf(QLatin1Char('#')); fragment >= 0)
        rest.truncate(fragment);
    QString query;
    if (const qsizetype at = rest.indexOf(QLatin1Char('?')); at >= 0) {
        query = rest.mid(at + 1);
        rest.truncate(at);
    }
    QString authority = rest;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = rest.left(slash);
        parts.database = decoded(rest.mid(slash + 1));
    }
    // The last "@" parts the user from the host, so "a@b@host" gives the user "a@b".
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        parts.user = decoded(authority.left(at));
        authority = authority.mid(at + 1);
    }
    // "[::1]:5432", "name:5432", or several hosts parted by commas, kept as written.
    const qsizetype bracket = authority.lastIndexOf(QLatin1Char(']'));
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    // For "[::1]:5432" the colon (5) follows the bracket (4), so the port is "5432"; for "[::1]"
    // the last colon (2) lies inside the brackets and nothing is cut. A host list keeps its ports
    // inline.
    if (colon > bracket && !authority.contains(QLatin1Char(','))) {
        parts.port = authority.mid(colon + 1);
        authority.truncate(colon);
    }
    if (authority.startsWith(QLatin1Char('[')) && authority.endsWith(QLatin1Char(']')))
        authority = authority.mid(1, authority.size() - 2);
    parts.host = decoded(authority);

    QStringList others;
    // Later options win over the authority; the other options are kept decoded and encoded again
    // by address().
    for (const QString& item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString key = optionKey(item);
        if (key == QLatin1String("host"))
            parts.host = optionValue(item);
        else if (key == QLatin1String("port"))
            parts.port = optionValue(item);
        else if (key == QLatin1String("dbname"))
            parts.database = optionValue(item);
        else if (key == QLatin1String("user"))
            parts.user = optionValue(item);
        else if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
            others << key + QLatin1Char('=') + optionValue(item);
    }
    parts.options = others.join(QLatin1Char('&'));
    return parts;
}

QString ServerAddress::address() const
{
    QString authority;
    QStringList query;
    const QString hostText = host.trimmed();
    if (!user.trimmed().isEmpty())
        authority = encoded(user.trimmed()) + QLatin1Char('@');
    // A socket folder or a list of hosts reads plainly as an option; an IPv6 address needs its
    // brackets in the authority.
    if (hostText.startsWith(QLatin1Char('/')) || hostText.contains(QLatin1Char(','))) {
        query << QStringLiteral("host=") + encoded(hostText, "/,");
    } else if (hostText.contains(QLatin1Char(':'))) {
        authority += QLatin1Char('[') + hostText + QLatin1Char(']');
    } else {
        authority += encoded(hostText, "-.");
    }
    if (!port.trimmed().isEmpty()) {
        // The port joins the authority only while the host is there; after a "host" option it must
        // be an option too.
        if (query.isEmpty())
            authority += QLatin1Char(':') + port.trimmed();
        else
            query << QStringLiteral("port=") + port.trimmed();
    }
    for (const QString& item : optionItems(options)) {
        const QString key = optionKey(item);
        // An empty key or a password, in any letter case, is not written.
        if (key.isEmpty() || key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            continue;
        query << encoded(key) + QLatin1Char('=') + encoded(optionValue(item));
    }
    // The "/" is always written, even for an empty database name.
    return QStringLiteral("postgresql://") + authority + QLatin1Char('/') + encoded(database.trimmed())
        + (query.isEmpty() ? QString() : QLatin1Char('?') + query.join(QLatin1Char('&')));
}

QString ServerAddress::problem() const
{
    if (database.trimmed().isEmpty())
        return QStringLiteral("データベース名を入力して下さい。");
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString portText = port.trimmed();
    // The pattern caps the text at five digits before toInt, so "99999" passes the pattern but
    // fails the range, and "0" fails the lower bound.
    if (!portText.isEmpty() && (!digits.match(portText).hasMatch() || portText.toInt() < 1 || portText.toInt() > 65535))
        return QStringLiteral("ポート番号は 1 から 65535 までの数字で入力して下さい。");
    for (const QString& item : optionItems(options)) {
        // The first faulty item is shown in the message, and later items are not checked.
        if (!item.contains(QLatin1Char('=')) || optionKey(item).isEmpty())
            return QStringLiteral("接続オプションは「名前=値」の形で入力して下さい（%1）。").arg(item);
        if (optionKey(item).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("パスワードは接続オプションに入力できません。"
                                  "サーバーのパスワードファイル（.pgpass）を使って下さい。");
    }
    return {};
}

} // namespace rivola
