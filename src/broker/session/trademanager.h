#pragma once

// The trading commands that act on what the account already holds: close a trade (fully or
// partly), close all positions (of an instrument, or of one side of it) as one batch of net
// closes, delete entry orders, flatten the account, and move a trade's stop or limit. It reads
// the broker's live tables through the session's table manager at each call (not the mirrored
// models), and sends everything through the facade's order request manager, so success and
// failure arrive as that manager's signals and the tables show the effect.

#include <QByteArray>
#include <QMap>
#include <QObject>

#include <optional>
#include <set>

#include "marketdata/tradingrecords.h"
#include "platform/forexconnect/forexconnect.h"

class IBrokerFacade;

class TradeManager : public QObject
{
    Q_OBJECT

public:
    // Account id -> offer id -> the sides of the trades held there ("B", "S"); all ordered by
    // bytes, so the batch's children come in a fixed order.
    using CloseNetPositionsRequestData = QMap<QByteArray, QMap<QByteArray, std::set<QByteArray>>>;

    TradeManager(IBrokerFacade *facade, QObject *parent = nullptr);
    ~TradeManager() override;

    // The one pip formula of every stop and limit the program sends: pips counted in a buy's
    // favour from the base (up for "B", down for a sell). 0 when the pip size is not above 0 or
    // an input is not finite, so no inf or NaN ever becomes a rate.
    static double rateFromPips(double base, double pips, double pointSize, bool buy);
    // Its inverse: the pips of a rate from the base; 0 under the same conditions.
    static double pipsFromRate(double base, double rate, double pointSize, bool buy);

public slots:
    void closeTrade(QByteArray tradeId, int amount = 0);
    // Closes amount of the trade at market; 0 closes the whole trade. The row stays the caller's.
    void closeTrade(IO2GTradeTableRow *trade, int amount = 0);
    // Closes a fraction of the trade (0.5 closes half), rounded up to whole lots for forex.
    void closeTradePartial(IO2GTradeTableRow *trade, double percent);
    void closeAllTrades();
    void closeAllTradesByOfferId(QByteArray offerId);
    void closeAllTradesByTypeOfferId(QByteArray offerId, cxdata::trading::BuySell buySell);
    void deleteOrder(IO2GOrderTableRow *order);
    void deleteOrder(QByteArray orderId, QByteArray accountId);
    // Every order but the stops, limits and trailing stops, which go with their trades.
    void deleteAllOrders();
    void deleteAllOrdersOfferId(QByteArray offerId);
    void deleteAllOrdersSymbol(QByteArray symbol);
    // Closes every position, then deletes the entry orders.
    void flattenEverything();
    void breakEvenStop(IO2GTradeTableRow *trade);
    void moveStopFromMarketInPips(IO2GTradeTableRow *trade, double pips);
    void moveStopFromEntryInPips(IO2GTradeTableRow *trade, double pips);
    void moveLimitFromMarketInPips(IO2GTradeTableRow *trade, double pips);
    void moveLimitFromEntryInPips(IO2GTradeTableRow *trade, double pips);
    // Edits the trade's stop ("S") or limit ("L"), or creates it when the trade has none.
    void moveStopLimitOrderRate(IO2GTradeTableRow *trade, double rate, QByteArray orderType);
    // The rows come with one reference for the caller; null when not found.
    IO2GAccountTableRow *findAccountTableRow(QByteArray accountId);
    IO2GOfferTableRow *findOfferTableRow(QByteArray offerId);
    IO2GOrderTableRow *findOrderTableRowByTradeId(QByteArray tradeId, QByteArray orderType);
    IO2GTradeTableRow *findTradeTableRow(QByteArray tradeId);
    bool isStopLimitOrder(IO2GOrderRow *order);

    // The one formula behind the pip moves: the rate a stop ("S") or limit ("L") of a trade
    // gets when it is put pips from reference (the market, or the trade's open rate). For a
    // buy a positive count moves a stop up and a limit down; a sell mirrors both. Rounded to
    // the offer's digits when they are finer than a pip, so a menu's label is the very rate
    // sent. No rate (nullopt) for an unknown or non-positive pip size, a reference that is no
    // price, another order type, or a result that is no positive finite rate.
    static std::optional<double> pipMoveRate(const QByteArray &orderType, bool buy, double reference, double pips,
                                             double pointSize, int digits);
    // The market a pip move starts from: the ask for a buy trade, the bid for a sell trade.
    static double marketReference(bool buy, double bid, double ask) { return buy ? ask : bid; }

private:
    // The batch of net closes, one child per account, offer and side held; null when the
    // session has no request factory or the factory refuses it.
    IO2GRequest *createCloseNetPositionsRequest(const CloseNetPositionsRequestData *data);
    // Null offer id: every offer. An empty side: both sides.
    void closeAll(const QByteArray *offerId, const QByteArray &side);
    void deleteAll(const QByteArray *offerId);
    void moveFromPips(IO2GTradeTableRow *trade, double pips, bool fromMarket, const QByteArray &orderType);
    O2G2Ptr<IO2GTable> table(O2GTableType type) const;

    IBrokerFacade *m_facade;
};
