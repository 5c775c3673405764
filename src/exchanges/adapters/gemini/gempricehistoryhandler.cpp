/*
 * Feeds prices and quotes from the Gemini client's batches, and serves history through Cryptowatch
 * downloaders. A use count per symbol decides when the client is told to subscribe or unsubscribe,
 * and symbols the catalogue does not know wait for subscribeCountedSymbols. Each batch passes
 * through publishBatch, which emits the prices first and then drives the quote maker, whose
 * updates leave as the handler's own signal. Connection changes, and the removal of a symbol's
 * last use, refresh the chart session state.
 */
#include "exchanges/adapters/gemini/gempricehistoryhandler.h"

#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/adapters/common/intervalmapping.h"
#include "exchanges/adapters/gemini/gemquotemaker.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gemini/geminiqt.h"

namespace gemq {

// The quote maker takes m_gemini, so the client must be initialised first. That order comes from
// the member declarations in the header, not from this list.
GemPriceHistoryHandler::GemPriceHistoryHandler(QSharedPointer<kestal::Log> log, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::ExchangePriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent),
      m_gemini(new GeminiQt(this)),
      m_quoteMaker(new GemQuoteMaker(m_gemini, this, this)),
      m_cryptowatch(new cwch::CryptowatchQt(this))
{
    connect(m_quoteMaker, &cxdata::QuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
    // The handler's own price updates come before the quote maker's, for trades and quotes.
    // Trades and the best bid/ask come together as the socket's batch.
    connect(m_gemini, &GeminiQt::updateBatch, this, &GemPriceHistoryHandler::publishBatch);
    // Slots run in the order they were connected, so the session state is refreshed before the
    // change is logged.
    connect(m_gemini, &GeminiQt::connectionStateChanged, this, [this] { updateChartSessionState(); });
    connect(m_gemini, &GeminiQt::connectionStateChanged, this, &GemPriceHistoryHandler::logConnectionStateChanged);
}

GemPriceHistoryHandler::~GemPriceHistoryHandler() = default;

void GemPriceHistoryHandler::setEndpoints(const cxdata::FeedEndpoints &endpoints)
{
    // An empty address keeps the one in use. There is no REST address to set, as history does not
    // come from Gemini.
    if (!endpoints.webSocket.isEmpty())
        m_gemini->setUrl(endpoints.webSocket);
    cxdata::applyCryptowatchEndpoint(endpoints, m_cryptowatch);
}

bool GemPriceHistoryHandler::isIntervalSupported(int seconds)
{
    return isCommonExchangeInterval(seconds);
}

cxdata::QuoteMaker *GemPriceHistoryHandler::quoteMaker() const
{
    return m_quoteMaker;
}

void GemPriceHistoryHandler::addSymbolUse(const QString &symbol)
{
    // The count goes up even for an unknown symbol, since the count is what lets
    // subscribeCountedSymbols find it later. The add must therefore stay the first operand.
    if (m_socketCounts.add(symbol) && isKnownSymbol(symbol))
        m_gemini->subscribe(symbol);
}

void GemPriceHistoryHandler::removeSymbolUse(const QString &symbol)
{
    if (!m_socketCounts.remove(symbol))
        return;
    m_gemini->unsubscribe(symbol);
    // The client reports nothing of a socket it let go, not even its close; the feed's state
    // follows the sockets that are left.
    updateChartSessionState();
}

// Unlike the GDAX handler, this one keeps no record of what was sent: a second call passes every
// counted and known symbol to the client again.
void GemPriceHistoryHandler::subscribeCountedSymbols()
{
    const QStringList symbols = m_socketCounts.keys();
    for (const QString &symbol : symbols) {
        if (isKnownSymbol(symbol))
            m_gemini->subscribe(symbol);
    }
}

int GemPriceHistoryHandler::connectionState() const
{
    return int(m_gemini->connectionState());
}

cxdata::AbstractCandleDownloader *GemPriceHistoryHandler::createDownloader(const cxdata::SymbolHistorySource &source,
                                                                         const cxdata::PriceHistoryRequest &request)
{
    // Any other source gives null, so no downloader is made for it.
    if (source.dataFeed != QLatin1String("CRYPTOWATCH"))
        return nullptr;
    return new GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
}

QString GemPriceHistoryHandler::nextRequestId()
{
    // The first id is gem_1. The counter belongs to this handler, so ids are unique only within
    // it.
    return QStringLiteral("gem_") + QString::number(++m_requestCounter);
}

void GemPriceHistoryHandler::logConnectionStateChanged(QString symbol, ConnectionState state)
{
    // The two-argument form of arg fills both places in one pass, so a percent sign in the symbol
    // is not taken for a place marker.
    logInfo(tr("GEMINI: WebSocket: %1: %2").arg(symbol, connectionStateName(int(state))));
}

void GemPriceHistoryHandler::publishBatch(const QString &symbol, const UpdateBatch &batch)
{
    // Guards the price updates only. The quotes below go on regardless, because the quote maker
    // checks for itself whether the symbol's quotes are followed.
    if (hasPriceSubscription(symbol)) {
        QVector<cxdata::marketdata::PriceUpdate> prices;
        // One extra place for the bid/ask: 3 trades and a bid/ask make 4 updates at most.
        prices.reserve(batch.trades.size() + 1);
        for (const TradeEvent &trade : batch.trades) {
            double price = 0.0;
            // A refused trade is left out alone; the rest of the batch still goes out.
            if (tradePrice(trade, &price))
                prices.append(cxdata::marketdata::PriceUpdate(symbol, price, trade.minuteVolume, trade.time,
                                                              cxdata::marketdata::QuoteDelayStatus::RealTime));
        }
        if (batch.hasBidAsk)
            prices.append(cxdata::marketdata::PriceUpdate(symbol, batch.bidAsk.bid, batch.bidAsk.ask, 0.0,
                                                          batch.bidAsk.time,
                                                          cxdata::marketdata::QuoteDelayStatus::RealTime));
        if (!prices.isEmpty())
            emit pricesUpdated(this, prices);
    }
    for (const TradeEvent &trade : batch.trades)
        m_quoteMaker->onTrade(symbol, trade);
    if (batch.hasBidAsk)
        m_quoteMaker->onBidAsk(symbol, batch.bidAsk);
}

} // namespace gemq
