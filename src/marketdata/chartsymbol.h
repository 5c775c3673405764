#pragma once

// The names through which every component addresses market data: a data feed, a symbol's
// display name, and a chart symbol (a symbol of one feed). Each is one or two implicitly
// shared strings, so they are copied freely and travel through queued signals and settings.

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;

namespace fx {

// The upper-case name of a data feed ("GDAX", "FXCM", ...). Built implicitly from text,
// because feed names arrive as plain strings from settings, files and the exchanges.
class DataFeed
{
public:
    DataFeed() = default;
    DataFeed(const QString &name) : m_name(name) {}
    DataFeed(QString &&name) noexcept : m_name(std::move(name)) {}
    DataFeed(QLatin1String name) : m_name(name) {}
    DataFeed(const char *name) : m_name(QString::fromUtf8(name)) {}

    const QString &name() const { return m_name; }
    QString toString() const { return m_name; }
    bool isEmpty() const { return m_name.isEmpty(); }

    friend bool operator==(const DataFeed &a, const DataFeed &b) { return a.m_name == b.m_name; }
    friend bool operator!=(const DataFeed &a, const DataFeed &b) { return a.m_name != b.m_name; }
    friend bool operator<(const DataFeed &a, const DataFeed &b) { return a.m_name < b.m_name; }
    friend bool operator<=(const DataFeed &a, const DataFeed &b) { return a.m_name <= b.m_name; }
    friend bool operator>(const DataFeed &a, const DataFeed &b) { return a.m_name > b.m_name; }
    friend bool operator>=(const DataFeed &a, const DataFeed &b) { return a.m_name >= b.m_name; }

private:
    QString m_name;
};

// The display name of a symbol.
class SymbolName
{
public:
    SymbolName() = default;
    SymbolName(const QString &name) : m_name(name) {}
    SymbolName(QString &&name) noexcept : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    QString toString() const { return m_name; }
    bool isEmpty() const { return m_name.isEmpty(); }

    friend bool operator==(const SymbolName &a, const SymbolName &b) { return a.m_name == b.m_name; }
    friend bool operator!=(const SymbolName &a, const SymbolName &b) { return a.m_name != b.m_name; }
    friend bool operator<(const SymbolName &a, const SymbolName &b) { return a.m_name < b.m_name; }

private:
    QString m_name;
};

// A symbol of one data feed. Text form "FEED:SYMBOL"; the stream form writes the feed first.
struct ChartSymbol
{
    QString symbol;
    DataFeed dataFeed;

    ChartSymbol() = default;
    ChartSymbol(QString symbolCode, DataFeed feed) noexcept
        : symbol(std::move(symbolCode)), dataFeed(std::move(feed)) {}

    bool isEmpty() const { return symbol.isEmpty() && dataFeed.isEmpty(); }

    QString toString() const;
    // Splits at the colons: no colon gives a symbol without a feed; otherwise the first part
    // is the feed and the second the symbol, anything after a second colon is ignored.
    static ChartSymbol fromString(const QString &text);

    friend bool operator==(const ChartSymbol &a, const ChartSymbol &b)
    {
        return a.symbol == b.symbol && a.dataFeed == b.dataFeed;
    }
    friend bool operator!=(const ChartSymbol &a, const ChartSymbol &b) { return !(a == b); }
    // Feed first, then symbol: the order of the text form.
    friend bool operator<(const ChartSymbol &a, const ChartSymbol &b)
    {
        return a.dataFeed != b.dataFeed ? a.dataFeed < b.dataFeed : a.symbol < b.symbol;
    }
};

inline uint qHash(const DataFeed &feed, uint seed = 0) noexcept { return ::qHash(feed.name(), seed); }
inline uint qHash(const SymbolName &name, uint seed = 0) noexcept { return ::qHash(name.name(), seed); }
inline uint qHash(const ChartSymbol &cs, uint seed = 0) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, cs.dataFeed.name());
    return combine(seed, cs.symbol);
}

QDataStream &operator<<(QDataStream &out, const DataFeed &feed);
QDataStream &operator>>(QDataStream &in, DataFeed &feed);
QDataStream &operator<<(QDataStream &out, const SymbolName &name);
QDataStream &operator>>(QDataStream &in, SymbolName &name);
QDataStream &operator<<(QDataStream &out, const ChartSymbol &cs);
QDataStream &operator>>(QDataStream &in, ChartSymbol &cs);

QDebug operator<<(QDebug debug, const DataFeed &feed);
QDebug operator<<(QDebug debug, const ChartSymbol &cs);

} // namespace fx

Q_DECLARE_TYPEINFO(fx::DataFeed, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(fx::SymbolName, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(fx::ChartSymbol, Q_MOVABLE_TYPE);

Q_DECLARE_METATYPE(fx::DataFeed)
Q_DECLARE_METATYPE(fx::SymbolName)
Q_DECLARE_METATYPE(fx::ChartSymbol)
