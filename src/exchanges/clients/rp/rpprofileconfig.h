#pragma once

// The relay session's profile: saves and restores the crypto symbol subscriptions in a small
// INI file beside the user's settings.

#include <QString>
#include <QVector>

#include "marketdata/chartsymbol.h"

namespace rp {

class RpClient;

class RpProfileConfig
{
public:
    explicit RpProfileConfig(RpClient *client);
    virtual ~RpProfileConfig();

    // Reads group "SubscriptionStatus" (one child group per subscription, keys "symbol" and
    // "dataFeed") and subscribes the session to it; incomplete entries are skipped, and a file
    // without any complete entry gives the default list.
    void readSubscriptions(const QString &filePath);
    // Replaces group "SubscriptionStatus" with the session's current subscriptions, child groups
    // named by index ("000", "001", ...); the file's other groups are kept.
    void writeSubscriptions(const QString &filePath);

    static QVector<fx::ChartSymbol> defaultSubscriptions();

private:
    RpClient *m_client;
};

} // namespace rp
