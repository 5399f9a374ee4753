#include "platform/os/settings.h"

#include <QDir>
#include <QSettings>
#include <QStringList>

#include <limits>

namespace rivola {

namespace {

QString g_appKey;

QString valuePath(const QString& section, const QString& name)
{
    return section + QLatin1Char('/') + name;
}

QSettings* openKeyOf(const QString& key)
{
#ifdef Q_OS_WIN
    return new QSettings(QStringLiteral("HKEY_CURRENT_USER\\") + key, QSettings::NativeFormat);
#else
    // "Software\Maker\Product" becomes <config>/Maker/Product.ini.
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    const QString application = parts.isEmpty() ? QStringLiteral("Settings") : parts.takeLast();
    const QString organization = parts.join(QLatin1Char('/'));
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, organization, application);
#endif
}

QSettings* openKey(const QString& key)
{
    QSettings* settings = openKeyOf(key);
    // Without this a missing value would be looked up in the maker's common file and the
    // system-wide files, so one key could read another's values.
    settings->setFallbacksEnabled(false);
    return settings;
}

} // namespace

QString AppKeyFor(const QString& fileVersion)
{
    const qsizetype dot = fileVersion.indexOf(QLatin1Char('.'));
    const QString major = dot < 0 ? fileVersion : fileVersion.left(dot);
    return QStringLiteral("Software\\Kestrum\\Rivola_") + major;
}

void SetAppKey(const QString& key)
{
    g_appKey = key;
}

QString AppKey()
{
    return g_appKey;
}

Settings::Settings(const QString& key)
    : m_settings(openKey(key))
{
}

Settings::~Settings()
{
    m_settings->sync();
}

QString Settings::readText(const QString& section, const QString& name, const QString& defaultValue) const
{
    const QVariant value = m_settings->value(valuePath(section, name));
    if (!value.isValid())
        return defaultValue;
    // A text holding commas may come back from an INI file as a list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

int Settings::readInteger(const QString& section, const QString& name, int defaultValue) const
{
    if (!hasValue(section, name))
        return defaultValue;
    bool ok = false;
    const qlonglong number = readText(section, name).toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(number);
}

bool Settings::readBool(const QString& section, const QString& name, bool defaultValue) const
{
    return readInteger(section, name, defaultValue ? 1 : 0) != 0;
}

bool Settings::readYesNo(const QString& section, const QString& name, bool defaultValue) const
{
    if (!hasValue(section, name))
        return defaultValue;
    return readText(section, name) != QLatin1String("NO");
}

bool Settings::hasValue(const QString& section, const QString& name) const
{
    return m_settings->contains(valuePath(section, name));
}

void Settings::writeText(const QString& section, const QString& name, const QString& value)
{
    m_settings->setValue(valuePath(section, name), value);
    store();
}

void Settings::writeInteger(const QString& section, const QString& name, int value)
{
    writeText(section, name, QString::number(value));
}

void Settings::writeBool(const QString& section, const QString& name, bool value)
{
    writeText(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Settings::writeYesNo(const QString& section, const QString& name, bool value)
{
    writeText(section, name, value ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void Settings::deleteValue(const QString& section, const QString& name)
{
    m_settings->remove(valuePath(section, name));
    store();
}

void Settings::store()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return;
    throw SettingsWriteError(QStringLiteral("設定ファイル「%1」に書き込めません。\r\n"
                                            "フォルダのアクセス権とディスクの空き容量を確認して下さい。")
                                 .arg(QDir::toNativeSeparators(location()))
                                 .toStdString());
}

QString Settings::location() const
{
    return m_settings->fileName();
}

} // namespace rivola
