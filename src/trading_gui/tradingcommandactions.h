#pragma once

// The commands behind the trading tables' context menus and one-click cells. A table builds
// an action, hangs on it what the command needs (trade id, offer id, order id, account id, a
// fraction, a pip count, a side) as data or dynamic properties, and connects its triggered()
// to a slot here. The slot reads its sending action and hands the command to the facade's
// trade manager, which sends at once (a stop or limit the market has already passed only after
// the wrong-side question); the outcome comes back through the order request manager's
// signals. The requests a command sent are remembered: a refusal of one by the broker is said
// through refused(), for the table the trader acted in to show. A trigger that is not an
// action's, or whose attributes are missing or no numbers, does nothing.

#include <QObject>
#include <QPointer>

#include <functional>

#include "marketdata/tradingrecords.h"

class IO2GTradeRow;
class QAction;
class QForexConnect;
class SentOrders;
class TradeManager;

class TradingCommandActions : public QObject
{
    Q_OBJECT

public:
    TradingCommandActions(QForexConnect *forexConnect, QObject *parent);

    // "Close All %1 Trades"; null when both the instrument and the offer id are empty.
    QAction *createCloseAllTradesAction(QObject *parent, const QString &instrument, const QString &offerId);
    // "Close All %1 Long" (side 1) or "Close All %1 Short" (any other side); null as above.
    QAction *createCloseAllTradesBySideAction(QObject *parent, const QString &instrument, const QString &offerId,
                                              cxdata::trading::BuySell side);
    // "Flatten Everything": every position closed at market, then every entry order deleted.
    QAction *createFlattenEverythingAction(QObject *parent);

signals:
    // Requests of a command left for the broker (what an earlier refusal said is stale now).
    void sent();
    // "Order refused by the broker: <the broker's text>", for a request a command sent.
    void refused(QString text);

public slots:
    // The whole trade at market, by its id (the tables' one-click Close cell).
    void closeTradeById(const QByteArray &tradeId);
    // Every trade of the offer on that side, as one batch (the summary's close cells).
    void closeAllTradesOfSide(const QByteArray &offerId, cxdata::trading::BuySell side);
    void flattenEverything();
    void deleteAllOrders();
    void closeTrade();
    void closeTradePartial();
    void closeAllTradesByOfferId();
    void closeAllTradesByTypeOfferId();
    void breakEvenStop();
    void moveStopFromMarket();
    void moveLimitFromMarket();
    void moveStopFromEntry();
    void moveLimitFromEntry();
    void deleteOrder();
    void deleteAllOrdersOfferId();

private:
    QAction *sendingAction() const;
    TradeManager *tradeManager() const;
    // Runs the command on the open trade the sending action names ("tradeId"); the row is
    // held for the command only. Nothing runs when the trade has closed meanwhile.
    void withOpenTrade(const std::function<void(TradeManager *, IO2GTradeRow *)> &command);
    // Moves the trade's stop or limit from the market or its entry: to the action's "rate" when
    // it carries one (the rate its label shows), else by its "pips" from the market as it is now.
    void movePips(bool fromMarket, const QByteArray &orderType);
    // Every stop or limit these commands send (break even, the pip moves) leaves here: a rate
    // the market has passed goes only after the user says so.
    void sendStopLimitRate(TradeManager *manager, IO2GTradeRow *trade, double rate, const QByteArray &orderType);

    // Runs a trade manager command, its requests remembered for their answers.
    void send(const std::function<void()> &command);

    QPointer<QForexConnect> m_forexConnect;
    SentOrders *m_sentOrders;
};
