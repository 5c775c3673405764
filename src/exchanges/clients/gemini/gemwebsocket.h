#pragma once

// The stream of one Gemini symbol: a member of the websocket feed family whose address
// names the symbol, so nothing is ever sent over it. It reconnects whenever it was not
// closed by its owner, and only the exchange's heartbeat messages count as traffic.

#include <QString>
#include <QUrl>
#include <QVector>

#include <chrono>

#include "exchanges/clients/common/websocketfeedbase.h"
#include "exchanges/clients/gemini/connectionstate.h"
#include "exchanges/clients/gemini/tradeevent.h"
#include "marketdata/bidaskupdate.h"

namespace gemq {

class GemWebSocketWorker;

class GemWebSocket : public cxfeed::WebSocketFeedBase
{
    Q_OBJECT

public:
    using ConnectionState = gemq::ConnectionState;

    // The base address is the setting of the exchange's market-data websocket
    // (cxfeed::policies::Gemini's address when empty); the symbol is added as the path.
    GemWebSocket(const QString &symbol, QObject *parent = nullptr, const QUrl &baseUrl = QUrl(),
                 cxdata::Clock *clock = cxdata::Clock::instance());
    ~GemWebSocket() override;

    QString symbol() const { return m_symbol; }
    ConnectionState connectionState() const { return ConnectionState(int(state())); }

    // "<base>/v1/marketdata/<symbol>?heartbeat=true"; the symbol is one percent-encoded
    // path segment whatever characters it holds (an empty, "." or ".." symbol gives an
    // invalid address, whose open fails like any unreachable one).
    static QUrl streamUrl(const QUrl &baseUrl, const QString &symbol);

signals:
    void connectionStateChanged(gemq::ConnectionState newState, gemq::ConnectionState oldState);
    void lastTradeEvent(QString symbol, gemq::TradeEvent trade);
    void bidAskUpdate(QString symbol, cxdata::marketdata::BidAskUpdate update);
    void connectionStateChanged2(QString symbol);
    // The worker's batch as it handed it over, trades and best bid/ask together, before
    // lastTradeEvent goes out for each trade and bidAskUpdate for the bid/ask: the feed's
    // handler takes it so.
    void updateBatch(QString symbol, gemq::UpdateBatch batch);

private slots:
    void onUpdateBatchReceived(gemq::UpdateBatch batch);
    void onTradeEventsReceived(QVector<gemq::TradeEvent> trades);

protected:
    bool isSubscribed() const override { return true; }
    QUrl socketUrl() const override;
    void announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState) override;

private:
    QString m_symbol;
};

} // namespace gemq
