#pragma once

// Stand-in: the application-wide FXCM broker facade. Without the broker library it never
// leaves the disconnected state; it owns the session client, its table mirror and the
// history service so that everything wired to them at start-up finds real objects.

#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "marketdata/itradingsession.h"
#include "marketdata/marketdatatypes.h"

namespace kestal {
class Log;
}

class HistoricalOffer;
class QAbstractItemModel;
class QStandardItemModel;
class SessionClient;

class QForexConnect : public ITradingSession
{
    Q_OBJECT

public:
    QForexConnect(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~QForexConnect() override;

    // The id the broker library reports for this application; kept until a library exists.
    static void setApplicationID(const QString &applicationId);
    static QString applicationID();

    // The session's state, its tables and the broker server's clock are virtual so a test can
    // stand in a session that is connected; isConnected() follows sessionState().
    cxdata::session::SessionState sessionState() const override;
    bool isConnected() const;
    // The broker server's current time (local time); null while it was never read.
    virtual QDateTime serverTime() const;

    SessionClient *client() const { return m_client; }
    HistoricalOffer *historicalOffer() const { return m_historicalOffer; }
    // The broker's offers, one row per offer with the instrument in column 1. Without the
    // broker library its tables never load, so the model stays without rows.
    QAbstractItemModel *offerModel() const override;
    bool isTablesLoaded() const override { return m_tablesLoaded; }
    // Charts and alerts pick an instrument from the offers; it is a symbol of the FXCM feed.
    QAbstractItemModel *symbolTable() const override { return offerModel(); }
    int symbolTableColumn() const override { return 1; }
    fx::DataFeed defaultDataFeed() const override { return fx::DataFeed(QStringLiteral("FXCM")); }

public slots:
    void login();
    void logout();
    // Logs out unless already disconnected or lost; returns at once either way.
    void shutdown();

signals:
    // The session's own signals follow those of ITradingSession (state, login failure,
    // progress, request failure, tables loaded).
    void orderCompleted(QString requestId, QString orderId);
    void orderFailed(QString requestId, QString error);
    void connected();
    void disconnected();
    void orderRequestError(QString error);
    void marketDataSnapshotError(QString error);

private:
    QSharedPointer<kestal::Log> m_log;
    SessionClient *m_client;
    HistoricalOffer *m_historicalOffer;
    QStandardItemModel *m_offerModel;
    bool m_tablesLoaded = false;
    cxdata::session::SessionState m_state = cxdata::session::SessionState::Disconnected;
};

Q_DECLARE_METATYPE(QForexConnect *)
