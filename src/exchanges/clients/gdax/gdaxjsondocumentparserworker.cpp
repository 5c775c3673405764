#include "exchanges/clients/gdax/gdaxjsondocumentparserworker.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QTime>

#include <cmath>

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
    if (type == QLatin1String(messages::Ticker))
        appendTicker(message);
    emit parsedMessage(type, message);
}

void GdaxJsonDocumentParserWorker::appendTicker(const QJsonObject &ticker)
{
    // A ticker that names no product cannot be routed to anyone and would pool the sizes of
    // every such frame into one bucket.
    const QString product = ticker.value(QLatin1String("product_id")).toString();
    if (product.isEmpty())
        return;

    // Without a time the size cannot be put in any minute (counting it into the current one
    // shortens the next), and without a price there is nothing to show: no record at all.
    const QDateTime time = QDateTime::fromString(ticker.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return;
    bool ok = false;
    const double price = ticker.value(QLatin1String("price")).toString().toDouble(&ok);
    if (!ok || !std::isfinite(price) || price <= 0.0)
        return;

    double size = ticker.value(QLatin1String("last_size")).toString().toDouble(&ok);
    // "nan", "inf" and negative sizes would poison the volume of the whole minute.
    if (!ok || !std::isfinite(size) || size < 0.0)
        size = 0.0;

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

    TickerEvent event;
    event.ticker = ticker;
    event.minuteVolume = entry->volume;
    m_tickers.append(event);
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
