/*
 * Moves the client's symbol subscriptions between its subscription manager and an INI file.
 * Writing numbers the entries in their current order and reading takes them back in that order,
 * falling back to a built-in list when nothing usable is found. Without a client, neither
 * direction has any effect.
 */
#include "exchanges/clients/rp/rpprofileconfig.h"

#include <QSettings>

#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"

namespace rp {

namespace {
const QString kGroup = QStringLiteral("SubscriptionStatus");
const QString kSymbol = QStringLiteral("symbol");
const QString kDataFeed = QStringLiteral("dataFeed");
} // namespace

RpProfileConfig::RpProfileConfig(RpClient *client) : m_client(client) {}

RpProfileConfig::~RpProfileConfig() = default;

QVector<fx::ChartSymbol> RpProfileConfig::defaultSubscriptions()
{
    const fx::DataFeed gdax(QStringLiteral("GDAX"));
    return {
        {QStringLiteral("BTC-USD"), gdax}, {QStringLiteral("BTC-EUR"), gdax}, {QStringLiteral("BTC-GBP"), gdax},
        {QStringLiteral("ETH-USD"), gdax}, {QStringLiteral("ETH-EUR"), gdax},
    };
}

void RpProfileConfig::readSubscriptions(const QString &filePath)
{
    QVector<fx::ChartSymbol> symbols;
    QSettings settings(filePath, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    const QStringList entries = settings.childGroups();
    for (const QString &entry : entries) {
        settings.beginGroup(entry);
        const QString symbol = settings.value(kSymbol).toString();
        const QString dataFeed = settings.value(kDataFeed).toString();
        // Closed before the check, because a skipped entry would otherwise leave its group open
        // and the next one would be looked up inside it.
        settings.endGroup();
        if (symbol.isEmpty() || dataFeed.isEmpty())
            continue;
        symbols.append(fx::ChartSymbol(symbol, fx::DataFeed(dataFeed)));
    }
    settings.endGroup();

    // A file that does not exist reads as an empty one, so it ends here too, as does a saved list
    // without entries.
    if (symbols.isEmpty())
        symbols = defaultSubscriptions();
    if (m_client)
        m_client->subscriptionManager()->subscribe(symbols);
}

void RpProfileConfig::writeSubscriptions(const QString &filePath)
{
    // Leaving before the file is touched keeps the list stored there.
    if (!m_client)
        return;
    const QVector<fx::ChartSymbol> symbols = m_client->subscriptionManager()->currentSubscriptions();
    QSettings settings(filePath, QSettings::IniFormat);
    // Clears the old entries first: writing three over five would otherwise leave "003" and "004"
    // behind, and the next read would subscribe them again.
    settings.remove(kGroup);
    settings.beginGroup(kGroup);
    for (int i = 0; i < symbols.size(); ++i) {
        // Three digits keep the settings layer's sorted listing in index order up to 999.
        settings.beginGroup(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        settings.setValue(kSymbol, symbols.at(i).symbol);
        settings.setValue(kDataFeed, symbols.at(i).dataFeed.name());
        settings.endGroup();
    }
    settings.endGroup();
    settings.sync();
}

} // namespace rp
