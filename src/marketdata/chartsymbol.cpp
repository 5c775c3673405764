/*
 * Converts feeds, symbol names and chart symbols to and from text, data streams and debug output.
 * The text form needs the colon as separator, while the stream form stores feed and symbol as two
 * separate strings.
 */
#include "marketdata/chartsymbol.h"

#include <QDataStream>
#include <QDebug>

namespace fx {

QString ChartSymbol::toString() const
{
    QString text;
    // Room for both names and the colon, so the appends need no further allocation.
    text.reserve(dataFeed.name().size() + 1 + symbol.size());
    text += dataFeed.name();
    text += QLatin1Char(':');
    text += symbol;
    return text;
}

ChartSymbol ChartSymbol::fromString(const QString &text)
{
    const int first = text.indexOf(QLatin1Char(':'));
    if (first < 0)
        return ChartSymbol(text, DataFeed());
    const int second = text.indexOf(QLatin1Char(':'), first + 1);
    // With "FXCM:EUR/USD:x" the colons are at 4 and 12, giving a length of 7 and the symbol
    // "EUR/USD". Without a second colon, -1 makes mid() take the rest.
    const int symbolLength = second < 0 ? -1 : second - first - 1;
    return ChartSymbol(text.mid(first + 1, symbolLength), DataFeed(text.left(first)));
}

QDataStream &operator<<(QDataStream &out, const DataFeed &feed)
{
    return out << feed.name();
}

QDataStream &operator>>(QDataStream &in, DataFeed &feed)
{
    QString name;
    in >> name;
    feed = DataFeed(std::move(name));
    return in;
}

QDataStream &operator<<(QDataStream &out, const SymbolName &name)
{
    return out << name.name();
}

QDataStream &operator>>(QDataStream &in, SymbolName &name)
{
    QString text;
    in >> text;
    name = SymbolName(std::move(text));
    return in;
}

QDataStream &operator<<(QDataStream &out, const ChartSymbol &cs)
{
    // Feed before symbol, the order operator>> relies on; changing one side alone would swap the
    // two in stored data.
    return out << cs.dataFeed.name() << cs.symbol;
}

QDataStream &operator>>(QDataStream &in, ChartSymbol &cs)
{
    QString feed;
    QString symbol;
    in >> feed >> symbol;
    // Assigned whatever the stream's status, so a caller that needs to detect a failed read must
    // check the stream.
    cs = ChartSymbol(std::move(symbol), DataFeed(std::move(feed)));
    return in;
}

QDebug operator<<(QDebug debug, const DataFeed &feed)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "DataFeed(" << feed.name() << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const ChartSymbol &cs)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ChartSymbol(" << cs.toString() << ')';
    return debug;
}

} // namespace fx
