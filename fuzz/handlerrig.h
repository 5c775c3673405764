#pragma once

// The price-history handler of a frame target's exchange, built once per process, so that
// the records a parser worker makes of an input run on through the handler's price updates
// and its quote maker, where remote numbers become times and prices.
//
// The catalogue knows no symbol: the handler only counts its subscriptions and never opens a
// socket. The target symbol's prices and quotes are subscribed, so every record is used.
// Promise: every price update carries a usable time (after 1970, within any date) and finite
// prices.

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <cmath>

#include "core/log.h"
#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/common/traderecord.h"
#include "fuzzcheck.h"
#include "marketdata/ipricehistoryhandler.h"
#include "marketdata/isymbolrecordprovider.h"
#include "marketdata/priceupdate.h"

namespace fuzzrig {

class NoSymbolRecords : public cxdata::ISymbolRecordProvider
{
public:
    cxdata::SymbolRecordPtr symbolRecord(const fx::DataFeed &, const QString &) const override { return {}; }
};

inline void checkPriceUpdate(const cxdata::marketdata::PriceUpdate &update)
{
    ORVANE_FUZZ_CHECK(update.timestamp >= 1 && update.timestamp <= cxfeed::kLatestTimeMs);
    ORVANE_FUZZ_CHECK(std::isfinite(update.bid) && std::isfinite(update.ask) && std::isfinite(update.volume));
}

// What every trade record a channel feed's worker hands over promises.
inline void checkTradeRecord(const cxfeed::TradeRecord &trade)
{
    ORVANE_FUZZ_CHECK(cxfeed::isUsableTimeMs(trade.time));
    ORVANE_FUZZ_CHECK(std::isfinite(trade.price) && trade.price > 0.0);
    ORVANE_FUZZ_CHECK(std::isfinite(trade.amount) && trade.amount >= 0.0);
    ORVANE_FUZZ_CHECK(std::isfinite(trade.minuteVolume) && trade.minuteVolume >= trade.amount);
}

// The handler made by make(log, provider, owner), subscribed to symbol. Held for the life of
// the process, like the application object.
template<typename Handler, typename Make>
Handler *handler(const QString &symbol, Make make)
{
    static Handler *instance = [&] {
        auto *owner = new QObject;
        const auto log = QSharedPointer<kestal::Log>::create();
        const QSharedPointer<cxdata::ISymbolRecordProvider> provider(new NoSymbolRecords);
        Handler *h = make(log, provider, owner);
        QObject::connect(h, &cxdata::IPriceHistoryHandler::priceUpdated,
                         [](cxdata::IPriceHistoryHandler *, const cxdata::marketdata::PriceUpdate &update) {
                             checkPriceUpdate(update);
                         });
        QObject::connect(h, &cxdata::IPriceHistoryHandler::pricesUpdated,
                         [](cxdata::IPriceHistoryHandler *, const QVector<cxdata::marketdata::PriceUpdate> &updates) {
                             ORVANE_FUZZ_CHECK(!updates.isEmpty());
                             for (const cxdata::marketdata::PriceUpdate &update : updates)
                                 checkPriceUpdate(update);
                         });
        h->subscribePrices(symbol);
        h->subscribeQuotes(symbol, 1);
        return h;
    }();
    return instance;
}

// The usual case: a handler built on its exchange's API client.
template<typename Handler, typename ApiClient>
Handler *handlerOn(const QString &feed, const QString &symbol)
{
    return handler<Handler>(symbol, [feed](const QSharedPointer<kestal::Log> &log,
                                           const QSharedPointer<cxdata::ISymbolRecordProvider> &provider,
                                           QObject *owner) {
        return new Handler(log, new ApiClient(log, owner), feed, provider, owner);
    });
}

// Each record through one of the client's signals, named as the symbol the handler follows.
template<typename Client, typename Record>
void deliver(Client *client, void (Client::*signal)(Record), QVector<Record> records, const QString &symbol)
{
    for (Record &record : records) {
        record.symbol = symbol;
        (client->*signal)(record);
    }
}

// The same records as one batch, as a client hands its worker's batches on.
template<typename Client, typename Record>
void deliver(Client *client, void (Client::*signal)(QVector<Record>), QVector<Record> records, const QString &symbol)
{
    for (Record &record : records)
        record.symbol = symbol;
    (client->*signal)(records);
}

} // namespace fuzzrig
