/*
 * Provides a network access manager with its own disk cache and turns the settings group "proxy"
 * into a proxy. The work is done in a free function, so it serves any QNetworkAccessManager and
 * not just this class. It builds the whole proxy first and sets it in one call at the end.
 */
#include "app/network/networkaccessmanager.h"

#include "app/security/credentialcipher.h"

#include <QFileInfo>
#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Expects the group "proxy" to be open already, since the key is read relative to it.
QString proxyPassword(const QSettings &settings, const QString &configFolder)
{
    // The settings file lives in the configuration folder unless the caller says otherwise.
    const QString folder = configFolder.isEmpty() ? QFileInfo(settings.fileName()).absolutePath() : configFolder;
    return secretFromSettingsValue(settings.value(QStringLiteral("password")).toString(), folder);
}

} // namespace

NetworkAccessManager::NetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
    , m_cache(new QNetworkDiskCache(this))
{
    m_cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    m_cache->setMaximumCacheSize(kCacheSize);
    // Comes after setCacheDirectory, because clear empties the directory set at that moment.
    m_cache->clear();
    setCache(m_cache);
}

NetworkAccessManager::~NetworkAccessManager() = default;

void NetworkAccessManager::readSettings(QSettings &settings, const QString &configFolder)
{
    applyProxySettings(this, settings, configFolder);
}

void applyProxySettings(QNetworkAccessManager *manager, QSettings &settings, const QString &configFolder)
{
    if (!manager)
        return;

    // Default-constructed: follow the application-wide proxy, which the program leaves at a
    // direct connection.
    QNetworkProxy proxy;

    settings.beginGroup(QStringLiteral("proxy"));
    // A missing or zero proxyType keeps the default proxy, which differs from the explicit NoProxy
    // below.
    if (settings.value(QStringLiteral("proxyType"), 0).toInt() != 0) {
        switch (settings.value(QStringLiteral("proxyProtocol")).toInt()) {
        case 1:
            proxy.setType(QNetworkProxy::Socks5Proxy);
            break;
        case 3:
            proxy.setType(QNetworkProxy::HttpProxy);
            break;
        default:
            proxy.setType(QNetworkProxy::NoProxy);
            break;
        }
        proxy.setHostName(settings.value(QStringLiteral("hostName")).toString());
        proxy.setPort(proxyPortValue(settings.value(QStringLiteral("port"))));
        proxy.setUser(settings.value(QStringLiteral("user")).toString());
        proxy.setPassword(proxyPassword(settings, configFolder));
    }
    settings.endGroup();

    // Also reached when the group is switched off, so an earlier proxy is replaced.
    manager->setProxy(proxy);
}

quint16 proxyPortValue(const QVariant &value)
{
    bool ok = false;
    const uint port = value.toUInt(&ok);
    // "8080" gives 8080; 70000 gives 0, where a bare cast would give 4464.
    return ok && port <= 65535 ? quint16(port) : quint16(0);
}
