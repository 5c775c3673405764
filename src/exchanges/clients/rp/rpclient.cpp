#include "exchanges/clients/rp/rpclient.h"

#include <QTimer>
#include <algorithm>

#include "exchanges/clients/rp/rpsymbolrecordprovider.h"
#include "marketdata/pricehistorymediator.h"

namespace rp {

RpClient::RpClient(QSharedPointer<kestal::Log> log, cxdata::marketdata::PriceHistoryMediator *mediator,
                   QSharedPointer<RpSymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : QObject(parent),
      m_log(std::move(log)),
      m_mediator(mediator),
      m_symbolRecordProvider(std::move(symbolRecordProvider))
{
    if (mediator)
        connect(mediator, &cxdata::IPriceHistoryMediator::chartSessionStateChanged, this,
                &RpClient::onDataFeedStatusChanged);
}

RpClient::~RpClient() = default;

void RpClient::addDataFeed(const fx::DataFeed &dataFeed)
{
    if (!m_dataFeeds.contains(dataFeed))
        m_dataFeeds.append(dataFeed);
}

cxdata::session::ChartSessionState RpClient::dataFeedState(const fx::DataFeed &dataFeed) const
{
    return m_feedStates.value(dataFeed, cxdata::session::ChartSessionState::Disconnected);
}

void RpClient::subscribe(const QVector<fx::ChartSymbol> &symbols)
{
    for (const fx::ChartSymbol &symbol : symbols) {
        if (!m_subscriptions.contains(symbol))
            m_subscriptions.append(symbol);
    }
}

QVector<fx::ChartSymbol> RpClient::currentSubscriptions() const
{
    QVector<fx::ChartSymbol> sorted = m_subscriptions;
    std::sort(sorted.begin(), sorted.end(), [](const fx::ChartSymbol &a, const fx::ChartSymbol &b) {
        return a.symbol != b.symbol ? a.symbol < b.symbol : a.dataFeed < b.dataFeed;
    });
    return sorted;
}

void RpClient::login()
{
    // Without the catalogue download there is nothing to connect to. Report it the way a
    // failed download is reported, after the call, so a connect dialog can show it.
    QTimer::singleShot(0, this, [this] { emit loginFailed(tr("Failed to update symbol list")); });
}

void RpClient::logout()
{
}

void RpClient::reconnect()
{
}

void RpClient::onDataFeedStatusChanged(const fx::DataFeed &dataFeed, cxdata::session::ChartSessionState state)
{
    if (m_dataFeeds.contains(dataFeed))
        m_feedStates.insert(dataFeed, state);
}

} // namespace rp
