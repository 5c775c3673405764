#pragma once

// A channel feed whose one websocket client speaks the same subscription words for every
// exchange (OKEx, HitBTC, Poloniex, Huobi): the client, its quote maker, its own candle
// downloader reading from the client, and Cryptowatch as the other history source. Trades
// arrive as the shared cxfeed::TradeRecord, read on the client's worker. Everything
// but reading the exchange's records is written here once; an exchange gives its reader, a
// struct naming its types and its figures:
//
//   using Socket, Downloader, ApiClient, Ticker;
//   static const char *const dataFeed;        // its history source in the catalogue, also
//                                              // the log's prefix ("OKEX")
//   static const char *const requestIdPrefix; // keeps one feed's request ids apart ("okex_")
//   static const char *const timeZoneId;      // where its days close ("UTC+08:00")
//   static bool isIntervalSupported(int seconds);
//   // The time a ticker's bid/ask update carries (0 or any unusable time: no update).
//   static qint64 bidAskTime(const Ticker &);
//   // The day's change in percent for the quote board; not-a-number where there is none.
//   static double changePercent(const Ticker &);
//
// Tickers are typed records read on the client's worker: `symbol`, and `bid` and `ask` as
// not-a-number where the exchange sent no usable value.
//
// The template carries no Q_OBJECT of its own (moc cannot read a template), so the
// exchange's class gives the meta-object.

#include <QSharedPointer>

#include <cmath>
#include <type_traits>
#include <utility>

#include "exchanges/adapters/common/channelpricehistoryhandler.h"
#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/adapters/common/tickerquotemaker.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "marketdata/priceupdate.h"

namespace cxdata {

// Whether a client has a REST base address (Huobi's answers everything on its socket).
template <class Client, class = void>
struct HasRestBaseUrl : std::false_type
{
};
template <class Client>
struct HasRestBaseUrl<Client, std::void_t<decltype(std::declval<Client &>().setRestBaseUrl(QString()))>>
    : std::true_type
{
};

template <class Reader>
class SocketChannelPriceHistoryHandler : public ChannelPriceHistoryHandler
{
public:
    using Socket = typename Reader::Socket;
    using ApiClient = typename Reader::ApiClient;
    using TickerQuotes = TickerQuoteMaker<Reader>;

    SocketChannelPriceHistoryHandler(QSharedPointer<kestal::Log> log, ApiClient *client, const QString &feedName,
        QSharedPointer<ISymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr)
        : ChannelPriceHistoryHandler(log, feedName, std::move(symbolRecordProvider), parent),
          m_socket(new Socket(this)),
          m_cryptowatch(new cwch::CryptowatchQt(this)),
          m_client(client),
          m_quoteMaker(new TickerQuotes(log, client, this, this)),
          m_requestIdPrefix(QLatin1String(Reader::requestIdPrefix))
    {
        setSupportedSides({QuotationSide::Last});
        setTimeZoneId(QByteArray(Reader::timeZoneId));
        QObject::connect(m_quoteMaker, &QuoteMaker::quoteUpdated, this,
                         [this](const marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
        // A batch of trades gives one batch of prices, and so does a batch of tickers, whose
        // prices go out before the quote maker takes each ticker.
        QObject::connect(m_socket, &Socket::tradeEvents, this,
                         [this](const QVector<cxfeed::TradeRecord> &trades) { publishTradeRecords(trades); });
        QObject::connect(m_socket, &Socket::tickerEvents, this,
                         [this](const QVector<typename Reader::Ticker> &tickers) { publishBidAsks(tickers); });
        QObject::connect(m_socket, &Socket::tickerEvent, m_quoteMaker, &TickerQuotes::onTicker);
        QObject::connect(m_socket, &Socket::connectionStateChanged, this, [this] {
            updateChartSessionState();
            logInfo(ChannelPriceHistoryHandler::tr("%1: WebSocket: %2")
                        .arg(QLatin1String(Reader::dataFeed), connectionStateName(connectionState())));
        });
    }

    ApiClient *client() const { return m_client; }
    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    Socket *socket() const { return m_socket; }
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }

    bool isIntervalSupported(int seconds) override { return Reader::isIntervalSupported(seconds); }

    void setEndpoints(const FeedEndpoints &endpoints) override
    {
        if constexpr (HasRestBaseUrl<Socket>::value) {
            if (!endpoints.rest.isEmpty())
                m_socket->setRestBaseUrl(endpoints.rest.toString());
        }
        if (!endpoints.webSocket.isEmpty())
            m_socket->setWebSocketUrl(endpoints.webSocket);
        applyCryptowatchEndpoint(endpoints, m_cryptowatch);
    }

protected:
    QuoteMaker *quoteMaker() const override { return m_quoteMaker; }

    void subscribeTradesChannel(const QString &symbol) override { m_socket->subscribeTrades(symbol); }
    void unsubscribeTradesChannel(const QString &symbol) override { m_socket->unsubscribeTrades(symbol); }
    void subscribeTickerChannel(const QString &symbol) override { m_socket->subscribeTicker(symbol); }
    void unsubscribeTickerChannel(const QString &symbol) override { m_socket->unsubscribeTicker(symbol); }
    int connectionState() const override { return int(m_socket->connectionState()); }

    AbstractCandleDownloader *createDownloader(const SymbolHistorySource &source,
                                               const PriceHistoryRequest &request) override
    {
        if (source.dataFeed == QLatin1String(Reader::dataFeed))
            return new typename Reader::Downloader(log(), m_socket, request, this);
        if (source.dataFeed == QLatin1String("CRYPTOWATCH"))
            return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
        return nullptr;
    }

    QString nextRequestId() override { return m_requestIdPrefix + QString::number(++m_requestCounter); }

private:
    // The best bid and ask of each ticker that has usable ones and a time: without a usable
    // time the quote would stand at 1970, and the detail of some exchanges often has no best
    // prices at all (no bid/ask then, rather than zeros).
    void publishBidAsks(const QVector<typename Reader::Ticker> &tickers)
    {
        publishTradePrices(tickers, [](const typename Reader::Ticker &ticker, marketdata::PriceUpdate *update) {
            const qint64 time = Reader::bidAskTime(ticker);
            if (!std::isfinite(ticker.bid) || !std::isfinite(ticker.ask) || !cxfeed::isUsableTimeMs(time))
                return false;
            *update = marketdata::PriceUpdate(ticker.symbol, ticker.bid, ticker.ask, 0.0, time,
                                              marketdata::QuoteDelayStatus::None);
            return true;
        });
    }

    Socket *m_socket;
    cwch::CryptowatchQt *m_cryptowatch;
    ApiClient *m_client;
    TickerQuotes *m_quoteMaker;
    QString m_requestIdPrefix;
    quint64 m_requestCounter = 0;
};

} // namespace cxdata
