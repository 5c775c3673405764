#pragma once

// Parses one Gemini symbol stream on its socket's worker thread: "update" messages give
// trades (with the minute volume) and order-book changes; the book's best bid and ask are
// reported at each 250 ms flush, and only when they moved. Each flush hands its trades and
// its bid/ask over together in one batch (updateBatch), after the separate tradeEvents and
// bidAskUpdate signals; the socket takes the batch. The exchange's own "heartbeat"
// messages are this member's only traffic reports: trades alone do not keep the watchdog
// quiet.

#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QVector>

#include "exchanges/clients/common/parserworkerbase.h"
#include "exchanges/clients/gemini/tradeevent.h"
#include "marketdata/bidaskupdate.h"

namespace gemq {

class GemWebSocketWorker : public cxfeed::ParserWorkerBase
{
    Q_OBJECT

public:
    using Level = QPair<double, double>; // price, size

    // symbol: the socket's, which its trade records carry.
    explicit GemWebSocketWorker(cxdata::Clock *clock = cxdata::Clock::instance(), const QString &symbol = QString());
    ~GemWebSocketWorker() override;

    // The book as it stands: bids highest first, asks lowest first.
    const QVector<Level> &bids() const { return m_bids; }
    const QVector<Level> &asks() const { return m_asks; }

    // Two prices are one level when they differ by no more than a part in 10^12.
    static bool samePrice(double a, double b);

signals:
    void tradeEvents(QVector<gemq::TradeEvent> trades);
    void bidAskUpdate(cxdata::marketdata::BidAskUpdate update);
    // The flush's trades and moved bid/ask together; not sent when there is neither.
    void updateBatch(gemq::UpdateBatch batch);

protected:
    void parseFrame(const QByteArray &utf8) override;
    void flushBatches() override;

private:
    void parseUpdate(const QJsonObject &message);
    void applyChange(const QJsonObject &change);

    qint64 m_currentMinute = 0; // milliseconds since the epoch, UTC
    bool m_hasMinute = false;
    double m_minuteVolume = 0.0;
    QVector<TradeEvent> m_trades;
    QString m_symbol;
    QVector<Level> m_bids;
    QVector<Level> m_asks;
    qint64 m_lastUpdateTime = 0;
    cxdata::marketdata::BidAskUpdate m_lastReported;
};

} // namespace gemq
