#pragma once

// The client object an exchange's adapter holds around the member's stream feed. What it
// passes through to the feed, and the REST access of the members that have one, are the same
// for every such client; the client keeps its own requests and declares its own
// `lastTradeEvent`, `tradeEvents` (a batch), `tickerEvent`, `tickerEvents` (a batch) and
// `connectionStateChanged` signals, whose argument types carry its namespace.
//
// Derived is the client itself; Feed the member's stream feed.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include "core/clock.h"

namespace cxfeed {

template<typename Derived, typename Feed>
class FeedClient : public QObject
{
public:
    // The stream's address; used from the next open.
    QUrl webSocketUrl() const { return m_feed->url(); }
    void setWebSocketUrl(const QUrl &url) { m_feed->setUrl(url); }

    void subscribeTrades(const QString &symbol) { m_feed->subscribeTrades(symbol); }
    void subscribeTicker(const QString &symbol) { m_feed->subscribeTicker(symbol); }
    void unsubscribeTrades(const QString &symbol) { m_feed->unsubscribeTrades(symbol); }
    void unsubscribeTicker(const QString &symbol) { m_feed->unsubscribeTicker(symbol); }

    auto connectionState() const { return m_feed->connectionState(); }
    Feed *feed() const { return m_feed; }

protected:
    FeedClient(QObject *parent, cxdata::Clock *clock) : QObject(parent), m_feed(new Feed(this, clock)) {}

    // From the client's own constructor: its signals exist only once it does.
    void forwardFeedSignals()
    {
        auto *self = static_cast<Derived *>(this);
        connect(m_feed, &Feed::tradeEvents, self, &Derived::tradeEvents);
        connect(m_feed, &Feed::lastTradeEvent, self, &Derived::lastTradeEvent);
        connect(m_feed, &Feed::tickerEvents, self, &Derived::tickerEvents);
        connect(m_feed, &Feed::tickerEvent, self, &Derived::tickerEvent);
        connect(m_feed, &Feed::connectionStateChanged, self, &Derived::connectionStateChanged);
    }

private:
    Feed *m_feed;
};

// A client that also asks the exchange's REST interface, at a base address it may be given.
template<typename Derived, typename Feed>
class RestFeedClient : public FeedClient<Derived, Feed>
{
public:
    QString restBaseUrl() const { return m_restBaseUrl; }
    void setRestBaseUrl(const QString &url) { m_restBaseUrl = url; }

    // Sends a GET; the caller owns the reply and reads its body.
    QNetworkReply *get(const QNetworkRequest &request) { return m_manager->get(request); }

protected:
    RestFeedClient(QObject *parent, cxdata::Clock *clock, const QString &restBaseUrl)
        : FeedClient<Derived, Feed>(parent, clock)
        , m_manager(new QNetworkAccessManager(this))
        , m_restBaseUrl(restBaseUrl)
    {
    }

private:
    QNetworkAccessManager *m_manager;
    QString m_restBaseUrl;
};

} // namespace cxfeed
