/*
 * Reads an address from the settings and returns it only if it parses strictly, names a host and
 * has one of the two schemes its caller accepts.
 */
#include "core/urlsetting.h"

#include <QSettings>

namespace {

QUrl urlSetting(const QSettings &settings, const QString &key, QLatin1String plain, QLatin1String secure)
{
    // StrictMode makes an address with illegal characters invalid instead of quietly correcting
    // it.
    const QUrl url(settings.value(key).toString().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme != secure && scheme != plain)
        return QUrl();
    return url;
}

} // namespace

QUrl httpUrlSetting(const QSettings &settings, const QString &key)
{
    return urlSetting(settings, key, QLatin1String("http"), QLatin1String("https"));
}

QUrl webSocketUrlSetting(const QSettings &settings, const QString &key)
{
    return urlSetting(settings, key, QLatin1String("ws"), QLatin1String("wss"));
}
