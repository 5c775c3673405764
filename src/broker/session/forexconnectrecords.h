#pragma once

// The broker's seven tables as plain value records. Every row the library reports is copied
// once into one of these, and only the copies travel on (row stores, queued signals, view
// models, mediators). Field k of a record is column k of its table's view model and is
// addressed by role Qt::UserRole + 1 + k, so each table is described by ONE field list below;
// the record's members, the converter from a library row, the column enumeration, captions,
// role names and alignments are all generated from it and cannot drift apart.
//
// A field entry is X(kind, name, getter, caption, alignment):
//   kind       Text (the library's bytes, undecoded), Number (double), Int, Bool, Date
//              (QDateTime, converted from the library's OLE date), or Attached (a text the
//              table mirror fills; never read from the row)
//   name       the member, the role name and the script name of the column
//   getter     the library row's getter without its "get" (IO2G<Table>Row::get<getter>)
//   caption    the header caption, translated in the context "QForexConnect"
//   alignment  Left, Right, Centre, or None (the messages table answers no alignment)

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QVariant>
#include <QVector>

#include <algorithm>

#include "platform/forexconnect/forexconnect.h"

#define ORVANE_OFFER_FIELDS(X) \
    X(Text, offerId, OfferID, "OfferID", Left) \
    X(Text, instrument, Instrument, "Instrument", Left) \
    X(Text, quoteId, QuoteID, "QuoteID", Left) \
    X(Number, bid, Bid, "Bid", Right) \
    X(Number, ask, Ask, "Ask", Right) \
    X(Number, low, Low, "Low", Right) \
    X(Number, high, High, "High", Right) \
    X(Int, volume, Volume, "Volume", Left) \
    X(Date, time, Time, "Time", Left) \
    X(Text, bidTradable, BidTradable, "BidTradable", Left) \
    X(Text, askTradable, AskTradable, "AskTradable", Left) \
    X(Number, sellInterest, SellInterest, "SellInterest", Left) \
    X(Number, buyInterest, BuyInterest, "BuyInterest", Left) \
    X(Text, contractCurrency, ContractCurrency, "ContractCurrency", Left) \
    X(Int, digits, Digits, "Digits", Left) \
    X(Number, pointSize, PointSize, "PointSize", Left) \
    X(Text, subscriptionStatus, SubscriptionStatus, "SubscriptionStatus", Left) \
    X(Int, instrumentType, InstrumentType, "InstrumentType", Left) \
    X(Number, contractMultiplier, ContractMultiplier, "ContractMultiplier", Left) \
    X(Text, tradingStatus, TradingStatus, "TradingStatus", Left) \
    X(Text, valueDate, ValueDate, "ValueDate", Left) \
    X(Number, pipCost, PipCost, "PipCost", Left)

#define ORVANE_ACCOUNT_FIELDS(X) \
    X(Text, accountId, AccountID, "AccountID", Left) \
    X(Text, accountName, AccountName, "AccountName", Left) \
    X(Text, accountKind, AccountKind, "AccountKind", Right) \
    X(Number, balance, Balance, "Balance", Right) \
    X(Number, nonTradeEquity, NonTradeEquity, "NonTradeEquity", Right) \
    X(Number, m2mEquity, M2MEquity, "M2MEquity", Right) \
    X(Number, usedMargin, UsedMargin, "UsedMargin", Right) \
    X(Number, usedMargin3, UsedMargin3, "UsedMargin3", Right) \
    X(Text, marginCallFlag, MarginCallFlag, "MarginCallFlag", Right) \
    X(Date, lastMarginCallDate, LastMarginCallDate, "LastMarginCallDate", Right) \
    X(Text, maintenanceType, MaintenanceType, "MaintenanceType", Right) \
    X(Int, amountLimit, AmountLimit, "AmountLimit", Right) \
    X(Int, baseUnitSize, BaseUnitSize, "BaseUnitSize", Right) \
    X(Bool, maintenanceFlag, MaintenanceFlag, "MaintenanceFlag", Right) \
    X(Text, managerAccountId, ManagerAccountID, "ManagerAccountID", Right) \
    X(Text, leverageProfileId, LeverageProfileID, "LeverageProfileID", Right) \
    X(Number, equity, Equity, "Equity", Right) \
    X(Number, dayPl, DayPL, "DayPL", Right) \
    X(Number, usableMargin, UsableMargin, "UsableMargin", Right) \
    X(Number, grossPl, GrossPL, "GrossPL", Right)

#define ORVANE_ORDER_FIELDS(X) \
    X(Text, orderId, OrderID, "OrderID", Left) \
    X(Text, requestId, RequestID, "RequestID", Right) \
    X(Number, rate, Rate, "Rate", Right) \
    X(Number, executionRate, ExecutionRate, "ExecutionRate", Right) \
    X(Number, rateMin, RateMin, "RateMin", Right) \
    X(Number, rateMax, RateMax, "RateMax", Right) \
    X(Text, tradeId, TradeID, "TradeID", Right) \
    X(Text, accountId, AccountID, "AccountID", Left) \
    X(Text, accountName, AccountName, "AccountName", Left) \
    X(Text, offerId, OfferID, "OfferID", Left) \
    X(Bool, netQuantity, NetQuantity, "NetQuantity", Right) \
    X(Text, buySell, BuySell, "BuySell", Centre) \
    X(Text, stage, Stage, "Stage", Right) \
    X(Text, type, Type, "Type", Centre) \
    X(Text, status, Status, "Status", Centre) \
    X(Date, statusTime, StatusTime, "StatusTime", Right) \
    X(Int, amount, Amount, "Amount", Right) \
    X(Number, lifetime, Lifetime, "Lifetime", Right) \
    X(Number, atMarket, AtMarket, "AtMarket", Right) \
    X(Int, trailStep, TrailStep, "TrailStep", Right) \
    X(Number, trailRate, TrailRate, "TrailRate", Right) \
    X(Text, timeInForce, TimeInForce, "TimeInForce", Right) \
    X(Text, accountKind, AccountKind, "AccountKind", Right) \
    X(Text, requestTxt, RequestTXT, "RequestTXT", Right) \
    X(Text, contingentOrderId, ContingentOrderID, "ContingentOrderID", Right) \
    X(Int, contingencyType, ContingencyType, "ContingencyType", Right) \
    X(Text, primaryId, PrimaryID, "PrimaryID", Right) \
    X(Int, originAmount, OriginAmount, "OriginAmount", Right) \
    X(Int, filledAmount, FilledAmount, "FilledAmount", Right) \
    X(Bool, workingIndicator, WorkingIndicator, "WorkingIndicator", Right) \
    X(Text, pegType, PegType, "PegType", Right) \
    X(Number, pegOffset, PegOffset, "PegOffset", Right) \
    X(Date, expireDate, ExpireDate, "ExpireDate", Right) \
    X(Text, valueDate, ValueDate, "ValueDate", Right) \
    X(Text, parties, Parties, "Parties", Right) \
    X(Number, stop, Stop, "Stop", Right) \
    X(Number, limit, Limit, "Limit", Right) \
    X(Int, stopTrailStep, StopTrailStep, "StopTrailStep", Right) \
    X(Number, stopTrailRate, StopTrailRate, "StopTrailRate", Right) \
    X(Attached, instrument, _, "Instrument", Left)

#define ORVANE_TRADE_FIELDS(X) \
    X(Text, tradeId, TradeID, "TradeID", Left) \
    X(Text, accountId, AccountID, "AccountID", Left) \
    X(Text, accountName, AccountName, "AccountName", Left) \
    X(Text, accountKind, AccountKind, "AccountKind", Left) \
    X(Text, offerId, OfferID, "OfferID", Left) \
    X(Int, amount, Amount, "Amount", Right) \
    X(Text, buySell, BuySell, "BuySell", Centre) \
    X(Number, openRate, OpenRate, "OpenRate", Right) \
    X(Date, openTime, OpenTime, "OpenTime", Right) \
    X(Text, openQuoteId, OpenQuoteID, "OpenQuoteID", Left) \
    X(Text, openOrderId, OpenOrderID, "OpenOrderID", Left) \
    X(Text, openOrderReqId, OpenOrderReqID, "OpenOrderReqID", Left) \
    X(Text, openOrderRequestTxt, OpenOrderRequestTXT, "OpenOrderRequestTXT", Left) \
    X(Number, commission, Commission, "Commission", Right) \
    X(Number, rolloverInterest, RolloverInterest, "RolloverInterest", Right) \
    X(Text, tradeIdOrigin, TradeIDOrigin, "TradeIDOrigin", Left) \
    X(Number, usedMargin, UsedMargin, "UsedMargin", Left) \
    X(Text, valueDate, ValueDate, "ValueDate", Left) \
    X(Text, parties, Parties, "Parties", Left) \
    X(Number, pl, PL, "PL", Left) \
    X(Number, grossPl, GrossPL, "GrossPL", Right) \
    X(Number, close, Close, "Close", Right) \
    X(Number, stop, Stop, "Stop", Right) \
    X(Number, limit, Limit, "Limit", Right) \
    X(Attached, instrument, _, "Instrument", Left)

// The caption of column 16 is the broker's own short form "OpenOrderPartie"; keep it.
#define ORVANE_CLOSED_TRADE_FIELDS(X) \
    X(Text, tradeId, TradeID, "TradeID", Left) \
    X(Text, accountId, AccountID, "AccountID", Left) \
    X(Text, accountName, AccountName, "AccountName", Left) \
    X(Text, accountKind, AccountKind, "AccountKind", Right) \
    X(Text, offerId, OfferID, "OfferID", Left) \
    X(Int, amount, Amount, "Amount", Right) \
    X(Text, buySell, BuySell, "BuySell", Centre) \
    X(Number, grossPl, GrossPL, "GrossPL", Right) \
    X(Number, commission, Commission, "Commission", Right) \
    X(Number, rolloverInterest, RolloverInterest, "RolloverInterest", Right) \
    X(Number, openRate, OpenRate, "OpenRate", Right) \
    X(Text, openQuoteId, OpenQuoteID, "OpenQuoteID", Right) \
    X(Date, openTime, OpenTime, "OpenTime", Right) \
    X(Text, openOrderId, OpenOrderID, "OpenOrderID", Right) \
    X(Text, openOrderReqId, OpenOrderReqID, "OpenOrderReqID", Right) \
    X(Text, openOrderRequestTxt, OpenOrderRequestTXT, "OpenOrderRequestTXT", Right) \
    X(Text, openOrderParties, OpenOrderParties, "OpenOrderPartie", Right) \
    X(Number, closeRate, CloseRate, "CloseRate", Right) \
    X(Text, closeQuoteId, CloseQuoteID, "CloseQuoteID", Right) \
    X(Date, closeTime, CloseTime, "CloseTime", Right) \
    X(Text, closeOrderId, CloseOrderID, "CloseOrderID", Right) \
    X(Text, closeOrderReqId, CloseOrderReqID, "CloseOrderReqID", Right) \
    X(Text, closeOrderRequestTxt, CloseOrderRequestTXT, "CloseOrderRequestTXT", Right) \
    X(Text, closeOrderParties, CloseOrderParties, "CloseOrderParties", Right) \
    X(Text, tradeIdOrigin, TradeIDOrigin, "TradeIDOrigin", Right) \
    X(Text, tradeIdRemain, TradeIDRemain, "TradeIDRemain", Right) \
    X(Text, valueDate, ValueDate, "ValueDate", Right) \
    X(Number, pl, PL, "PL", Right) \
    X(Attached, instrument, _, "Instrument", Left)

#define ORVANE_MESSAGE_FIELDS(X) \
    X(Text, msgId, MsgID, "MsgID", None) \
    X(Date, time, Time, "Time", None) \
    X(Text, from, From, "From", None) \
    X(Text, type, Type, "Type", None) \
    X(Text, feature, Feature, "Feature", None) \
    X(Text, text, Text, "Text", None) \
    X(Text, subject, Subject, "Subject", None) \
    X(Bool, htmlFragmentFlag, HTMLFragmentFlag, "HTMLFragmentFlag", None)

// Unlike the other tables the summary's offer id is right-aligned; the amounts are doubles.
#define ORVANE_SUMMARY_FIELDS(X) \
    X(Text, offerId, OfferID, "OfferID", Right) \
    X(Int, defaultSortOrder, DefaultSortOrder, "DefaultSortOrder", Right) \
    X(Text, instrument, Instrument, "Instrument", Left) \
    X(Number, sellNetPl, SellNetPL, "SellNetPL", Right) \
    X(Number, sellAmount, SellAmount, "SellAmount", Right) \
    X(Number, sellAvgOpen, SellAvgOpen, "SellAvgOpen", Right) \
    X(Number, buyClose, BuyClose, "BuyClose", Right) \
    X(Number, sellClose, SellClose, "SellClose", Right) \
    X(Number, buyAvgOpen, BuyAvgOpen, "BuyAvgOpen", Right) \
    X(Number, buyAmount, BuyAmount, "BuyAmount", Right) \
    X(Number, buyNetPl, BuyNetPL, "BuyNetPL", Right) \
    X(Number, amount, Amount, "Amount", Right) \
    X(Number, grossPl, GrossPL, "GrossPL", Right) \
    X(Number, netPl, NetPL, "NetPL", Right)

namespace corvexa {
namespace forexconnect {

// The C++ type of each field kind.
using FieldType_Text = QByteArray;
using FieldType_Attached = QByteArray;
using FieldType_Number = double;
using FieldType_Int = int;
using FieldType_Bool = bool;
using FieldType_Date = QDateTime;

// Text-alignment answers: vertically centred, and left, right or centred across.
enum ColumnAlignment { None = 0, Left = 0x81, Right = 0x82, Centre = 0x84 };

#define ORVANE_RECORD_MEMBER(kind, name, getter, caption, alignment) FieldType_##kind name{};

struct Offer
{
    ORVANE_OFFER_FIELDS(ORVANE_RECORD_MEMBER)
    // Whether the library row delivered each field from offerId to valueDate (pipCost has
    // no flag). An update only ever sets flags.
    static constexpr int PresenceFlagCount = 21;
    bool present[PresenceFlagCount] = {};
};

struct Account
{
    ORVANE_ACCOUNT_FIELDS(ORVANE_RECORD_MEMBER)
};

struct Order
{
    ORVANE_ORDER_FIELDS(ORVANE_RECORD_MEMBER)
};

struct Trade
{
    ORVANE_TRADE_FIELDS(ORVANE_RECORD_MEMBER)
};

struct ClosedTrade
{
    ORVANE_CLOSED_TRADE_FIELDS(ORVANE_RECORD_MEMBER)
};

struct Message
{
    ORVANE_MESSAGE_FIELDS(ORVANE_RECORD_MEMBER)
};

struct Summary
{
    ORVANE_SUMMARY_FIELDS(ORVANE_RECORD_MEMBER)
};

// What the row stores and view models know of a record type: its columns and, through the
// field list, everything a column shows. Specialised for the seven records below.
template <class Record>
struct RecordTraits;

struct ColumnDescription
{
    const char *caption;
    const char *roleName;
    ColumnAlignment alignment;
    bool attached; // filled by the mirror: replaced with the record, never compared
};

#define ORVANE_RECORD_ENUMERATOR(kind, name, getter, caption, alignment) name,
#define ORVANE_RECORD_DESCRIPTION(kind, name, getter, caption, alignment) \
    ColumnDescription{caption, #name, alignment, FieldKindIsAttached_##kind},
constexpr bool FieldKindIsAttached_Text = false;
constexpr bool FieldKindIsAttached_Attached = true;
constexpr bool FieldKindIsAttached_Number = false;
constexpr bool FieldKindIsAttached_Int = false;
constexpr bool FieldKindIsAttached_Bool = false;
constexpr bool FieldKindIsAttached_Date = false;

#define ORVANE_DECLARE_RECORD_TRAITS(Record, FIELDS, Row, Table) \
    template <> \
    struct RecordTraits<Record> \
    { \
        using LibraryRow = Row; \
        static constexpr O2GTableType tableType = Table; \
        enum Column { FIELDS(ORVANE_RECORD_ENUMERATOR) ColumnCount }; \
        static const ColumnDescription *columns(); \
        static const QByteArray &key(const Record &record) { return record.FIELDS##_KEY; } \
        /* The column's value as the display role answers it: bytes, double, int, bool or \
           date-time, unformatted. Null beyond the record. */ \
        static QVariant value(const Record &record, int column); \
        static bool sameValue(const Record &a, const Record &b, int column); \
    }; \
    Record to##Record(Row *row);

// The key of each record is its first field.
#define ORVANE_OFFER_FIELDS_KEY offerId
#define ORVANE_ACCOUNT_FIELDS_KEY accountId
#define ORVANE_ORDER_FIELDS_KEY orderId
#define ORVANE_TRADE_FIELDS_KEY tradeId
#define ORVANE_CLOSED_TRADE_FIELDS_KEY tradeId
#define ORVANE_MESSAGE_FIELDS_KEY msgId
#define ORVANE_SUMMARY_FIELDS_KEY offerId

ORVANE_DECLARE_RECORD_TRAITS(Offer, ORVANE_OFFER_FIELDS, IO2GOfferRow, OffersTable)
ORVANE_DECLARE_RECORD_TRAITS(Account, ORVANE_ACCOUNT_FIELDS, IO2GAccountRow, AccountsTable)
ORVANE_DECLARE_RECORD_TRAITS(Order, ORVANE_ORDER_FIELDS, IO2GOrderRow, OrdersTable)
ORVANE_DECLARE_RECORD_TRAITS(Trade, ORVANE_TRADE_FIELDS, IO2GTradeRow, TradesTable)
ORVANE_DECLARE_RECORD_TRAITS(ClosedTrade, ORVANE_CLOSED_TRADE_FIELDS, IO2GClosedTradeRow, ClosedTradesTable)
ORVANE_DECLARE_RECORD_TRAITS(Message, ORVANE_MESSAGE_FIELDS, IO2GMessageRow, MessagesTable)
ORVANE_DECLARE_RECORD_TRAITS(Summary, ORVANE_SUMMARY_FIELDS, IO2GSummaryRow, SummaryTable)

// Merges a pushed update of an offer into the stored one: only the fields the row carries
// change (and their flags are set); an empty instrument never blanks the stored one. A field
// the row does not carry, pipCost included, keeps its stored value.
void applyOfferUpdate(Offer &offer, IO2GOfferRow *row);

// The records' place among their table's records: ascending byte order of the key, compared
// as unsigned bytes with a shorter key before a longer one it begins. So "10" sorts before
// "9": the broker's ids are texts, not numbers, and every store, every lookup by key and the
// tests that read a store's rows rely on this one order (views sort as they like). Do not
// "fix" it into a numeric order.
template <class Record>
int lowerBoundByKey(const QVector<Record> &records, const QByteArray &key)
{
    const auto found = std::lower_bound(records.cbegin(), records.cend(), key,
                                        [](const Record &record, const QByteArray &wanted) {
                                            return RecordTraits<Record>::key(record) < wanted;
                                        });
    return int(found - records.cbegin());
}

// The position of the record with that key, or -1.
template <class Record>
int indexOfKey(const QVector<Record> &records, const QByteArray &key)
{
    const int position = lowerBoundByKey(records, key);
    return position < records.size() && RecordTraits<Record>::key(records.at(position)) == key ? position : -1;
}

// Registers the seven records and the library's row holder under their qualified names;
// safe to call any number of times.
void registerForexConnectRecordMetaTypes();

} // namespace forexconnect
} // namespace corvexa

Q_DECLARE_METATYPE(corvexa::forexconnect::Offer)
Q_DECLARE_METATYPE(corvexa::forexconnect::Account)
Q_DECLARE_METATYPE(corvexa::forexconnect::Order)
Q_DECLARE_METATYPE(corvexa::forexconnect::Trade)
Q_DECLARE_METATYPE(corvexa::forexconnect::ClosedTrade)
Q_DECLARE_METATYPE(corvexa::forexconnect::Message)
Q_DECLARE_METATYPE(corvexa::forexconnect::Summary)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GRow>)
