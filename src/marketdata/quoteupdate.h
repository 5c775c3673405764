#pragma once

// Quotes: per symbol a small table of field values keyed by an 8-bit field number. A change
// carries the whole table plus the numbers of the fields that changed, so a consumer can
// repaint only what changed or show the full quote from one record.

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/marketdatatypes.h"

namespace cxdata {
namespace marketdata {

using QuoteFieldId = quint8;

// The field numbers the quote makers write. 6 to 10 are unused.
namespace QuoteField {
enum : QuoteFieldId {
    Bid = 0,
    Ask = 1,
    Last = 2,
    ChangePercent = 3,  // the change as a percentage of the price
    Change = 4,         // price minus ReferencePrice
    ReferencePrice = 5, // the day's opening price the change is measured from
    Delayed = 11,       // holds the quote's QuoteDelayStatus
};
} // namespace QuoteField

// One quote field value: empty, a double or a delay status (alternatives 0, 1, 2). Sixteen
// bytes, no allocation, so whole tables copy cheaply.
class QuoteValue
{
public:
    enum Kind : quint8 {
        Empty = 0,
        Double = 1,
        DelayStatus = 2,
    };

    constexpr QuoteValue() noexcept = default;
    constexpr QuoteValue(double value) noexcept : m_double(value), m_kind(Double) {}
    constexpr QuoteValue(QuoteDelayStatus status) noexcept : m_status(status), m_kind(DelayStatus) {}

    constexpr Kind index() const noexcept { return m_kind; }
    constexpr bool isEmpty() const noexcept { return m_kind == Empty; }
    constexpr bool holdsDouble() const noexcept { return m_kind == Double; }
    constexpr bool holdsDelayStatus() const noexcept { return m_kind == DelayStatus; }

    // The double when one is held, else the fallback.
    constexpr double toDouble(double fallback = 0.0) const noexcept
    {
        return m_kind == Double ? m_double : fallback;
    }
    // The status when one is held, else the fallback (an absent status counts as None).
    constexpr QuoteDelayStatus toDelayStatus(QuoteDelayStatus fallback = QuoteDelayStatus::None) const noexcept
    {
        return m_kind == DelayStatus ? m_status : fallback;
    }

    friend constexpr bool operator==(const QuoteValue &a, const QuoteValue &b) noexcept
    {
        return a.m_kind == b.m_kind
            && (a.m_kind == Empty || (a.m_kind == Double ? a.m_double == b.m_double : a.m_status == b.m_status));
    }
    friend constexpr bool operator!=(const QuoteValue &a, const QuoteValue &b) noexcept { return !(a == b); }

private:
    double m_double = 0.0;
    QuoteDelayStatus m_status = QuoteDelayStatus::None;
    Kind m_kind = Empty;
};

using QuoteValues = QHash<QuoteFieldId, QuoteValue>;
using QuoteFieldSet = QSet<QuoteFieldId>;

// The quote of one symbol: every field known for it.
struct Quote
{
    QString symbol;
    QuoteValues values;

    // An absent field reads as the empty value.
    QuoteValue value(QuoteFieldId field) const { return values.value(field); }

    friend bool operator==(const Quote &a, const Quote &b) { return a.symbol == b.symbol && a.values == b.values; }
    friend bool operator!=(const Quote &a, const Quote &b) { return !(a == b); }
};

// One change of a symbol's quote.
struct QuoteUpdate
{
    QuoteFieldSet changedFields; // may be empty; values still holds the full table
    QString symbol;
    QuoteValues values; // every field the maker holds for the symbol after the change

    QuoteValue value(QuoteFieldId field) const { return values.value(field); }

    friend bool operator==(const QuoteUpdate &a, const QuoteUpdate &b)
    {
        return a.symbol == b.symbol && a.changedFields == b.changedFields && a.values == b.values;
    }
    friend bool operator!=(const QuoteUpdate &a, const QuoteUpdate &b) { return !(a == b); }
};

} // namespace marketdata

// The argument of a quotes request: the symbols and the fields wanted.
struct QuotesRequest
{
    QStringList symbols;
    QVector<marketdata::QuoteFieldId> fields;
};

} // namespace cxdata

Q_DECLARE_TYPEINFO(cxdata::marketdata::QuoteValue, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(cxdata::marketdata::Quote, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(cxdata::marketdata::QuoteUpdate, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(cxdata::QuotesRequest, Q_MOVABLE_TYPE);

Q_DECLARE_METATYPE(cxdata::marketdata::QuoteUpdate)
