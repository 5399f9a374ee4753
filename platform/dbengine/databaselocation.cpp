/*
 * Turns the text given for a database into a location: a server address with its password removed,
 * or a folder in forward-slash form with a trailing "/". fromText chooses by isServerAddress and,
 * for a server, leaves the address to AddressWithoutPassword.
 */
#include "platform/dbengine/databaselocation.h"

#include <QDir>
#include <QStringList>
#include <QUrl>

namespace rivola {

bool DatabaseLocation::isServerAddress(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

DatabaseLocation DatabaseLocation::fromText(const QString& text)
{
    DatabaseLocation location;
    if (isServerAddress(text)) {
        location.m_server = true;
        location.m_address = AddressWithoutPassword(text.trimmed());
        return location;
    }
    // The folder text is not trimmed, unlike a server address; an empty text becomes "/".
    location.m_folder = QDir::fromNativeSeparators(text);
    if (!location.m_folder.endsWith(QLatin1Char('/')))
        location.m_folder += QLatin1Char('/');
    return location;
}

QString AddressWithoutPassword(const QString& address)
{
    // An address without "://" comes back unchanged.
    const qsizetype schemeEnd = address.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return address;
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = address.size();
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(end, authorityStart);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    QString authority = address.mid(authorityStart, authorityEnd - authorityStart);
    // The user information ends at the last "@" of the authority; its password follows the first ":".
    if (const qsizetype userEnd = authority.lastIndexOf(QLatin1Char('@')); userEnd >= 0) {
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        // Only a colon before the "@" is removed, so the port's colon stays: "u:pw@host:5432"
        // becomes "u@host:5432".
        if (colon >= 0 && colon < userEnd)
            authority.remove(colon, userEnd - colon);
    }
    QString rest = address.mid(authorityEnd);
    if (const qsizetype query = rest.indexOf(QLatin1Char('?')); query >= 0) {
        qsizetype queryEnd = rest.indexOf(QLatin1Char('#'), query);
        if (queryEnd < 0)
            queryEnd = rest.size();
        QStringList kept;
        for (const QString& item :
            rest.mid(query + 1, queryEnd - query - 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            // Keys are percent-decoded first, so an encoded "password" key is dropped as well.
            const QString key = QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 0, 0).toUtf8());
            if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
                kept << item;
        }
        // When no item is left, the "?" goes too: "?password=x#f" becomes "#f".
        rest = rest.left(query) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&')))
            + rest.mid(queryEnd);
    }
    return address.left(authorityStart) + authority + rest;
}

} // namespace rivola
