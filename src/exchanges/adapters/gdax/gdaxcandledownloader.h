#pragma once

// History of the GDAX feed from GDAX's own candles. GDAX serves six granularities and at
// most 200 candles per answer; other intervals are built from the largest granularity that
// divides them, within that one request. The work starts from the event loop, after the
// handler has handed out the request id.

#include <QPointer>
#include <QSharedPointer>

#include "exchanges/adapters/common/stagedcandledownloader.h"
#include "exchanges/clients/gdax/candle.h"

namespace gdax {

class Client;
class PriceHistoryReply;

class GdaxCandleDownloader : public cxdata::StagedCandleDownloader
{
    Q_OBJECT

public:
    // The most candles GDAX gives in one answer.
    static constexpr int MaxCandles = 200;

    GdaxCandleDownloader(Client *client, const cxdata::PriceHistoryRequest &request, QObject *parent = nullptr);
    ~GdaxCandleDownloader() override;

    void run() override;

    // [start, end] of the main request for bars of (unit, count), `bars` of them wanted
    // (below 1: as many as fit), at the time `now`.
    static QPair<QDateTime, QDateTime> requestWindow(cxdata::marketdata::DataIntervalType unit, int count,
                                                     const cxdata::PriceHistoryRequest &request, int bars,
                                                     const QDateTime &now);

protected:
    void cancelPending() override;

private slots:
    void runImp();

private:
    void send(Stage stage, const CandleRequest &request);
    void onReply(Stage stage, const CandleRequest &sent);
    void assembleResponse();

    // The start-up wiring makes the client before the handler, so at shut-down it goes first;
    // a download still pending then must not reach it.
    QPointer<Client> m_client;
    QVector<GdaxCandle> m_mainCandles;
    QVector<GdaxCandle> m_hourlyCandles;
    QVector<GdaxCandle> m_minuteCandles;
    QSharedPointer<PriceHistoryReply> m_reply;
    QString m_pendingRequestId;
};

} // namespace gdax
