#pragma once

// Rows, tables and the table manager of the broker library.
//
// A row is one line of one of the seven tables. The table mirror copies every row it gets into
// a record of its own (one converter per table, reading the getters below in column order);
// the live-price distributor reads offer rows from refresh and update answers; the trade
// manager walks the trades table. Texts are the library's byte strings and stay valid as long
// as the row is held; dates are OLE automation dates.
//
// Every cell can say whether the row carries it: a full row carries all of them, an offer row
// of a pushed price update carries only what changed (the offers store merges just those).

#include "platform/forexconnect/o2gbase.h"

using O2GCell_Text = const char *;
using O2GCell_Number = double;
using O2GCell_Int = int;
using O2GCell_Bool = bool;
using O2GCell_Date = double;

// Columns of each table, in column order: (kind, name).
#define O2G_OFFER_COLUMNS(X) \
    X(Text, OfferID) X(Text, Instrument) X(Text, QuoteID) X(Number, Bid) X(Number, Ask) X(Number, Low) \
    X(Number, High) X(Int, Volume) X(Date, Time) X(Text, BidTradable) X(Text, AskTradable) \
    X(Number, SellInterest) X(Number, BuyInterest) X(Text, ContractCurrency) X(Int, Digits) \
    X(Number, PointSize) X(Text, SubscriptionStatus) X(Int, InstrumentType) X(Number, ContractMultiplier) \
    X(Text, TradingStatus) X(Text, ValueDate) X(Number, PipCost)

#define O2G_ACCOUNT_COLUMNS(X) \
    X(Text, AccountID) X(Text, AccountName) X(Text, AccountKind) X(Number, Balance) X(Number, NonTradeEquity) \
    X(Number, M2MEquity) X(Number, UsedMargin) X(Number, UsedMargin3) X(Text, MarginCallFlag) \
    X(Date, LastMarginCallDate) X(Text, MaintenanceType) X(Int, AmountLimit) X(Int, BaseUnitSize) \
    X(Bool, MaintenanceFlag) X(Text, ManagerAccountID) X(Text, LeverageProfileID) X(Number, Equity) \
    X(Number, DayPL) X(Number, UsableMargin) X(Number, GrossPL)

#define O2G_ORDER_COLUMNS(X) \
    X(Text, OrderID) X(Text, RequestID) X(Number, Rate) X(Number, ExecutionRate) X(Number, RateMin) \
    X(Number, RateMax) X(Text, TradeID) X(Text, AccountID) X(Text, AccountName) X(Text, OfferID) \
    X(Bool, NetQuantity) X(Text, BuySell) X(Text, Stage) X(Text, Type) X(Text, Status) X(Date, StatusTime) \
    X(Int, Amount) X(Number, Lifetime) X(Number, AtMarket) X(Int, TrailStep) X(Number, TrailRate) \
    X(Text, TimeInForce) X(Text, AccountKind) X(Text, RequestTXT) X(Text, ContingentOrderID) \
    X(Int, ContingencyType) X(Text, PrimaryID) X(Int, OriginAmount) X(Int, FilledAmount) \
    X(Bool, WorkingIndicator) X(Text, PegType) X(Number, PegOffset) X(Date, ExpireDate) X(Text, ValueDate) \
    X(Text, Parties) X(Number, Stop) X(Number, Limit) X(Int, StopTrailStep) X(Number, StopTrailRate)

#define O2G_TRADE_COLUMNS(X) \
    X(Text, TradeID) X(Text, AccountID) X(Text, AccountName) X(Text, AccountKind) X(Text, OfferID) \
    X(Int, Amount) X(Text, BuySell) X(Number, OpenRate) X(Date, OpenTime) X(Text, OpenQuoteID) \
    X(Text, OpenOrderID) X(Text, OpenOrderReqID) X(Text, OpenOrderRequestTXT) X(Number, Commission) \
    X(Number, RolloverInterest) X(Text, TradeIDOrigin) X(Number, UsedMargin) X(Text, ValueDate) \
    X(Text, Parties) X(Number, PL) X(Number, GrossPL) X(Number, Close) X(Number, Stop) X(Number, Limit)

#define O2G_CLOSED_TRADE_COLUMNS(X) \
    X(Text, TradeID) X(Text, AccountID) X(Text, AccountName) X(Text, AccountKind) X(Text, OfferID) \
    X(Int, Amount) X(Text, BuySell) X(Number, GrossPL) X(Number, Commission) X(Number, RolloverInterest) \
    X(Number, OpenRate) X(Text, OpenQuoteID) X(Date, OpenTime) X(Text, OpenOrderID) X(Text, OpenOrderReqID) \
    X(Text, OpenOrderRequestTXT) X(Text, OpenOrderParties) X(Number, CloseRate) X(Text, CloseQuoteID) \
    X(Date, CloseTime) X(Text, CloseOrderID) X(Text, CloseOrderReqID) X(Text, CloseOrderRequestTXT) \
    X(Text, CloseOrderParties) X(Text, TradeIDOrigin) X(Text, TradeIDRemain) X(Text, ValueDate) X(Number, PL)

#define O2G_MESSAGE_COLUMNS(X) \
    X(Text, MsgID) X(Date, Time) X(Text, From) X(Text, Type) X(Text, Feature) X(Text, Text) X(Text, Subject) \
    X(Bool, HTMLFragmentFlag)

#define O2G_SUMMARY_COLUMNS(X) \
    X(Text, OfferID) X(Int, DefaultSortOrder) X(Text, Instrument) X(Number, SellNetPL) X(Number, SellAmount) \
    X(Number, SellAvgOpen) X(Number, BuyClose) X(Number, SellClose) X(Number, BuyAvgOpen) \
    X(Number, BuyAmount) X(Number, BuyNetPL) X(Number, Amount) X(Number, GrossPL) X(Number, NetPL)

#define O2G_COLUMN_ENUMERATOR(kind, name) name,
#define O2G_PURE_GETTER(kind, name) \
    virtual O2GCell_##kind get##name() = 0; \
    virtual bool is##name##Valid() = 0;

class IO2GRow : public IAddRef
{
public:
    virtual O2GTableType getTableType() = 0;
    virtual int columnCount() = 0;
    // Whether the row carries the cell of that column (see the top of this file).
    virtual bool isCellValid(int column) = 0;
};

#define O2G_DECLARE_ROW(Interface, COLUMNS) \
    class Interface : public IO2GRow \
    { \
    public: \
        enum Column { COLUMNS(O2G_COLUMN_ENUMERATOR) ColumnCount }; \
        COLUMNS(O2G_PURE_GETTER) \
    };

O2G_DECLARE_ROW(IO2GOfferRow, O2G_OFFER_COLUMNS)
O2G_DECLARE_ROW(IO2GAccountRow, O2G_ACCOUNT_COLUMNS)
O2G_DECLARE_ROW(IO2GOrderRow, O2G_ORDER_COLUMNS)
O2G_DECLARE_ROW(IO2GTradeRow, O2G_TRADE_COLUMNS)
O2G_DECLARE_ROW(IO2GClosedTradeRow, O2G_CLOSED_TRADE_COLUMNS)
O2G_DECLARE_ROW(IO2GMessageRow, O2G_MESSAGE_COLUMNS)
O2G_DECLARE_ROW(IO2GSummaryRow, O2G_SUMMARY_COLUMNS)

// The rows the table manager's tables hand out are the same rows.
using IO2GOfferTableRow = IO2GOfferRow;
using IO2GAccountTableRow = IO2GAccountRow;
using IO2GOrderTableRow = IO2GOrderRow;
using IO2GTradeTableRow = IO2GTradeRow;
using IO2GClosedTradeTableRow = IO2GClosedTradeRow;
using IO2GMessageTableRow = IO2GMessageRow;
using IO2GSummaryTableRow = IO2GSummaryRow;

// The program's listener of one table (the table mirror's): called on a library thread with the
// row's id and the row, which it must add a reference to if it keeps it.
class IO2GTableListener : public IAddRef
{
public:
    virtual void onAdded(const char *rowID, IO2GRow *row) = 0;
    virtual void onChanged(const char *rowID, IO2GRow *row) = 0;
    virtual void onDeleted(const char *rowID, IO2GRow *row) = 0;
    virtual void onStatusChanged(O2GTableStatus status) = 0;
};

// A position in a table walk; starts before the first row.
class IO2GTableIterator
{
public:
    int position = 0;
};

class IO2GTable : public IAddRef
{
public:
    virtual O2GTableType getType() = 0;
    virtual int size() = 0;
    // The table mirror walks every row (and the trade manager the trades) until this answers
    // false; the row comes with a reference for the caller.
    virtual bool getNextRow(IO2GTableIterator &iterator, IO2GRow *&row) = 0;
    // The next row whose column holds the value (texts byte for byte, numbers by the value the
    // text reads as); used to find the trades of one offer or account.
    virtual bool getNextRowByColumnValue(int column, const char *value, IO2GTableIterator &iterator,
                                         IO2GRow *&row) = 0;
    // The row with that id, or null.
    virtual IO2GRow *findRow(const char *rowID) = 0;
    // The table mirror subscribes one listener per update kind it follows, and unsubscribes
    // them on disconnection.
    virtual void subscribeUpdate(O2GTableUpdateType kind, IO2GTableListener *listener) = 0;
    virtual void unsubscribeUpdate(O2GTableUpdateType kind, IO2GTableListener *listener) = 0;
};

class IO2GTableManager : public IAddRef
{
public:
    virtual O2GTableManagerStatus getStatus() = 0;
    // A table of the session, or null before the tables load.
    virtual IO2GTable *getTable(O2GTableType type) = 0;
};

// The session client's listener of the table manager: loading, loaded or failed, with the
// manager (add a reference to keep it).
class IO2GTableManagerListener : public IAddRef
{
public:
    virtual void onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *manager) = 0;
};
