#pragma once

// Stand-in: the composite crypto (relay) session. It keeps the feeds it will aggregate, the
// last chart-session state the mediator reported for each, and the relay subscription list,
// but it has no catalogue download yet, so it never connects: its state stays disconnected
// and login() reports a failure.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include "marketdata/chartsymbol.h"
#include "marketdata/marketdatatypes.h"

namespace kestal {
class Log;
}

namespace cxdata {
namespace marketdata {
class PriceHistoryMediator;
}
} // namespace cxdata

namespace rp {

class RpSymbolRecordProvider;

class RpClient : public QObject
{
    Q_OBJECT

public:
    RpClient(QSharedPointer<kestal::Log> log, cxdata::marketdata::PriceHistoryMediator *mediator,
             QSharedPointer<RpSymbolRecordProvider> symbolRecordProvider, QObject *parent = nullptr);
    ~RpClient() override;

    cxdata::session::SessionState sessionState() const { return m_state; }

    // Adds a feed whose chart-session state the relay state follows.
    void addDataFeed(const fx::DataFeed &dataFeed);
    QVector<fx::DataFeed> dataFeeds() const { return m_dataFeeds; }
    // The last state the mediator reported for the feed; disconnected until then.
    cxdata::session::ChartSessionState dataFeedState(const fx::DataFeed &dataFeed) const;

    // The relay subscription list: subscribe adds what is not there yet; the current list is
    // sorted by symbol, then by data feed.
    void subscribe(const QVector<fx::ChartSymbol> &symbols);
    QVector<fx::ChartSymbol> currentSubscriptions() const;

    bool isSymbolListLoaded() const { return false; }

public slots:
    void login();
    void logout();
    void reconnect();

signals:
    void updateSessionStatusChanged(cxdata::session::SessionState status);
    void loginFailed(QString errorMessage);
    void tablesLoaded();

private slots:
    void onDataFeedStatusChanged(const fx::DataFeed &dataFeed, cxdata::session::ChartSessionState state);

private:
    QSharedPointer<kestal::Log> m_log;
    QPointer<cxdata::marketdata::PriceHistoryMediator> m_mediator;
    QSharedPointer<RpSymbolRecordProvider> m_symbolRecordProvider;
    cxdata::session::SessionState m_state = cxdata::session::SessionState::Disconnected;
    QVector<fx::DataFeed> m_dataFeeds;
    QHash<fx::DataFeed, cxdata::session::ChartSessionState> m_feedStates;
    QVector<fx::ChartSymbol> m_subscriptions;
};

} // namespace rp
