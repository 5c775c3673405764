#pragma once

// The session the windows talk to, whichever broker the build serves: the broker's own
// session or the composite crypto session. Both announce the same state changes through the
// signals below and give the windows the same few things to read, so a chart, a dialog or a
// main window needs neither session's class nor the library that holds it. What only one
// broker has (orders, accounts, the crypto subscriptions) stays on the concrete class.

#include <QObject>
#include <QString>

#include "marketdata/brokercapabilities.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/marketdatatypes.h"

class QAbstractItemModel;
class QModelIndex;

class ITradingSession : public QObject
{
    Q_OBJECT

public:
    explicit ITradingSession(QObject *parent = nullptr);
    ~ITradingSession() override;

    virtual cxdata::session::SessionState sessionState() const = 0;
    // The session's tables (offers, symbol list) are there; tablesLoaded() says when.
    virtual bool isTablesLoaded() const = 0;

    // What the session can do; the composition root hands the program session's answer to
    // the windows (AppServices::capabilities). A session that names none can do nothing special.
    virtual cxdata::BrokerCapabilities capabilities() const { return {}; }

    // The symbols a chart or an alert may pick, and the column that names them; null while
    // the session has no table. A crypto row carries its fx::ChartSymbol (symbol and feed)
    // under Qt::UserRole + 1; a broker row is an instrument of defaultDataFeed().
    virtual QAbstractItemModel *symbolTable() const = 0;
    virtual int symbolTableColumn() const = 0;
    // The chart symbol of a row of symbolTable(), given by any index of the row (of the table
    // or of a proxy over it that keeps its columns): the symbol the row carries; else, for a
    // session whose rows all carry one (ChartSymbolRows), none; else the row's name on
    // defaultDataFeed(). Empty for an invalid index. Windows read a row's symbol here, never
    // the role it is kept under.
    virtual fx::ChartSymbol chartSymbol(const QModelIndex &row) const;
    // The broker's offers, one row per offer with the instrument in column 1 (the columns of
    // the broker's OfferTableProxyModel); null for a session without offers.
    virtual QAbstractItemModel *offerModel() const { return nullptr; }
    // The broker's closed trades, one row per closed trade in the columns of the broker's
    // closed-trades table (6 BuySell "B" or "S", 10 OpenRate, 12 OpenTime, 17 CloseRate,
    // 19 CloseTime, 28 Instrument), the value of column i also under Qt::UserRole + 1 + i of
    // any index of its row; null for a session without closed trades.
    virtual QAbstractItemModel *closedTradesModel() const { return nullptr; }
    // The feed of a symbol chosen by name alone.
    virtual fx::DataFeed defaultDataFeed() const = 0;

signals:
    void updateSessionStatusChanged(cxdata::session::SessionState status);
    void loginFailed(QString error);
    void progressMessage(QString message);
    void requestFailed(QString requestId, QString error);
    // The session's tables are loaded (again after each login).
    void tablesLoaded();
};

Q_DECLARE_METATYPE(ITradingSession *)
