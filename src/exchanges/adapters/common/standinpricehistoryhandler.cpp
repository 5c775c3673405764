/*
 * Answers a feed handler's calls with fixed refusals: false, empty lists, an empty request id and
 * a disconnected session. Only a quote request gets a real object back, a reply that finishes from
 * the event loop with an error naming the feed. The state that changes after construction is two
 * tables keyed by symbol, a count for prices and a set of owners for quotes, and both drop a
 * symbol once its last subscription goes.
 */
#include "exchanges/adapters/common/standinpricehistoryhandler.h"

#include <QTimer>

namespace cxdata {

StandInPriceHistoryHandler::StandInPriceHistoryHandler(QSharedPointer<kestal::Log> log, const fx::DataFeed &dataFeed,
                                                       QSharedPointer<ISymbolRecordProvider> symbolRecordProvider,
                                                       QObject *parent)
    : IPriceHistoryHandler(parent),
      m_log(std::move(log)),
      m_dataFeed(dataFeed),
      m_symbolRecordProvider(std::move(symbolRecordProvider))
{
}

StandInPriceHistoryHandler::~StandInPriceHistoryHandler() = default;

bool StandInPriceHistoryHandler::supportsRequestKind(int)
{
    return false;
}

bool StandInPriceHistoryHandler::isIntervalSupported(int)
{
    return false;
}

QVector<InstrumentPrice> StandInPriceHistoryHandler::getPrices(const QStringList &, qint64)
{
    return {};
}

GetQuotesReply *StandInPriceHistoryHandler::getQuotes(const QuotesRequest &request)
{
    auto *reply = new GetQuotesReply(request);
    reply->error = QStringLiteral("%1 is not connected").arg(m_dataFeed.name());
    // Never within the call: the caller connects to finished() after it returns.
    QTimer::singleShot(0, reply, &GetQuotesReply::setFinished);
    return reply;
}

QVector<InstrumentInfo> StandInPriceHistoryHandler::getInstruments(const QStringList &)
{
    return {};
}

bool StandInPriceHistoryHandler::getSymbolAttributes(const QString &, marketdata::SymbolAttributes &)
{
    return false;
}

bool StandInPriceHistoryHandler::isBrokerFeed()
{
    return false;
}

QString StandInPriceHistoryHandler::requestPriceHistory(const PriceHistoryRequest &)
{
    // The feed's session never becomes ready, and a refused request has an empty id.
    return QString();
}

// Nothing to cancel, since requestPriceHistory() gives out no id.
void StandInPriceHistoryHandler::cancelRequest(const QString &)
{
}

session::ChartSessionState StandInPriceHistoryHandler::chartSessionState()
{
    return session::ChartSessionState::Disconnected;
}

void StandInPriceHistoryHandler::subscribePrices(const QString &symbol)
{
    ++m_priceSubscriptions[symbol];
}

// An unknown symbol is ignored, so a count never goes below zero. A symbol subscribed twice goes
// from 2 to 1, then is erased at 0.
void StandInPriceHistoryHandler::unsubscribePrices(const QString &symbol)
{
    auto it = m_priceSubscriptions.find(symbol);
    if (it == m_priceSubscriptions.end())
        return;
    if (--it.value() <= 0)
        m_priceSubscriptions.erase(it);
}

// Owners form a set, so unlike price subscriptions a repeated call by one owner adds nothing and a
// single unsubscribe ends it.
void StandInPriceHistoryHandler::subscribeQuotes(const QString &symbol, int ownerId)
{
    m_quoteOwners[symbol].insert(ownerId);
}

void StandInPriceHistoryHandler::unsubscribeQuotes(const QString &symbol, int ownerId)
{
    auto it = m_quoteOwners.find(symbol);
    if (it == m_quoteOwners.end())
        return;
    it->remove(ownerId);
    if (it->isEmpty())
        m_quoteOwners.erase(it);
}

void StandInPriceHistoryHandler::unsubscribeAllQuotes(int ownerId)
{
    for (auto it = m_quoteOwners.begin(); it != m_quoteOwners.end();) {
        it->remove(ownerId);
        // erase() returns the entry that follows; stepping on from an erased iterator would be
        // invalid.
        it = it->isEmpty() ? m_quoteOwners.erase(it) : std::next(it);
    }
}

} // namespace cxdata
