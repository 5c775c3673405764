#pragma once

// Parses the frames of the GDAX stream on the feed's worker thread. "ticker" messages with a
// product become TickerEvent records, their numbers and time already converted, with the
// product's traded size within the ticker's minute, handed back in 250 ms batches. Of the
// other messages only the answers to the feed's own requests ("subscriptions" and "error")
// go back, as parsed messages; every frame counts as traffic, reported every 5 s.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/parserworkerbase.h"
#include "exchanges/clients/gdax/tickerevent.h"

namespace gdax {

class GdaxJsonDocumentParserWorker : public cxfeed::ParserWorkerBase
{
    Q_OBJECT

public:
    explicit GdaxJsonDocumentParserWorker(cxdata::Clock *clock = cxdata::Clock::instance());
    ~GdaxJsonDocumentParserWorker() override;

signals:
    void parsedMessage(QString messageType, QJsonObject o);
    void tickerEvents(QVector<gdax::TickerEvent> tickers);

protected:
    void parseFrame(const QByteArray &utf8) override;
    void flushBatches() override;

private:
    void appendTicker(const QJsonObject &ticker);
    static double lastSize(const QJsonObject &ticker);
    // The product's volume within the minute of time, size added.
    double addToMinute(const QString &product, const QDateTime &time, double size);

    struct MinuteVolume
    {
        QDateTime minute;
        double volume = 0.0;
    };

    QVector<TickerEvent> m_tickers;
    // Per product, never cleared: one entry per product ever seen.
    QHash<QString, MinuteVolume> m_minuteVolumes;
};

} // namespace gdax
