#pragma once

// The broker's price-history service. It answers one history request (already the broker's own
// request record) with one or more replies of bars, each carrying one chunk and, while older
// chunks follow, the id of the request that continues it. Bars come either from the price
// history communicator (PriceHistoryManager), which pages and caches by itself, or from the
// session's market-data snapshot request, which returns at most a timeframe's row limit and is
// paged here. Intervals the broker does not serve are asked in a base interval and resampled
// back. Besides history it fetches instruments' daily bars: the daily open goes to the offers
// table, the current and previous daily bar to the quote maker.
//
// The facade (QForexConnect) creates the one service and hands itself in: through it the
// service reaches the session client (its requests, its price history manager) and the
// instruments' market status.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "broker/session/brokertimeframes.h"
#include "broker/session/pricehistorymanager.h"
#include "marketdata/tacandles.h"
#include "platform/forexconnect/forexconnect.h"

class IBrokerFacade;
class SessionClient;

namespace fxc {
struct HistoricalPriceRequest;
struct HistoricalPriceResponse;
} // namespace fxc

// The signal names the reply record by this name; the handler's slot by its own.
using HistoricalPriceReply = fxc::HistoricalPriceResponse;

// One broker-side request while it is in flight; held only through guarded pointers and always
// discarded with deleteLater().
class HistoricalOfferRequest : public QObject
{
    Q_OBJECT

public:
    HistoricalOfferRequest() : QObject(nullptr) {}

    int side = 0;
    int openMode = 0;
    double from = 0.0;      // OLE date, UTC; 0 none
    double to = 0.0;        // OLE date, UTC; 0 none; moves back as chunks arrive
    QByteArray brokerRequestId;
    QString instrument;
    QString timeFrame;      // the code asked for, never the base
    bool resample = false;
    int count = 0;          // bars still wanted, in units of timeFrame
    int rowLimit = 0;       // snapshot path only
    bool includeWeekends = false;
    bool continuation = true;

    // A range is done when to has reached from (within half a millisecond); otherwise when no
    // bar is wanted.
    bool isComplete() const;
};

class HistoricalOffer : public QObject
{
    Q_OBJECT

public:
    enum Price { Bid = 0, Ask = 1, Mid = 2 };
    Q_ENUM(Price)

    // Without a facade the service has no session and sends nothing.
    explicit HistoricalOffer(IBrokerFacade *facade = nullptr, QObject *parent = nullptr);
    ~HistoricalOffer() override;

    // Plans and sends one request; the id its replies carry, empty when nothing was sent.
    // Callers outside this class pass continuation false.
    QString requestPriceHistory(const fxc::HistoricalPriceRequest &request, bool continuation = false);
    // Drops a request; replies already under way may still come (see the source).
    void cancelRequest(const QString &requestId);
    // Index 0 the instrument's current daily bar, 1 the previous one; all zeros otherwise.
    TACandle dailyBar(const QString &instrument, int index) const;
    // The facade that made the service (null without one): those bound to the service reach
    // the rest of the session through it.
    IBrokerFacade *facade() const { return m_facade; }
    // The broker's timeframe ids, in the session's order; empty while it has no request factory.
    QStringList timeFrames() const;

    // How codes the broker does not serve are asked, per path, and the codes the broker path
    // offers.
    const corvexa::forexconnect::TimeframeTable &snapshotTimeframes() const { return m_snapshotTimeframes; }
    const corvexa::forexconnect::TimeframeTable &communicatorTimeframes() const { return m_communicatorTimeframes; }
    QStringList offeredTimeframes() const { return m_offeredTimeframes; }
    void rebuildOfferedTimeframes();

signals:
    void requestFinished(HistoricalPriceReply reply);
    void requestFailed(QString requestId, QString error);
    // The library refused to create or send a request; no request id.
    void requestError(QString error);
    // The daily open of an instrument; 0 when its daily request failed.
    void dailyOpenUpdated(QString instrument, double value);

public slots:
    void onDailyRequestCompleted(QByteArray requestId, IO2GResponse *response);
    void requestDailyOpen(const QString &instrument);

private slots:
    void onSessionConnected();
    void parseCandles(IO2GMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side, QString reqId,
                      QString timeFrame, bool resample, bool includeWeekends);
    void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response);
    void onRequestFailed(QByteArray requestId, QByteArray error);
    void onRequestFinished(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                           O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader);
    void onRequestFailed(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                         O2G2Ptr<pricehistorymgr::IError> error);
    void onRequestCanceled(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request);
    void parseCandledRequestFinished(QString requestId, TACandles samples, double lastBarTime, double lastBarVolume);
    void parseCandlesRequestFailed(QString requestId, int errorCode);

private:
    // The facade calls onSessionConnected directly, before it announces the connection.
    friend class QForexConnect;

    SessionClient *client() const;
    PriceHistoryManager *priceHistoryManager() const;
    QString requestSnapshot(const fxc::HistoricalPriceRequest &request, bool continuation);
    QByteArray sendSnapshotRequest(HistoricalOfferRequest *request);
    QString requestContinuation(const HistoricalOfferRequest *request);
    HistoricalOfferRequest *newRecord(const fxc::HistoricalPriceRequest &request, bool continuation) const;
    QString takeCommunicatorId(pricehistorymgr::IPriceHistoryCommunicatorRequest *request);
    static void discard(const QPointer<HistoricalOfferRequest> &request);
    static void setGap(fxc::HistoricalPriceResponse *reply, double fromOle, double toOle, bool skipped);

    IBrokerFacade *m_facade;
    O2G2Ptr<IO2GSession> m_session;
    QHash<pricehistorymgr::IPriceHistoryCommunicatorRequest *, QString> m_communicatorIds;
    QHash<QString, O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>> m_communicatorRequests;
    corvexa::forexconnect::TimeframeTable m_snapshotTimeframes;
    corvexa::forexconnect::TimeframeTable m_communicatorTimeframes;
    QStringList m_offeredTimeframes;
    QMap<QString, QPointer<HistoricalOfferRequest>> m_pending;
    QMap<QString, QPointer<HistoricalOfferRequest>> m_communicatorPending;
    QMap<QString, QString> m_dailyRequests;
    QHash<QString, TACandle> m_dailyBars[2];
};

namespace fxc {

// The request as the broker's price-history handler hands it in. openMode is the library's
// numbering (0 a bar opens at the previous close, 1 at its first tick).
struct HistoricalPriceRequest
{
    QString symbol;
    QString timeFrame;
    QDateTime from;   // invalid: open start
    QDateTime to;     // invalid: up to the newest bar
    int count = 0;    // 0: not given
    bool includeWeekends = false;
    int openMode = 0;
    HistoricalOffer::Price side = HistoricalOffer::Bid;
};

// One reply: the bars of one chunk (oldest first) for requestId, which is the caller's id or a
// continuation id; continuationId names the request of the next older chunk, empty at the end.
struct HistoricalPriceResponse
{
    QString requestId;
    TACandles samples;
    QString continuationId;
    double lastBarTime = 0.0; // ms; 0 none
    double lastBarVolume = 0.0;
    // A stretch of the range that paging stepped over without bars (ms; gapTo 0: none): one the
    // broker has no bars in, or, with gapSkipped, one whose bars were left out because one
    // answer could not get past the bars of a single instant.
    double gapFrom = 0.0;
    double gapTo = 0.0;
    bool gapSkipped = false;
};

} // namespace fxc

Q_DECLARE_METATYPE(fxc::HistoricalPriceRequest)
Q_DECLARE_METATYPE(fxc::HistoricalPriceResponse)
