/*
 * Sets up a network access manager with an emptied disk cache and applies the proxy kept in the
 * settings. The stored password is first checked for the cipher's three-field form: a match is
 * decrypted with the passphrase of the configuration folder, other text is used as it stands.
 */
#include "app/networkaccessmanager.h"

#include "app/credentialcipher.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QSettings>
#include <QStandardPaths>

namespace {

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

bool isHex(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isRunOf(const QByteArray &text, bool (*accept)(char))
{
    // isCipherStoredForm relies on this refusal: an empty last field has a length divisible by 32
    // and would otherwise pass.
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!accept(c))
            return false;
    }
    return true;
}

// A port outside the TCP range is a damaged value; keeping its low bits would silently aim
// at some unrelated port, so it falls back to "none" instead.
quint16 portValue(const QVariant &value)
{
    bool ok = false;
    const uint port = value.toUInt(&ok);
    // 65535 is the last value kept; 65536 and above give 0.
    return ok && port <= 65535 ? quint16(port) : quint16(0);
}

QString proxyPassword(const QSettings &settings, const QString &configFolder)
{
    const QString stored = settings.value(QStringLiteral("password")).toString();
    // Characters outside Latin-1 become a substitute that is neither a digit nor a colon, so such
    // a password fails the check and is returned from the untouched original.
    const QByteArray storedBytes = stored.toLatin1();
    if (!isCipherStoredForm(storedBytes))
        return stored; // written in clear by an older version
    QString folder = configFolder;
    if (folder.isEmpty())
        folder = QFileInfo(settings.fileName()).absolutePath();
    const QString passphrase = credentialPassphrase(folder);
    // Without a passphrase the result is an empty password, not the encrypted text, which would
    // otherwise go to the proxy.
    if (passphrase.isEmpty())
        return QString();
    return QString::fromUtf8(decryptWithPassphrase(storedBytes, passphrase));
}

} // namespace

NetworkAccessManager::NetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
    , m_cache(new QNetworkDiskCache(this))
{
    m_cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    m_cache->setMaximumCacheSize(kCacheSize);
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
    if (settings.value(QStringLiteral("proxyType"), 0).toInt() != 0) {
        switch (settings.value(QStringLiteral("proxyProtocol")).toInt()) {
        case 1:
            proxy.setType(QNetworkProxy::Socks5Proxy);
            break;
        case 3:
            proxy.setType(QNetworkProxy::HttpProxy);
            break;
        // Any other protocol number, or a missing one, means a direct connection; the host and
        // port set below then have no effect.
        default:
            proxy.setType(QNetworkProxy::NoProxy);
            break;
        }
        proxy.setHostName(settings.value(QStringLiteral("hostName")).toString());
        proxy.setPort(portValue(settings.value(QStringLiteral("port"))));
        proxy.setUser(settings.value(QStringLiteral("user")).toString());
        proxy.setPassword(proxyPassword(settings, configFolder));
    }
    // Closes the group on both paths, so the caller's later reads are not taken relative to
    // "proxy".
    settings.endGroup();

    manager->setProxy(proxy);
}

bool isCipherStoredForm(const QByteArray &text)
{
    // split keeps empty fields, so "1::" has three and is refused by the length test on the
    // second.
    const QList<QByteArray> fields = text.split(':');
    if (fields.size() != 3)
        return false;
    // "7", 32 hex digits and 64 hex digits, joined by colons, pass. With 48 digits at the end the
    // text fails, as 48 % 32 is 16. A clear password such as "a:b:c" already fails on its first
    // field.
    return isRunOf(fields.at(0), isDecimal)
        && fields.at(1).size() == 32 && isRunOf(fields.at(1), isHex)
        && fields.at(2).size() % 32 == 0 && isRunOf(fields.at(2), isHex);
}
