#include "exchanges/clients/gdax/gdaxjsondocumentparserworker.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QTime>

#include <cmath>

#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/gdax/websocketmessages.h"

namespace gdax {

GdaxJsonDocumentParserWorker::GdaxJsonDocumentParserWorker(cxdata::Clock *clock)
    : cxfeed::ParserWorkerBase(cxfeed::policies::Gdax, clock)
{
    qRegisterMetaType<TickerEvent>("gdax::TickerEvent");
    qRegisterMetaType<QVector<TickerEvent>>("QVector<gdax::TickerEvent>");
}

GdaxJsonDocumentParserWorker::~GdaxJsonDocumentParserWorker() = default;

void GdaxJsonDocumentParserWorker::parseFrame(const QByteArray &utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QString type = message.value(QLatin1String("type")).toString();
    if (type == QLatin1String(messages::Ticker)) {
        appendTicker(message);
        return;
    }
    // The feed reads only the answers to its own requests; every other message is traffic,
    // which the worker has counted already and reports every 5 s.
    if (type == QLatin1String(messages::Subscriptions) || type == QLatin1String(messages::Error))
        emit parsedMessage(type, message);
}

void GdaxJsonDocumentParserWorker::appendTicker(const QJsonObject &ticker)
{
    // A ticker that names no product cannot be routed to anyone and would pool the sizes of
    // every such frame into one bucket.
    const QString product = ticker.value(QLatin1String("product_id")).toString();
    if (product.isEmpty())
        return;

    // The ticker carries two forms: the trade (price, size, time) and the best bid and ask.
    // An unusable trade part must not cost the usable bid and ask, so the record always goes;
    // only a trade with a time and a price counts its size, since without a time the size
    // belongs in no minute (counting it into the current one shortens the next).
    // The values are read here once, so that the GUI thread converts nothing.
    TickerEvent event;
    event.ticker = ticker;
    event.product = product;
    const QDateTime time = QDateTime::fromString(ticker.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    // A time far from the clock (before 1970, or past what a quote can carry) is no live time.
    if (time.isValid() && cxfeed::isLiveTimeMs(time.toMSecsSinceEpoch(), clock()->currentMSecsSinceEpoch())) {
        event.hasTime = true;
        event.time = time.toMSecsSinceEpoch();
    }
    double value = 0.0;
    if (cxfeed::readDecimal(ticker.value(QLatin1String("price")), &value) && value > 0.0)
        event.price = value;
    if (cxfeed::readDecimal(ticker.value(QLatin1String("best_bid")), &value))
        event.bestBid = value;
    if (cxfeed::readDecimal(ticker.value(QLatin1String("best_ask")), &value))
        event.bestAsk = value;
    if (event.hasTime && !std::isnan(event.price))
        event.minuteVolume = addToMinute(product, time, lastSize(ticker));
    m_tickers.append(event);
}

double GdaxJsonDocumentParserWorker::lastSize(const QJsonObject &ticker)
{
    // "nan", "inf" and negative sizes would poison the volume of the whole minute.
    bool ok = false;
    const double size = ticker.value(QLatin1String("last_size")).toString().toDouble(&ok);
    return ok && std::isfinite(size) && size >= 0.0 ? size : 0.0;
}

double GdaxJsonDocumentParserWorker::addToMinute(const QString &product, const QDateTime &time, double size)
{
    QDateTime minute = time;
    minute.setTime(QTime(time.time().hour(), time.time().minute()));

    auto entry = m_minuteVolumes.find(product);
    if (entry == m_minuteVolumes.end()) {
        entry = m_minuteVolumes.insert(product, MinuteVolume{minute, size});
    } else if (entry->minute < minute) {
        *entry = MinuteVolume{minute, size};
    } else {
        // Also a late ticker of an earlier minute: it counts into the newer one.
        entry->volume += size;
    }
    return entry->volume;
}

void GdaxJsonDocumentParserWorker::flushBatches()
{
    if (m_tickers.isEmpty())
        return;
    QVector<TickerEvent> batch;
    batch.swap(m_tickers);
    emit tickerEvents(batch);
}

} // namespace gdax
