/*
 * Turns the downloaded JSON array of symbols into two parallel lists: rows for display and records
 * with pricing and history details. An entry must name one of the given feeds and have a symbol,
 * or it is dropped without an error; optional fields fall back to defaults. The helpers treat
 * values of the wrong type as absent or empty, so one bad entry does not stop the rest from
 * loading.
 */
#include "exchanges/clients/rp/rpsymbolcatalogue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rp {

namespace {

// A whole number that fits an int; anything else (fractions, strings, huge values) is the
// default, as if the key were absent.
int wholeNumber(const QJsonValue &value, int defaultValue)
{
    if (!value.isDouble())
        return defaultValue;
    const double number = value.toDouble();
    // 100.0 passes as 100, while 0.5 and 3000000000 give the default. The range must be checked
    // before the cast, since converting a double that does not fit an int is undefined behaviour.
    if (std::trunc(number) != number || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return defaultValue;
    return int(number);
}

// Gives a sorted list without duplicates: "XBT", "BTC", "XBT" becomes "BTC", "XBT". The sort has
// to come first because std::unique removes only neighbouring equals. A value that is not an array
// gives an empty list.
QStringList readAliases(const QJsonValue &value)
{
    QStringList aliases;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &alias : array)
        aliases.append(alias.toString());
    std::sort(aliases.begin(), aliases.end());
    aliases.erase(std::unique(aliases.begin(), aliases.end()), aliases.end());
    return aliases;
}

QVector<QSharedPointer<const cxdata::SymbolHistorySource>> readHistory(const QJsonValue &value)
{
    QVector<QSharedPointer<const cxdata::SymbolHistorySource>> history;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        auto source = QSharedPointer<cxdata::SymbolHistorySource>::create();
        source->dataFeed = object.value(QLatin1String("data_feed")).toString();
        // The comparison is case-sensitive, so "gdax" is dropped; a missing feed reads as empty
        // text and is dropped as well.
        if (!RpSymbolCatalogue::historySources().contains(source->dataFeed))
            continue;
        source->symbol = object.value(QLatin1String("symbol")).toString();
        if (source->symbol.isEmpty())
            continue;
        source->exchange = object.value(QLatin1String("exchange")).toString();
        history.append(source);
    }
    return history;
}

} // namespace

const QStringList &RpSymbolCatalogue::historySources()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const QStringList sources{
        QStringLiteral("BINANCE"), QStringLiteral("BITFINEX"), QStringLiteral("CRYPTOWATCH"),
        QStringLiteral("ETHFINEX"), QStringLiteral("GDAX"), QStringLiteral("HITBTC"),
        QStringLiteral("HUOBI"), QStringLiteral("OKEX"), QStringLiteral("POLONIEX"),
    };
    return sources;
}

RpSymbolCatalogue RpSymbolCatalogue::parse(const QJsonDocument &document, const QVector<fx::DataFeed> &dataFeeds)
{
    RpSymbolCatalogue catalogue;
    const QJsonArray entries = document.array();
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        const QString dataFeed = object.value(QLatin1String("data_feed")).toString();
        // An empty feed list lets nothing through; RpClient passes one when it has no mediator,
        // and the result is an empty catalogue, not a failure.
        if (!dataFeeds.contains(fx::DataFeed(dataFeed)))
            continue;
        const QString symbol = object.value(QLatin1String("symbol")).toString();
        if (symbol.isEmpty())
            continue;

        auto record = QSharedPointer<cxdata::SymbolRecord>::create();
        record->dataFeed = fx::DataFeed(dataFeed);
        record->symbol = symbol;
        record->description = object.value(QLatin1String("description")).toString();
        record->exchange = object.value(QLatin1String("exchange")).toString();
        if (object.contains(QLatin1String("aliases")))
            record->aliases = readAliases(object.value(QLatin1String("aliases")));

        RpCatalogueRow row;
        row.symbol = symbol;
        row.dataFeed = dataFeed;
        row.description = record->description;
        row.exchange = record->exchange;
        // Exchange "GDAX" and symbol "BTC-USD" show as "GDAX:BTC-USD".
        row.displayText = record->exchange.isEmpty() ? symbol : record->exchange + QLatin1Char(':') + symbol;
        row.aliases = record->aliases;
        catalogue.rows.append(row);

        // Only type, fraction and size are checked, so zero and negative numbers are taken over as
        // they stand.
        record->pipValue = wholeNumber(object.value(QLatin1String("pip_value")), 1);
        record->priceScale = wholeNumber(object.value(QLatin1String("price_scale")), 100);
        record->history = readHistory(object.value(QLatin1String("history")));
        // Each accepted entry adds one row and one record, so equal indexes match in the returned
        // lists. RpClient then sorts the rows alone, after which an index no longer links the two.
        // Repeated symbols are kept.
        catalogue.records.append(record);
    }
    return catalogue;
}

} // namespace rp
