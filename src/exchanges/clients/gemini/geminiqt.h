#pragma once

// The Gemini client object the exchange's price-history handler holds: one symbol socket
// per subscribed symbol, their trades and best bid/ask re-emitted with the symbol, and one
// state folded over all of them for the feed.

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include "exchanges/clients/gemini/connectionstate.h"
#include "exchanges/clients/gemini/tradeevent.h"
#include "marketdata/bidaskupdate.h"

namespace gemq {

class GemWebSocket;

class GeminiQt : public QObject
{
    Q_OBJECT

public:
    explicit GeminiQt(QObject *parent = nullptr);
    ~GeminiQt() override;

    // The market-data websocket base address setting; symbols subscribed afterwards use it.
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    // Opens the symbol's socket; a symbol that already has one keeps it.
    void subscribe(const QString &symbol);
    // Forgets the symbol and closes its socket; nothing more arrives for it, not even the
    // state of the closing socket.
    void unsubscribe(const QString &symbol);

    // No symbol or any Disconnected: Disconnected; else any Disconnecting, Reconnecting,
    // Connecting in that order of precedence; else Active.
    ConnectionState connectionState() const;

signals:
    void lastTradeEvent(QString symbol, gemq::TradeEvent trade);
    // A symbol socket's flush, trades and best bid/ask together, just before its
    // lastTradeEvent and bidAskUpdate signals.
    void updateBatch(QString symbol, gemq::UpdateBatch batch);
    void bidAskUpdate(QString symbol, cxdata::marketdata::BidAskUpdate update);
    void connectionStateChanged(QString symbol, gemq::ConnectionState state);

private slots:
    void onSocketConnectionStateChanged(QString symbol);

private:
    QHash<QString, GemWebSocket *> m_sockets;
    QHash<QString, ConnectionState> m_states;
    QUrl m_url;
};

// The folding rule of connectionState() over a list of symbol states.
ConnectionState foldConnectionStates(const QList<ConnectionState> &states);

} // namespace gemq
