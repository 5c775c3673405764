#include "exchanges/clients/hitbtc/hitbtcwebsocketfeedworker.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>


namespace hitb {
namespace {

// ISO 8601 with or without milliseconds; -1 when the text is no time.
qint64 isoMSecs(const QJsonValue &value)
{
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}

} // namespace

HitBtcWebSocketFeedWorker::HitBtcWebSocketFeedWorker(cxdata::Clock *clock)
    : TradeTickerWorker(cxfeed::policies::HitBtc, clock, "hitb::TradeEvent", "hitb::TickerEvent")
{
}

HitBtcWebSocketFeedWorker::~HitBtcWebSocketFeedWorker() = default;

void HitBtcWebSocketFeedWorker::parseFrame(const QByteArray &utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QString method = message.value(QLatin1String("method")).toString();
    if (method == QLatin1String("updateTrades") || method == QLatin1String("snapshotTrades"))
        appendTrades(message.value(QLatin1String("params")).toObject());
    else if (method == QLatin1String("ticker"))
        appendTicker(message.value(QLatin1String("params")).toObject());
}

void HitBtcWebSocketFeedWorker::appendTrades(const QJsonObject &params)
{
    // A record nobody can route would be worse than none.
    const QString symbol = params.value(QLatin1String("symbol")).toString();
    if (symbol.isEmpty())
        return;
    const QJsonArray data = params.value(QLatin1String("data")).toArray();
    for (const QJsonValue &value : data) {
        // A trade without a usable time or price would draw a spike to 1970 or to zero.
        const QJsonObject trade = value.toObject();
        appendTrade(symbol, trade.value(QLatin1String("price")), trade.value(QLatin1String("quantity")),
                    isoMSecs(trade.value(QLatin1String("timestamp"))),
                    cxfeed::tradeSide(trade.value(QLatin1String("side")).toString()));
    }
}

void HitBtcWebSocketFeedWorker::appendTicker(const QJsonObject &params)
{
    const QString symbol = params.value(QLatin1String("symbol")).toString();
    const qint64 time = isoMSecs(params.value(QLatin1String("timestamp")));
    if (symbol.isEmpty() || time < 0)
        return;
    m_tickers.append(TickerEvent{symbol, params, time});
}

} // namespace hitb
