#pragma once

// A data feed for tests: records what it is asked, answers history requests when the test
// says so (or on a later event-loop turn through a responder), and pushes live prices and
// quotes on demand. Like a real feed it refuses history requests unless its chart session
// is Connected, which it is from the start.

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>

#include "marketdata/ipricehistoryhandler.h"
#include "marketdata/chartsymbol.h"

class FakeFeedHandler : public cxdata::IPriceHistoryHandler
{
    Q_OBJECT

public:
    struct Request
    {
        QString id; // empty when the request was refused
        cxdata::PriceHistoryRequest request;
    };

    // Builds the answer to one request; the handler fills in the request id.
    using Responder = std::function<cxdata::PriceHistoryResponse(const cxdata::PriceHistoryRequest &)>;
    enum class AnswerMode {
        Later,    // each accepted request is answered on a later event-loop turn
        OnDemand, // only answerPendingRequests() answers
    };

    // Request ids are the lower-case feed name, an underscore and a counter: "test_1".
    explicit FakeFeedHandler(const fx::DataFeed &feed = fx::DataFeed("TEST"), QObject *parent = nullptr);
    ~FakeFeedHandler() override;

    fx::DataFeed feed() const { return m_feed; }

    // --- set-up
    // Stores the state and emits chartSessionStateChanged(this, state) when it changes.
    void setChartSessionState(cxdata::session::ChartSessionState state);
    // Makes the symbol known; getSymbolAttributes answers false for every other symbol.
    void setSymbolAttributes(const QString &symbol, const cxdata::marketdata::SymbolAttributes &attributes);
    void setBrokerFeed(bool broker) { m_brokerFeed = broker; }
    // Refuse every history request (empty id) regardless of the session state.
    void setRefuseRequests(bool refuse) { m_refuseRequests = refuse; }
    // Whether isIntervalSupported(0) says the feed keeps ticks (it does unless told); every
    // bar length is offered.
    void setServesTicks(bool serves) { m_servesTicks = serves; }
    // Whether the feed has its symbol list, as an exchange has once the catalogue named it
    // whatever its connection; until set, while the chart session is Connected.
    void setSymbolListLoaded(bool loaded) { m_symbolListLoaded = loaded ? 1 : 0; }
    void setResponder(Responder responder, AnswerMode mode = AnswerMode::Later);
    void setQuote(const cxdata::marketdata::Quote &quote) { m_quotes.insert(quote.symbol, quote); }
    void setPrices(const QVector<cxdata::InstrumentPrice> &prices) { m_prices = prices; }
    void setInstruments(const QVector<cxdata::InstrumentInfo> &instruments) { m_instruments = instruments; }

    // --- driving (each emits at once)
    void finishRequest(const cxdata::PriceHistoryResponse &response);
    void finishRequest(const QString &requestId, const TACandles &samples,
                       const QString &continuationId = QString());
    void failRequest(const QString &requestId, const QString &error);
    // Answers every pending request with the responder, oldest first.
    void answerPendingRequests();
    void pushPrice(const cxdata::marketdata::PriceUpdate &update);
    // One batch, as a feed's parser worker hands it over.
    void pushPrices(const QVector<cxdata::marketdata::PriceUpdate> &updates);
    void pushQuote(const cxdata::marketdata::QuoteUpdate &quote);

    // --- what was asked
    const QVector<Request> &requests() const { return m_requests; } // every call, refused ones too
    QStringList pendingRequestIds() const { return m_pending; } // accepted, not answered or cancelled
    QStringList cancelledIds() const { return m_cancelled; }
    int priceSubscriptions(const QString &symbol) const { return m_priceSubscriptions.value(symbol); }
    int totalPriceSubscriptions() const;
    QSet<int> quoteOwners(const QString &symbol) const { return m_quoteOwners.value(symbol); }
    // Every interface call in order, as "operation" or "operation argument...", e.g.
    // "subscribePrices BTC-USD", "cancelRequest test_1", "subscribeQuotes BTC-USD 7".
    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

public slots:
    bool supportsRequestKind(int kind) override;
    bool isIntervalSupported(int seconds) override;
    QVector<cxdata::InstrumentPrice> getPrices(const QStringList &names, qint64 since) override;
    cxdata::GetQuotesReply *getQuotes(const cxdata::QuotesRequest &request) override;
    QVector<cxdata::InstrumentInfo> getInstruments(const QStringList &names) override;
    bool getSymbolAttributes(const QString &symbol, cxdata::marketdata::SymbolAttributes &attributes) override;
    // The known symbol (see setSymbolAttributes) spelled as the text in any letter case.
    QString feedSymbol(const QString &typed) override;
    bool isSymbolListLoaded() override;
    bool isBrokerFeed() override;
    QString requestPriceHistory(const cxdata::PriceHistoryRequest &request) override;
    void cancelRequest(const QString &requestId) override;
    cxdata::session::ChartSessionState chartSessionState() override;
    void subscribePrices(const QString &symbol) override;
    void unsubscribePrices(const QString &symbol) override;
    void subscribeQuotes(const QString &symbol, int ownerId) override;
    void unsubscribeQuotes(const QString &symbol, int ownerId) override;
    void unsubscribeAllQuotes(int ownerId) override;
    QStringList internalWatchlist() override;
    void addToInternalWatchlist(const QString &symbol) override;
    void removeFromInternalWatchlist(const QString &symbol) override;

private:
    void answer(const QString &requestId);
    void record(const QString &call) { m_calls.append(call); }

    fx::DataFeed m_feed;
    cxdata::session::ChartSessionState m_state = cxdata::session::ChartSessionState::Connected;
    bool m_brokerFeed = false;
    bool m_refuseRequests = false;
    bool m_servesTicks = true;
    int m_symbolListLoaded = -1; // -1: follows the chart session state
    Responder m_responder;
    AnswerMode m_answerMode = AnswerMode::Later;
    int m_counter = 0;

    QHash<QString, cxdata::marketdata::SymbolAttributes> m_attributes;
    QHash<QString, cxdata::marketdata::Quote> m_quotes;
    QVector<cxdata::InstrumentPrice> m_prices;
    QVector<cxdata::InstrumentInfo> m_instruments;

    QVector<Request> m_requests;
    QStringList m_pending;
    QStringList m_cancelled;
    QHash<QString, int> m_priceSubscriptions;
    QHash<QString, QSet<int>> m_quoteOwners;
    QStringList m_watchlist;
    QStringList m_calls;
};
