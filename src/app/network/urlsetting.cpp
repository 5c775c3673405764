/*
 * Reads a setting as a web address, giving an empty QUrl unless it is strictly valid, has a host
 * and uses http or https.
 */
#include "app/network/urlsetting.h"

#include <QSettings>

QUrl httpUrlSetting(const QSettings &settings, const QString &key)
{
    const QUrl url(settings.value(key).toString().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return QUrl();
    return url;
}
