#pragma once

// The network access manager shared by the components that make plain HTTP requests
// (telemetry, the account statement download, the news reader). Exchange clients and the
// crash report sender keep managers of their own.

#include <QNetworkAccessManager>
#include <QString>

class QNetworkDiskCache;
class QSettings;
class QVariant;

class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    // Disk cache size limit in bytes.
    static constexpr qint64 kCacheSize = 4 * 1024 * 1024;

    // Installs a disk cache in the per-application cache location and empties it, so that
    // nothing a previous run fetched is ever served again.
    explicit NetworkAccessManager(QObject *parent = nullptr);
    ~NetworkAccessManager() override;

    // Applies the group "proxy" of the settings file; see applyProxySettings.
    void readSettings(QSettings &settings, const QString &configFolder = QString());

private:
    QNetworkDiskCache *m_cache = nullptr;
};

// Sets the proxy described by the group "proxy" of settings on manager. A password in the
// credential cipher's stored form is decrypted under the passphrase kept in configFolder;
// when configFolder is empty, the folder that holds the settings file is taken, which is
// where the program keeps its configuration.
void applyProxySettings(QNetworkAccessManager *manager, QSettings &settings,
                        const QString &configFolder = QString());

// The "port" of the group "proxy". A value outside the TCP range (or no number) is a damaged
// value; its low bits would silently aim at an unrelated port, so it reads as 0, "none".
quint16 proxyPortValue(const QVariant &value);
