#include "broker/session/forexconnectrecords.h"

#include "broker/session/brokerdates.h"

namespace corvexa {
namespace forexconnect {

namespace {

// One reader per field kind: what the converter stores of the library's cell.
QByteArray readCell(const char *text)
{
    // The library's C string up to its terminating zero, bytes as they are.
    return QByteArray(text);
}
double readNumber(double value)
{
    return value;
}
int readInt(int value)
{
    return value;
}
bool readBool(bool value)
{
    return value;
}
// 0, the library's no-date marker and anything it cannot convert read as no date; any other
// date is UTC and is shown in local time.
QDateTime readDate(double oleTime)
{
    if (oleTime == 0.0)
        return QDateTime();
    const QDateTime utc = oleTimeToDateTime(oleTime, Qt::UTC);
    return utc.isValid() ? utc.toLocalTime() : QDateTime();
}

} // namespace

#define ORVANE_READ_Text(target, expression) target = readCell(expression);
#define ORVANE_READ_Number(target, expression) target = readNumber(expression);
#define ORVANE_READ_Int(target, expression) target = readInt(expression);
#define ORVANE_READ_Bool(target, expression) target = readBool(expression);
#define ORVANE_READ_Date(target, expression) target = readDate(expression);
// The mirror attaches the instrument from the offers store; the converter leaves it empty.
#define ORVANE_READ_Attached(target, expression) target = QByteArray();

#define ORVANE_CONVERT_FIELD(kind, name, getter, caption, alignment) ORVANE_READ_##kind(record.name, row->get##getter())
#define ORVANE_DESCRIBE_COLUMNS(Record, FIELDS) \
    const ColumnDescription *RecordTraits<Record>::columns() \
    { \
        static const ColumnDescription descriptions[] = {FIELDS(ORVANE_RECORD_DESCRIPTION)}; \
        return descriptions; \
    }
#define ORVANE_VALUE_CASE(kind, name, getter, caption, alignment) \
    case name: \
        return QVariant::fromValue(record.name);
#define ORVANE_SAME_CASE(kind, name, getter, caption, alignment) \
    case name: \
        return a.name == b.name;
#define ORVANE_DEFINE_RECORD(Record, FIELDS) \
    ORVANE_DESCRIBE_COLUMNS(Record, FIELDS) \
    QVariant RecordTraits<Record>::value(const Record &record, int column) \
    { \
        switch (column) { FIELDS(ORVANE_VALUE_CASE) default: return QVariant(); } \
    } \
    bool RecordTraits<Record>::sameValue(const Record &a, const Record &b, int column) \
    { \
        switch (column) { FIELDS(ORVANE_SAME_CASE) default: return true; } \
    }
// Every field in field order, each cell read once.
#define ORVANE_DEFINE_CONVERTER(Record, FIELDS, Row) \
    Record to##Record(Row *row) \
    { \
        Record record; \
        FIELDS(ORVANE_CONVERT_FIELD) \
        return record; \
    }

ORVANE_DEFINE_RECORD(Offer, ORVANE_OFFER_FIELDS)
ORVANE_DEFINE_RECORD(Account, ORVANE_ACCOUNT_FIELDS)
ORVANE_DEFINE_RECORD(Order, ORVANE_ORDER_FIELDS)
ORVANE_DEFINE_RECORD(Trade, ORVANE_TRADE_FIELDS)
ORVANE_DEFINE_RECORD(ClosedTrade, ORVANE_CLOSED_TRADE_FIELDS)
ORVANE_DEFINE_RECORD(Message, ORVANE_MESSAGE_FIELDS)
ORVANE_DEFINE_RECORD(Summary, ORVANE_SUMMARY_FIELDS)

ORVANE_DEFINE_CONVERTER(Account, ORVANE_ACCOUNT_FIELDS, IO2GAccountRow)
ORVANE_DEFINE_CONVERTER(Order, ORVANE_ORDER_FIELDS, IO2GOrderRow)
ORVANE_DEFINE_CONVERTER(Trade, ORVANE_TRADE_FIELDS, IO2GTradeRow)
ORVANE_DEFINE_CONVERTER(ClosedTrade, ORVANE_CLOSED_TRADE_FIELDS, IO2GClosedTradeRow)
ORVANE_DEFINE_CONVERTER(Message, ORVANE_MESSAGE_FIELDS, IO2GMessageRow)
ORVANE_DEFINE_CONVERTER(Summary, ORVANE_SUMMARY_FIELDS, IO2GSummaryRow)

namespace {

using OfferColumn = RecordTraits<Offer>::Column;

// A full offer row carries its own presence answers; the flags copy them as they are.
void setPresence(Offer &offer, int column, bool present)
{
    if (column < Offer::PresenceFlagCount)
        offer.present[column] = present;
}

bool isBlank(const QByteArray &text)
{
    return text.isEmpty();
}
template <class Value>
bool isBlank(const Value &)
{
    return false;
}

} // namespace

Offer toOffer(IO2GOfferRow *row)
{
    Offer record;
#define ORVANE_CONVERT_OFFER_FIELD(kind, name, getter, caption, alignment) \
    ORVANE_READ_##kind(record.name, row->get##getter()) setPresence(record, OfferColumn::name, row->is##getter##Valid());
    ORVANE_OFFER_FIELDS(ORVANE_CONVERT_OFFER_FIELD)
#undef ORVANE_CONVERT_OFFER_FIELD
    return record;
}

void applyOfferUpdate(Offer &offer, IO2GOfferRow *row)
{
    if (!row)
        return;
    // A price tick carries only what changed. The instrument is taken only when it is not
    // empty, so a tick can never blank it.
#define ORVANE_MERGE_OFFER_FIELD(kind, name, getter, caption, alignment) \
    if (row->is##getter##Valid()) { \
        FieldType_##kind value; \
        ORVANE_READ_##kind(value, row->get##getter()) if (OfferColumn::name != OfferColumn::instrument || !isBlank(value)) \
        { \
            offer.name = value; \
            setPresence(offer, OfferColumn::name, true); \
        } \
    }
    ORVANE_OFFER_FIELDS(ORVANE_MERGE_OFFER_FIELD)
#undef ORVANE_MERGE_OFFER_FIELD
}

void registerForexConnectRecordMetaTypes()
{
    qRegisterMetaType<Account>("corvexa::forexconnect::Account");
    qRegisterMetaType<Order>("corvexa::forexconnect::Order");
    qRegisterMetaType<Offer>("corvexa::forexconnect::Offer");
    qRegisterMetaType<Trade>("corvexa::forexconnect::Trade");
    qRegisterMetaType<ClosedTrade>("corvexa::forexconnect::ClosedTrade");
    qRegisterMetaType<Message>("corvexa::forexconnect::Message");
    qRegisterMetaType<Summary>("corvexa::forexconnect::Summary");
    qRegisterMetaType<O2G2Ptr<IO2GRow>>("O2G2Ptr<IO2GRow>");
}

} // namespace forexconnect
} // namespace corvexa
