// The exchanges beyond GDAX and Gemini: what each one's stream answers to a client's messages,
// the trades and tickers it sends at every tick, and its REST candles. Each speaks exactly
// the shapes the program's clients read, and every price comes from the one walk, so a bar
// from history and a trade of the same moment agree whichever exchange tells them.
//
// Bar grids: candles start on whole multiples of their length, days at midnight, weeks on
// Monday and months on the 1st; OKEx and Huobi cut days, weeks and months at midnight of
// UTC+08:00, as their clients expect.

#include "e2e/simulator/exchangesimulator.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <cmath>

#include "support/loopbackwebsocketserver.h"

namespace simulator {
namespace {

using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

// It is in seconds, like the Grid fields it is passed to. Code that works in milliseconds has to
// multiply it by 1000 first, as the OKEx deal time does.
constexpr qint64 kChinaOffset = 8 * 3600;
constexpr qint64 kDay = 86400;
constexpr qint64 kWeek = 7 * kDay;
// Poloniex's fixed channel of every pair's ticker.
constexpr int kPoloniexTickerChannel = 1002;
// The most rows any one answer holds, whatever window was asked for.
constexpr int kMaxRows = 20000;

// QJsonDocument holds an array or an object at its root, so the value must be one of these. A
// plain number or string would go through toObject() and come out as "{}".
QString compact(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}


// The status defaults to 200, and the OKEx and Poloniex errors rely on that: their clients find
// the failure in the body, not in the HTTP status.
Response jsonResponse(const QJsonValue &value, int status = 200)
{
    return Response::json(compact(value).toUtf8(), status);
}

// Division that rounds towards minus infinity, where C++ rounds towards zero. floorDiv(-1, 60) has
// quotient 0 and remainder -1 with differing signs, so it gives -1; floorDiv(120, 60) stays 2.
// Without the correction, a time before the grid's origin would land in the bar after its own. b
// must not be 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b) != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// How one exchange cuts time into bars: either a fixed length in seconds or a number of calendar
// months, with months taking precedence when both are set. A default Grid has neither and is
// invalid, which is how an unknown interval code reaches the request handlers.
struct Grid
{
    qint64 seconds = 0; // fixed length; 0 for calendar months
    int months = 0;
    qint64 zone = 0;    // seconds ahead of UTC where days begin

    bool isValid() const { return seconds > 0 || months > 0; }

    // Gives the start, in UTC seconds, of the bar that holds t. The time is moved into the zone,
    // cut there and moved back. Call it on a valid grid: with both lengths 0 the week branch would
    // be taken and divide by zero.
    qint64 floor(qint64 t) const
    {
        if (months > 0) {
            const QDate day = QDateTime::fromSecsSinceEpoch(t + zone, Qt::UTC).date();
            // Groups of months restart each January, so the count should divide 12. With months =
            // 12, August gives (7 / 12) * 12 + 1 = 1, the year's January; with months = 1 it gives
            // 8, August itself.
            const QDate first(day.year(), ((day.month() - 1) / months) * months + 1, 1);
            return QDateTime(first, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() - zone;
        }
        // The epoch day was a Thursday, so plain multiples of a week would start on Thursdays.
        // Counting from the first Monday fixes that: t = 0 in UTC gives floorDiv(-345600, 604800)
        // = -1 and so -259200, Monday 1969-12-29. Two-week bars take this branch too and are
        // counted from the same Monday.
        if (seconds % kWeek == 0) {
            // 1970-01-05 was a Monday.
            const qint64 monday = 4 * kDay;
            return floorDiv(t + zone - monday, seconds) * seconds + monday - zone;
        }
        // Below a day, just the part of the zone that does not fit whole bars matters. At
        // UTC+08:00, 4-hour bars get 28800 % 14400 = 0 and stay on UTC multiples, while 12-hour
        // bars get 28800 and start at 04:00 and 16:00 UTC, which is noon and midnight there.
        const qint64 shift = seconds >= kDay ? zone : zone % seconds;
        return floorDiv(t + shift, seconds) * seconds - shift;
    }

    // The start of the following bar, which is also the end of this one; callers take next(t) - t
    // as the bar's length. It expects a value that floor() gave: a month is added in the zone's
    // calendar, and from the 1st that lands on the 1st again, whatever the month's length.
    qint64 next(qint64 start) const
    {
        if (months > 0)
            return QDateTime::fromSecsSinceEpoch(start + zone, Qt::UTC).addMonths(months).toSecsSinceEpoch() - zone;
        return start + seconds;
    }

    // An upper bound rather than an average: no month is longer than 31 days. barStarts uses it to
    // step back from the end, and too short a value there would yield fewer bars than were asked
    // for.
    qint64 typicalLength() const { return months > 0 ? months * 31 * kDay : seconds; }
};

// Looks an interval code up in an exchange's table. An unknown code reads as 0, which leaves the
// grid invalid; the callers test isValid() and answer with their exchange's own error.
Grid gridOf(const QHash<QString, qint64> &codes, const QString &code, qint64 zone = 0)
{
    Grid grid;
    const qint64 value = codes.value(code, 0);
    // Negative values count months.
    if (value < 0)
        grid.months = int(-value);
    else
        grid.seconds = value;
    grid.zone = zone;
    return grid;
}

// Markers for the code tables, not durations: gridOf turns -1 into one calendar month and -12 into
// twelve. They must not be used in arithmetic with the second counts beside them.
constexpr qint64 kMonth = -1;
constexpr qint64 kYear = -12;

// The bar starts from the bar holding `from` to the one holding `to` (both seconds). With
// a limit, the first `limit` bars when fromStart, else the last; never more than kMaxRows.
QVector<qint64> barStarts(const Grid &grid, qint64 from, qint64 to, int limit, bool fromStart)
{
    QVector<qint64> starts;
    // An empty result is a normal answer: a window that ends before it begins gives no rows, not
    // an error.
    if (!grid.isValid() || to < from)
        return starts;
    // A limit of 0 or less means no limit of the caller's own, as Poloniex's chart data passes it;
    // kMaxRows still holds.
    const int cap = limit > 0 ? qMin(limit, kMaxRows) : kMaxRows;
    // When the newest bars are wanted, the start is pulled up close to the end, so that from = 0
    // does not walk every bar since 1970. For 100 one-minute bars that is 102 * 60 = 6120 seconds
    // back. The two extra bars make up for the partly covered ones at the ends, and the surplus is
    // cut off below.
    if (!fromStart)
        from = qMax(from, to - (qint64(cap) + 2) * grid.typicalLength());
    // The first start may lie before from, since the bar holding from counts as a whole. The last
    // bar is the one holding to, even if it is still running.
    for (qint64 t = grid.floor(from); t <= to; t = grid.next(t)) {
        starts.append(t);
        if (fromStart && starts.size() >= cap)
            break;
    }
    // Drops the oldest bars. The 6120 seconds of the example above hold 103 starts, of which the
    // first three go. With fromStart the loop has already stopped at the cap, so nothing is cut
    // here.
    if (starts.size() > cap)
        starts = starts.mid(starts.size() - cap);
    return starts;
}

// Reads a whole number from the query. A missing, empty or malformed value gives the fallback, but
// 0 and negative numbers pass through, so callers that need a range bound the result themselves.
qint64 number(const QUrlQuery &query, const char *key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = query.queryItemValue(QLatin1String(key)).toLongLong(&ok);
    return ok ? value : fallback;
}

// Takes milliseconds, so bar starts, which are in seconds, must be multiplied by 1000 first.
// isoTime(0) gives "1970-01-01T00:00:00.000Z".
QString isoTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// The interval codes of the candle key. Lookup is case-sensitive and has to be: "1m" is a minute
// and "1M" a calendar month. The table is built on the first call and handed out by reference, as
// are the ones below.
const QHash<QString, qint64> &bitfinexCodes()
{
    static const QHash<QString, qint64> codes{{"1m", 60},      {"5m", 300},     {"15m", 900},    {"30m", 1800},
                                              {"1h", 3600},    {"3h", 10800},   {"6h", 21600},   {"12h", 43200},
                                              {"1D", kDay},    {"7D", kWeek},   {"14D", 2 * kWeek}, {"1M", kMonth}};
    return codes;
}

// Three-day bars are no multiple of a week, so Grid::floor counts them from 1970-01-01, while "1w"
// starts on Mondays.
const QHash<QString, qint64> &binanceCodes()
{
    static const QHash<QString, qint64> codes{{"1m", 60},     {"3m", 180},    {"5m", 300},     {"15m", 900},
                                              {"30m", 1800},  {"1h", 3600},   {"2h", 7200},    {"4h", 14400},
                                              {"6h", 21600},  {"8h", 28800},  {"12h", 43200},  {"1d", kDay},
                                              {"3d", 3 * kDay}, {"1w", kWeek}, {"1M", kMonth}};
    return codes;
}

// There is no month code here, so a request for one gets the error answer. okexKlines adds the
// UTC+08:00 zone; the table itself holds plain lengths.
const QHash<QString, qint64> &okexCodes()
{
    static const QHash<QString, qint64> codes{{"1min", 60},      {"3min", 180},     {"5min", 300},   {"15min", 900},
                                              {"30min", 1800},   {"1hour", 3600},   {"2hour", 7200}, {"4hour", 14400},
                                              {"6hour", 21600},  {"12hour", 43200}, {"1day", kDay},  {"3day", 3 * kDay},
                                              {"1week", kWeek}};
    return codes;
}

// The letter's place decides the meaning: "M1" is one minute, "1M" one calendar month.
const QHash<QString, qint64> &hitbtcCodes()
{
    static const QHash<QString, qint64> codes{{"M1", 60},    {"M3", 180},  {"M5", 300},  {"M15", 900}, {"M30", 1800},
                                              {"H1", 3600},  {"H4", 14400}, {"D1", kDay}, {"D7", kWeek}, {"1M", kMonth}};
    return codes;
}

// The periods of the kline topic. This is the one table with a year, which Grid handles as twelve
// calendar months, so leap years come out right.
const QHash<QString, qint64> &huobiCodes()
{
    static const QHash<QString, qint64> codes{{"1min", 60},    {"5min", 300}, {"15min", 900},   {"30min", 1800},
                                              {"60min", 3600}, {"1day", kDay}, {"1week", kWeek}, {"1mon", kMonth},
                                              {"1year", kYear}};
    return codes;
}

// The instrument of a Pusher channel: Bitstamp's "live_trades" is btcusd, "live_trades_<pair>"
// the others; WEX's is "<pair>.trades".
QString pusherPair(const QString &channel)
{
    // The bare name has to be compared as a whole, since it lacks the underscore of the prefix
    // below. "live_trades_ethusd" gives "ethusd" and "btc_usd.trades" gives "btc_usd"; a name of
    // neither form is returned unchanged.
    if (channel == QLatin1String("live_trades"))
        return QStringLiteral("btcusd");
    if (channel.startsWith(QLatin1String("live_trades_")))
        return channel.mid(int(qstrlen("live_trades_")));
    if (channel.endsWith(QLatin1String(".trades")))
        return channel.left(channel.size() - int(qstrlen(".trades")));
    return channel;
}

// OKEx names a channel "ok_sub_spot_<symbol>_<deals|ticker>".
bool okexChannel(const QString &channel, QString *symbol, QString *kind)
{
    const QString prefix = QStringLiteral("ok_sub_spot_");
    if (!channel.startsWith(prefix))
        return false;
    // The last underscore separates the kind, because the symbol has one of its own:
    // "ok_sub_spot_btc_usdt_deals" splits into "btc_usdt" and "deals".
    const int cut = channel.lastIndexOf(QLatin1Char('_'));
    // Rejects a name without a symbol. In "ok_sub_spot_deals" the last underscore is the prefix's
    // own, at index 11, below the prefix size of 12.
    if (cut <= prefix.size())
        return false;
    *symbol = channel.mid(prefix.size(), cut - prefix.size());
    *kind = channel.mid(cut + 1);
    // symbol and kind have been written by now even when the kind is unknown, so a caller may use
    // them only after a true result.
    return *kind == QLatin1String("deals") || *kind == QLatin1String("ticker");
}

} // namespace

void ExchangeSimulator::addExchangeRoutes()
{
    // Wraps a member function as a route handler and passes its answer through slowed(), so the
    // candle answers share one place for delay. The handler captures this, so the simulator must
    // outlive the server's use of its routes.
    auto route = [this](Response (ExchangeSimulator::*answer)(const Request &)) {
        return [this, answer](const Request &request) { return slowed((this->*answer)(request)); };
    };
    // Bitfinex and HitBTC carry the symbol inside the path, which is why they need a prefix route;
    // the exact routes get theirs from the query.
    m_http->setPrefixRoute(QStringLiteral("/candles/trade:"), route(&ExchangeSimulator::bitfinexCandles));
    m_http->setRoute(QStringLiteral("/api/v1/klines"), route(&ExchangeSimulator::binanceKlines));
    m_http->setRoute(QStringLiteral("/api/v1/kline.do"), route(&ExchangeSimulator::okexKlines));
    m_http->setPrefixRoute(QStringLiteral("/api/2/public/candles/"), route(&ExchangeSimulator::hitbtcCandles));
    m_http->setRoute(QStringLiteral("/public"), route(&ExchangeSimulator::poloniexPublic));
    // Any GDAX product and any Cryptowatch market, not only the catalogue's.
    m_http->setPrefixRoute(QStringLiteral("/products/"), [this](const Request &request) {
        // The prefix also matches a product's other pages, so the ending is checked here. The 404
        // is returned directly, without going through slowed().
        if (!request.path.endsWith(QLatin1String("/candles")))
            return Response::text("Not Found", 404);
        return slowed(gdaxCandles(request));
    });
    m_http->setPrefixRoute(QStringLiteral("/markets/"), [this](const Request &request) {
        if (!request.path.endsWith(QLatin1String("/ohlc")))
            return Response::text("Not Found", 404);
        return slowed(cryptowatchOhlc(request));
    });
}

// --- Streams -------------------------------------------------------------------------------

void ExchangeSimulator::onConnection(const QString &feed, int connectionId)
{
    // What a feed says or does as soon as a client connects. Feeds not named below stay quiet here
    // and wait for the client's first frame.
    Stream &stream = m_streams[feed];
    if (feed == QLatin1String("bitfinex") || feed == QLatin1String("ethfinex")) {
        stream.server->sendText(compact(QJsonObject{{"event", "info"}, {"version", 2},
                                                    {"platform", QJsonObject{{"status", 1}}}}), connectionId);
    } else if (feed == QLatin1String("binance")) {
        // One stream per symbol, named by the path: /ws/<symbol>@aggTrade.
        const QString name = stream.server->connection(connectionId).requestUrl.path().section(QLatin1Char('/'), -1);
        // "/ws/btcusdt@aggTrade" gives the name "btcusdt@aggTrade" and the symbol "btcusdt". Any
        // other stream name leaves the connection open but without a subscription, so no trades
        // are sent on it.
        const QString symbol = name.section(QLatin1Char('@'), 0, 0);
        if (name.section(QLatin1Char('@'), 1) != QLatin1String("aggTrade") || symbol.isEmpty())
            return;
        // Connecting is itself the subscription: onExchangeFrame has no branch for Binance, so
        // nothing the client sends later changes it.
        stream.subscriptions[connectionId].insert(symbol);
        emit subscribed(feed, symbol);
    } else if (feed == QLatin1String("bitstamp") || feed == QLatin1String("wex")) {
        // In Pusher's protocol the data field is text that holds JSON, hence the inner compact().
        // The socket id takes a number from the same counter as the trade ids, so those have gaps
        // after a new connection.
        const QJsonObject established{{"socket_id", QStringLiteral("%1.%2").arg(connectionId).arg(++stream.sequence)},
                                      {"activity_timeout", 120}};
        stream.server->sendText(compact(QJsonObject{{"event", "pusher:connection_established"},
                                                    {"data", compact(established)}}), connectionId);
    }
}

// Hands a client's message to the handler for its exchange. A feed without a branch, such as
// Binance, has its messages ignored without an answer.
void ExchangeSimulator::onExchangeFrame(const QString &feed, Stream &stream, int connectionId,
                                        const QJsonObject &message)
{
    if (feed == QLatin1String("bitfinex") || feed == QLatin1String("ethfinex"))
        onBitfinexFrame(stream, connectionId, message);
    else if (feed == QLatin1String("okex"))
        onOkexFrame(stream, connectionId, message);
    else if (feed == QLatin1String("hitbtc"))
        onHitBtcFrame(stream, connectionId, message);
    else if (feed == QLatin1String("poloniex"))
        onPoloniexFrame(stream, connectionId, message);
    else if (feed == QLatin1String("huobi"))
        onHuobiFrame(stream, connectionId, message);
    else if (feed == QLatin1String("bitstamp") || feed == QLatin1String("wex"))
        onPusherFrame(stream, connectionId, message);
}

// Returns the id of a channel, creating it on first use. Ids are kept per connection but numbered
// per stream, so two clients on the same channel get different ones. Subscribing again gives the
// same id; after an unsubscribe has removed the key, the next subscribe gets a new one.
int ExchangeSimulator::channelId(Stream &stream, int connectionId, const QString &key)
{
    QHash<QString, int> &ids = stream.channelIds[connectionId];
    auto it = ids.find(key);
    if (it == ids.end())
        it = ids.insert(key, ++stream.nextChannelId);
    return *it;
}

// {"event":"subscribe","channel":"trades"|"ticker","symbol":"tBTCUSD"}, answered with the
// channel id the data frames carry; {"event":"unsubscribe","chanId":"<id>"}.
void ExchangeSimulator::onBitfinexFrame(Stream &stream, int connectionId, const QJsonObject &message)
{
    const QString event = message.value(QLatin1String("event")).toString();
    const QString feed = stream.feed;
    if (event == QLatin1String("ping")) {
        stream.server->sendText(compact(QJsonObject{{"event", "pong"}}), connectionId);
    } else if (event == QLatin1String("subscribe")) {
        const QString channel = message.value(QLatin1String("channel")).toString();
        const QString symbol = message.value(QLatin1String("symbol")).toString();
        // An unknown channel or a missing symbol gets no answer at all, not an error event.
        if ((channel != QLatin1String("trades") && channel != QLatin1String("ticker")) || symbol.isEmpty())
            return;
        // The key reads "trades:tBTCUSD" or "ticker:tBTCUSD". sendExchangeTrades builds the same
        // text to find the id again, and the unsubscribe branch takes it apart, so its form must
        // change in all these places together.
        const int id = channelId(stream, connectionId, channel + QLatin1Char(':') + symbol);
        (channel == QLatin1String("trades") ? stream.subscriptions : stream.tickers)[connectionId].insert(symbol);
        // The client learns the id from this reply, so it goes out before the signal and before
        // any data frame that carries the id. The pair is the symbol without its first letter:
        // "tBTCUSD" becomes "BTCUSD".
        stream.server->sendText(compact(QJsonObject{{"event", "subscribed"}, {"channel", channel}, {"chanId", id},
                                                    {"symbol", symbol}, {"pair", symbol.mid(1)}}), connectionId);
        if (channel == QLatin1String("trades"))
            emit subscribed(feed, symbol);
    } else if (event == QLatin1String("unsubscribe")) {
        // Going through QVariant accepts the id as a number or as text, 7 as well as "7";
        // QJsonValue's own toInt() would turn the text into 0.
        const int id = message.value(QLatin1String("chanId")).toVariant().toInt();
        QHash<QString, int> &ids = stream.channelIds[connectionId];
        // Looks the channel up backwards, from id to key. An id this connection does not hold
        // gives an empty key, and the request is dropped without an answer.
        const QString key = ids.key(id);
        if (key.isEmpty())
            return;
        ids.remove(key);
        const QString symbol = key.section(QLatin1Char(':'), 1);
        (key.startsWith(QLatin1String("trades:")) ? stream.subscriptions : stream.tickers)[connectionId].remove(symbol);
        stream.server->sendText(compact(QJsonObject{{"event", "unsubscribed"}, {"status", "OK"}, {"chanId", id}}),
                                connectionId);
    }
}

// {"event":"addChannel"|"removeChannel","channel":"ok_sub_spot_<symbol>_deals"}; {"event":"ping"}.
void ExchangeSimulator::onOkexFrame(Stream &stream, int connectionId, const QJsonObject &message)
{
    const QString event = message.value(QLatin1String("event")).toString();
    if (event == QLatin1String("ping")) {
        stream.server->sendText(compact(QJsonObject{{"event", "pong"}}), connectionId);
        return;
    }
    const QString channel = message.value(QLatin1String("channel")).toString();
    QString symbol;
    QString kind;
    if (!okexChannel(channel, &symbol, &kind))
        return;
    // The table is chosen once, so adding and removing a channel work on the same set: deals go to
    // subscriptions, tickers to tickers.
    QHash<int, QSet<QString>> &table = kind == QLatin1String("deals") ? stream.subscriptions : stream.tickers;
    if (event == QLatin1String("addChannel")) {
        table[connectionId].insert(symbol);
        const QJsonObject reply{{"binary", 0}, {"channel", "addChannel"},
                                {"data", QJsonObject{{"result", true}, {"channel", channel}}}};
        // OKEx frames are arrays of objects, even when there is just one; the data frames sent at
        // a tick have the same outer array. The ping answer above is a bare object.
        stream.server->sendText(compact(QJsonArray{reply}), connectionId);
        if (kind == QLatin1String("deals"))
            emit subscribed(QStringLiteral("okex"), symbol);
    } else if (event == QLatin1String("removeChannel")) {
        // A removal is carried out without a confirmation, unlike an addition.
        table[connectionId].remove(symbol);
    }
}

// JSON-RPC: {"method":"subscribeTrades","params":{"symbol":"BTCUSD"},"id":"123"}.
void ExchangeSimulator::onHitBtcFrame(Stream &stream, int connectionId, const QJsonObject &message)
{
    const QString method = message.value(QLatin1String("method")).toString();
    // Kept as a QJsonValue so that the reply returns it in the type the client sent, be it text or
    // a number; the client matches replies to its requests by it.
    const QJsonValue id = message.value(QLatin1String("id"));
    const QString symbol = message.value(QLatin1String("params")).toObject().value(QLatin1String("symbol")).toString();
    // The subscribe and unsubscribe methods answer with this plain true; getCurrency replaces it
    // with an object. Unknown methods return before the reply is sent.
    QJsonValue result = true;
    if (method == QLatin1String("subscribeTrades") || method == QLatin1String("subscribeTicker")) {
        if (symbol.isEmpty())
            return;
        (method == QLatin1String("subscribeTrades") ? stream.subscriptions : stream.tickers)[connectionId].insert(symbol);
        if (method == QLatin1String("subscribeTrades"))
            emit subscribed(QStringLiteral("hitbtc"), symbol);
    } else if (method == QLatin1String("unsubscribeTrades") || method == QLatin1String("unsubscribeTicker")) {
        (method == QLatin1String("unsubscribeTrades") ? stream.subscriptions : stream.tickers)[connectionId].remove(symbol);
    } else if (method == QLatin1String("getCurrency")) {
        // Repeats the currency that was asked for, but the full name is fixed, whichever currency
        // it is.
        result = QJsonObject{{"id", message.value(QLatin1String("params")).toObject().value(QLatin1String("currency"))},
                             {"fullName", "Ether"}, {"crypto", true}};
    } else {
        return;
    }
    stream.server->sendText(compact(QJsonObject{{"jsonrpc", "2.0"}, {"result", result}, {"id", id}}), connectionId);
}

// {"command":"subscribe","channel":"USDT_BTC"|1002}: a pair's channel opens with the pair's
// name, then carries its trades under the pair's id; 1002 carries every pair's ticker.
void ExchangeSimulator::onPoloniexFrame(Stream &stream, int connectionId, const QJsonObject &message)
{
    const QString command = message.value(QLatin1String("command")).toString();
    const QJsonValue channel = message.value(QLatin1String("channel"));
    // The channel may arrive as the number 1002 or as the text "1002"; a pair name such as
    // "USDT_BTC" converts to 0 and is no ticker.
    const bool ticker = channel.toVariant().toInt() == kPoloniexTickerChannel;
    const QString pair = channel.toString();
    if (command == QLatin1String("subscribe")) {
        if (ticker) {
            // Just a mark that this connection wants tickers; sendExchangeTrades replaces it with
            // the known pairs when it sends.
            stream.tickers[connectionId].insert(QString::number(kPoloniexTickerChannel));
            stream.server->sendText(compact(QJsonArray{kPoloniexTickerChannel, 1}), connectionId);
            return;
        }
        // toString() gives an empty text for a number, so a numeric channel other than 1002 ends
        // here without an answer.
        if (pair.isEmpty())
            return;
        // Pairs are numbered 100, 101, 102 in the order they are first asked for, across all
        // connections. The next id comes from the table's size, so entries must not be removed:
        // with 101 gone from those three, the next pair would get 102 a second time.
        if (!m_poloniexPairIds.contains(pair))
            m_poloniexPairIds.insert(pair, 100 + m_poloniexPairIds.size());
        stream.subscriptions[connectionId].insert(pair);
        const QJsonObject book{{"currencyPair", pair}, {"orderBook", QJsonArray{QJsonObject(), QJsonObject()}}};
        // The opening frame looks like [100, 7, [["i", {...}]]] and is where the client learns
        // which id stands for which pair; it must come before the pair's trades. The QJsonValue
        // keeps the inner array nested.
        stream.server->sendText(compact(QJsonArray{m_poloniexPairIds.value(pair), double(++stream.sequence),
                                                   QJsonArray{QJsonValue(QJsonArray{"i", book})}}), connectionId);
        emit subscribed(QStringLiteral("poloniex"), pair);
    } else if (command == QLatin1String("unsubscribe")) {
        // Leaving a pair's channel keeps its id in m_poloniexPairIds, so the pair stays part of
        // the ticker channel.
        if (ticker)
            stream.tickers[connectionId].clear();
        else
            stream.subscriptions[connectionId].remove(pair);
    }
}

// Every Huobi frame goes out gzip-compressed in a binary message.
void ExchangeSimulator::sendHuobi(Stream &stream, int connectionId, const QJsonObject &message)
{
    stream.server->sendGzipBinary(compact(message).toUtf8(), connectionId);
}

// {"sub":"market.<symbol>.trade.detail"|"market.<symbol>.detail"}, {"unsub":...},
// {"ping":<ms>}, and history: {"req":"market.<symbol>.kline.<period>","id":..,"from":s,"to":s}.
void ExchangeSimulator::onHuobiFrame(Stream &stream, int connectionId, const QJsonObject &message)
{
    const qint64 ts = now();
    // The kinds of message are told apart by which key is present, not by a type field. The ping's
    // value goes back unchanged, so the client can match the pong to it.
    if (message.contains(QLatin1String("ping"))) {
        sendHuobi(stream, connectionId, QJsonObject{{"pong", message.value(QLatin1String("ping"))}});
        return;
    }
    if (message.contains(QLatin1String("req"))) {
        sendHuobi(stream, connectionId, huobiKlines(message));
        return;
    }
    // Whatever is neither a ping, a request nor a "sub" is read as an "unsub". If that key is
    // missing too, the topic is empty, splits into one part and is dropped below.
    const bool sub = message.contains(QLatin1String("sub"));
    const QString topic = message.value(QLatin1String(sub ? "sub" : "unsub")).toString();
    const QStringList parts = topic.split(QLatin1Char('.'));
    if (parts.size() < 3 || parts.at(0) != QLatin1String("market"))
        return;
    const QString symbol = parts.at(1);
    // "market.btcusdt.trade.detail" has four parts and means trades; "market.btcusdt.detail" has
    // three and means the ticker. The part count keeps the first from being taken for the second,
    // as both end in "detail".
    const bool trades = topic.endsWith(QLatin1String(".trade.detail"));
    const bool detail = parts.size() == 3 && parts.at(2) == QLatin1String("detail");
    if (!trades && !detail) {
        // A well-formed topic of another kind lands here, for example a live
        // "market.btcusdt.kline.1min": candles are served through "req" alone.
        sendHuobi(stream, connectionId, QJsonObject{{"status", "error"}, {"err-code", "bad-request"},
                                                    {"err-msg", "invalid topic " + topic}, {"ts", double(ts)}});
        return;
    }
    QSet<QString> &set = (trades ? stream.subscriptions : stream.tickers)[connectionId];
    if (sub)
        set.insert(symbol);
    else
        set.remove(symbol);
    sendHuobi(stream, connectionId, QJsonObject{{"status", "ok"}, {sub ? "subbed" : "unsubbed", topic}, {"ts", double(ts)}});
    if (sub && trades)
        emit subscribed(QStringLiteral("huobi"), symbol);
}

// Builds the answer to a history request, good or bad, and leaves sending to onHuobiFrame. Both
// kinds carry the request's id and topic, so the client can match them.
QJsonObject ExchangeSimulator::huobiKlines(const QJsonObject &request)
{
    const qint64 nowMs = now();
    const QString topic = request.value(QLatin1String("req")).toString();
    const QStringList parts = topic.split(QLatin1Char('.'));
    const Grid grid = parts.size() == 4 && parts.at(2) == QLatin1String("kline")
        ? gridOf(huobiCodes(), parts.at(3), kChinaOffset) : Grid();
    QJsonObject reply{{"id", request.value(QLatin1String("id"))}, {"rep", topic}, {"ts", double(nowMs)}};
    if (!grid.isValid()) {
        reply.insert(QStringLiteral("status"), QStringLiteral("error"));
        reply.insert(QStringLiteral("err-code"), QStringLiteral("bad-request"));
        reply.insert(QStringLiteral("err-msg"), QStringLiteral("invalid topic ") + topic);
        return reply;
    }
    const qint64 nowSeconds = nowMs / 1000;
    // Both bounds are in seconds. The end is cut to now, so no bar from the future is told; a
    // missing end, or one that is not a number, means now.
    const qint64 to = qMin(qint64(request.value(QLatin1String("to")).toDouble(double(nowSeconds))), nowSeconds);
    const bool hasFrom = request.value(QLatin1String("from")).isDouble();
    const qint64 from = hasFrom ? qint64(request.value(QLatin1String("from")).toDouble()) : 0;
    // Without a start the exchange gives its newest 300; with one, at most 2000.
    const QVector<qint64> starts = barStarts(grid, from, to, hasFrom ? 2000 : 300, false);
    QJsonArray rows;
    for (qint64 start : starts) {
        // The length comes from the grid, not from a constant, because a monthly bar spans 28 to
        // 31 days and a yearly one 365 or 366.
        const Candle c = m_walk.candle(parts.at(1), start, grid.next(start) - start, nowMs);
        rows.append(QJsonObject{{"id", double(start)}, {"open", c.open}, {"close", c.close}, {"low", c.low},
                                {"high", c.high}, {"amount", c.volume}, {"vol", c.volume * c.close}, {"count", 10}});
    }
    reply.insert(QStringLiteral("status"), QStringLiteral("ok"));
    reply.insert(QStringLiteral("data"), rows);
    return reply;
}

// Pusher protocol 7: {"event":"pusher:subscribe","data":{"channel":...}}, pusher:unsubscribe
// and pusher:ping.
void ExchangeSimulator::onPusherFrame(Stream &stream, int connectionId, const QJsonObject &message)
{
    const QString event = message.value(QLatin1String("event")).toString();
    const QJsonValue data = message.value(QLatin1String("data"));
    // A client may send the data as an object or as the text of one.
    const QJsonObject object = data.isObject() ? data.toObject() : QJsonDocument::fromJson(data.toString().toUtf8()).object();
    const QString channel = object.value(QLatin1String("channel")).toString();
    if (event == QLatin1String("pusher:ping")) {
        stream.server->sendText(compact(QJsonObject{{"event", "pusher:pong"}, {"data", "{}"}}), connectionId);
    } else if (event == QLatin1String("pusher:subscribe") && !channel.isEmpty()) {
        // The whole channel name is stored, not the pair, since the trade frames must repeat it.
        // pusherPair turns it into an instrument for the price and the signal.
        stream.subscriptions[connectionId].insert(channel);
        stream.server->sendText(compact(QJsonObject{{"event", "pusher_internal:subscription_succeeded"},
                                                    {"channel", channel}, {"data", "{}"}}), connectionId);
        emit subscribed(stream.feed, pusherPair(channel));
    } else if (event == QLatin1String("pusher:unsubscribe")) {
        stream.subscriptions[connectionId].remove(channel);
    }
}

// Sends one trade for each subscription of a feed, then its tickers, priced at the same nowMs. The
// loops hold iterators into the stream's tables, so nothing called from them may add or remove
// subscriptions.
void ExchangeSimulator::sendExchangeTrades(const QString &feed, Stream &stream, qint64 nowMs)
{
    // A silent server gets neither trades nor tickers, and the sequence does not advance
    // meanwhile, so its trade ids go on without a gap.
    if (stream.server->isSilent())
        return;
    const bool bitfinex = feed == QLatin1String("bitfinex") || feed == QLatin1String("ethfinex");
    const bool pusher = feed == QLatin1String("bitstamp") || feed == QLatin1String("wex");
    for (auto it = stream.subscriptions.cbegin(); it != stream.subscriptions.cend(); ++it) {
        const int connection = it.key();
        for (const QString &symbol : it.value()) {
            const double price = m_walk.priceAt(pusher ? pusherPair(symbol) : symbol, nowMs);
            // Taken once per trade sent, not per trade made: two clients on the same symbol get
            // the same price and time under different ids.
            const qint64 id = ++stream.sequence;
            if (bitfinex) {
                // The key has to match the one onBitfinexFrame stored. Were they to differ,
                // value() would give 0 and the client could not assign the frame to a channel.
                const int chanId = stream.channelIds.value(connection).value(QStringLiteral("trades:") + symbol);
                stream.server->sendText(compact(QJsonArray{chanId, "te", QJsonArray{double(id), double(nowMs), 0.01, price}}),
                                        connection);
            } else if (feed == QLatin1String("binance")) {
                // The symbol is stored as the path spelled it, and the frame gives it in capitals.
                // First and last trade id are equal because the aggregate consists of a single
                // trade.
                const QJsonObject trade{{"e", "aggTrade"}, {"E", double(nowMs)}, {"s", symbol.toUpper()}, {"a", double(id)},
                                        {"p", numberText(price)}, {"q", "0.01000000"}, {"f", double(id)}, {"l", double(id)},
                                        {"T", double(nowMs)}, {"m", false}, {"M", true}};
                stream.server->sendText(compact(trade), connection);
            } else if (feed == QLatin1String("okex")) {
                // Deals carry only their time of day, in China Standard Time.
                const QString time = QDateTime::fromMSecsSinceEpoch(nowMs + kChinaOffset * 1000, Qt::UTC)
                                         .toString(QStringLiteral("HH:mm:ss"));
                // A trade at 20:00:00 UTC is sent as "04:00:00", already the next day there; the
                // client has to work out the date by itself.
                const QJsonArray deal{QString::number(id), numberText(price), "0.01", time, "bid"};
                const QJsonObject frame{{"binary", 0}, {"channel", "ok_sub_spot_" + symbol + "_deals"},
                                        {"data", QJsonArray{QJsonValue(deal)}}};
                stream.server->sendText(compact(QJsonArray{frame}), connection);
            } else if (feed == QLatin1String("hitbtc")) {
                const QJsonObject trade{{"id", double(id)}, {"price", numberText(price)}, {"quantity", "0.01"},
                                        {"side", "buy"}, {"timestamp", isoTime(nowMs)}};
                const QJsonObject params{{"data", QJsonArray{trade}}, {"symbol", symbol}};
                stream.server->sendText(compact(QJsonObject{{"jsonrpc", "2.0"}, {"method", "updateTrades"}, {"params", params}}),
                                        connection);
            } else if (feed == QLatin1String("poloniex")) {
                // The time is in whole seconds here, so the milliseconds of nowMs are lost. The
                // frame below names the pair by its id alone, which the opening "i" frame has
                // introduced.
                const QJsonArray trade{"t", QString::number(id), 1, numberText(price), "0.01000000", double(nowMs / 1000)};
                stream.server->sendText(compact(QJsonArray{m_poloniexPairIds.value(symbol), double(id), QJsonArray{QJsonValue(trade)}}),
                                        connection);
            } else if (feed == QLatin1String("huobi")) {
                const QJsonObject trade{{"id", double(id)}, {"amount", 0.01}, {"ts", double(nowMs)}, {"price", price},
                                        {"direction", "buy"}};
                const QJsonObject tick{{"id", double(id)}, {"ts", double(nowMs)}, {"data", QJsonArray{trade}}};
                sendHuobi(stream, connection, QJsonObject{{"ch", "market." + symbol + ".trade.detail"},
                                                          {"ts", double(nowMs)}, {"tick", tick}});
            } else if (feed == QLatin1String("bitstamp")) {
                // Both times are text: 1500000000123 ms becomes "1500000000" seconds and
                // "1500000000123000" microseconds. Order ids 2 * id and 2 * id + 1 cannot collide
                // between trades: trade 5 has 10 and 11, trade 6 has 12 and 13.
                const QJsonObject trade{{"id", double(id)}, {"amount", 0.01}, {"amount_str", "0.01000000"}, {"price", price},
                                        {"price_str", numberText(price)}, {"type", 0},
                                        {"timestamp", QString::number(nowMs / 1000)},
                                        {"microtimestamp", QString::number(nowMs * 1000)},
                                        {"buy_order_id", double(2 * id)}, {"sell_order_id", double(2 * id + 1)}};
                stream.server->sendText(compact(QJsonObject{{"event", "trade"}, {"channel", symbol}, {"data", compact(trade)}}),
                                        connection);
            } else if (feed == QLatin1String("wex")) {
                // Braces around one array copy it under clang but nest it under GCC: the value says nest.
                const QJsonArray trades{QJsonValue(QJsonArray{"buy", numberText(price), "0.01"})};
                // The data is again JSON in text form. These trades carry neither id nor time, so
                // the client can date them just by their arrival.
                stream.server->sendText(compact(QJsonObject{{"event", "trades"}, {"channel", symbol}, {"data", compact(trades)}}),
                                        connection);
            }
        }
    }

    // Tickers: bid and ask a cent either side of the price of the moment.
    for (auto it = stream.tickers.cbegin(); it != stream.tickers.cend(); ++it) {
        const int connection = it.key();
        // A copy, because the Poloniex branch swaps its contents while the stream's own set must
        // keep the mark it holds.
        QSet<QString> symbols = it.value();
        if (feed == QLatin1String("poloniex")) {
            // Channel 1002 carries every pair the exchange knows, also those whose own
            // channel the client left again once it had learnt their id.
            if (symbols.isEmpty())
                continue;
            // Takes out the "1002" mark, which is no pair, before the known pairs go in.
            symbols.clear();
            for (auto pair = m_poloniexPairIds.cbegin(); pair != m_poloniexPairIds.cend(); ++pair)
                symbols.insert(pair.key());
        }
        for (const QString &symbol : qAsConst(symbols)) {
            // At a price of 100.00 the bid is 99.99 and the ask 100.01.
            const double price = m_walk.priceAt(symbol, nowMs);
            const double bid = price - 0.01;
            const double ask = price + 0.01;
            if (bitfinex) {
                const int chanId = stream.channelIds.value(connection).value(QStringLiteral("ticker:") + symbol);
                // Ten fields by position: bid and its size, ask and its size, change and relative
                // change, last price, volume, high and low. High and low simply repeat the price.
                stream.server->sendText(compact(QJsonArray{chanId, QJsonArray{bid, 1.5, ask, 2.0, 0.0, 0.0, price, 100.0,
                                                                               price, price}}), connection);
            } else if (feed == QLatin1String("okex")) {
                const QJsonObject data{{"buy", numberText(bid)}, {"sell", numberText(ask)}, {"last", numberText(price)},
                                       {"high", numberText(price)}, {"low", numberText(price)}, {"vol", "100"},
                                       {"timestamp", double(nowMs)}};
                stream.server->sendText(compact(QJsonArray{QJsonObject{{"binary", 0},
                                                                      {"channel", "ok_sub_spot_" + symbol + "_ticker"},
                                                                      {"data", data}}}), connection);
            } else if (feed == QLatin1String("hitbtc")) {
                const QJsonObject params{{"ask", numberText(ask)}, {"bid", numberText(bid)}, {"last", numberText(price)},
                                         {"open", numberText(price)}, {"low", numberText(price)}, {"high", numberText(price)},
                                         {"volume", "100"}, {"volumeQuote", "1"}, {"timestamp", isoTime(nowMs)},
                                         {"symbol", symbol}};
                stream.server->sendText(compact(QJsonObject{{"jsonrpc", "2.0"}, {"method", "ticker"}, {"params", params}}),
                                        connection);
            } else if (feed == QLatin1String("poloniex")) {
                // Ask stands before bid in this array, the other way round from Bitfinex's. The id
                // in front is the one the pair's trades use.
                const QJsonArray ticker{m_poloniexPairIds.value(symbol), numberText(price), numberText(ask), numberText(bid),
                                        "0.0", "100", "1", 0, numberText(price), numberText(price)};
                // The null fills the place where a pair's frame has its sequence number.
                stream.server->sendText(compact(QJsonArray{kPoloniexTickerChannel, QJsonValue(), ticker}), connection);
            } else if (feed == QLatin1String("huobi")) {
                const QJsonObject tick{{"open", price}, {"close", price}, {"high", price}, {"low", price}, {"amount", 100},
                                       {"vol", 1}, {"count", 1}, {"buy", numberText(bid)}, {"sell", numberText(ask)},
                                       {"timestamp", double(nowMs)}};
                sendHuobi(stream, connection, QJsonObject{{"ch", "market." + symbol + ".detail"}, {"ts", double(nowMs)},
                                                          {"tick", tick}});
            }
        }
    }
}

// --- REST candles ----------------------------------------------------------------------------

// GET /candles/trade:<code>:<symbol>/hist?limit=&start=&end=&sort=: rows [ms, open, close,
// high, low, volume], newest first unless sort=1.
Response ExchangeSimulator::bitfinexCandles(const Request &request)
{
    // The path begins with a slash, so section 0 is empty: "/candles/trade:1m:tBTCUSD/hist" has
    // the key in section 2 and "hist" in section 3. The key must split into exactly three parts.
    const QStringList key = request.path.section(QLatin1Char('/'), 2, 2).split(QLatin1Char(':'));
    const QString section = request.path.section(QLatin1Char('/'), 3, 3);
    const Grid grid = key.size() == 3 ? gridOf(bitfinexCodes(), key.at(1)) : Grid();
    if (!grid.isValid() || section != QLatin1String("hist") || key.at(2).isEmpty())
        return jsonResponse(QJsonArray{"error", 10020, "time frame: invalid"}, 500);
    const qint64 nowMs = now();
    // Bounded while still 64 bits wide, so a huge value cannot overflow the int. A limit of 0
    // becomes 1, which matters because barStarts would read 0 as no limit.
    const int limit = int(qBound<qint64>(1, number(request.query, "limit", 100), 10000));
    // The query is in milliseconds and barStarts works in seconds. The division comes after the
    // cut to now, as both values are still milliseconds there.
    const qint64 end = qMin(number(request.query, "end", nowMs), nowMs) / 1000;
    const bool hasStart = request.query.hasQueryItem(QStringLiteral("start"));
    const qint64 start = number(request.query, "start", 0) / 1000;
    const bool ascending = request.query.queryItemValue(QStringLiteral("sort")) == QLatin1String("1");
    QJsonArray rows;
    // Bars are counted from the start just when a start is given and the order is ascending.
    // Otherwise the newest ones win: of a 500-minute window with limit 100, the last 100 minutes
    // are returned.
    for (qint64 t : barStarts(grid, start, end, limit, hasStart && ascending)) {
        const Candle c = m_walk.candle(key.at(2), t, grid.next(t) - t, nowMs);
        // The close stands directly after the open here, unlike in the Binance and OKEx rows.
        // barStarts yields oldest first, so prepending gives the descending order.
        const QJsonArray row{double(t * 1000), c.open, c.close, c.high, c.low, c.volume};
        if (ascending)
            rows.append(row);
        else
            rows.prepend(row);
    }
    return jsonResponse(rows);
}

// GET /api/v1/klines?symbol=&interval=&limit=&startTime=&endTime=: rows [open time, open,
// high, low, close, volume, close time, ...], oldest first, prices as text.
Response ExchangeSimulator::binanceKlines(const Request &request)
{
    const QString symbol = request.query.queryItemValue(QStringLiteral("symbol"));
    const Grid grid = gridOf(binanceCodes(), request.query.queryItemValue(QStringLiteral("interval")));
    if (symbol.isEmpty())
        return jsonResponse(QJsonObject{{"code", -1102}, {"msg", "Mandatory parameter 'symbol' was not sent."}}, 400);
    if (!grid.isValid())
        return jsonResponse(QJsonObject{{"code", -1120}, {"msg", "Invalid interval."}}, 400);
    const qint64 nowMs = now();
    const int limit = int(qBound<qint64>(1, number(request.query, "limit", 500), 1000));
    const qint64 end = qMin(number(request.query, "endTime", nowMs), nowMs) / 1000;
    const bool hasStart = request.query.hasQueryItem(QStringLiteral("startTime"));
    QJsonArray rows;
    // With a startTime the first bars after it are returned, so a client can page forward: from a
    // day of 1440 minutes it gets the first 500 and asks again from there. Without one it gets the
    // newest.
    for (qint64 t : barStarts(grid, number(request.query, "startTime", 0) / 1000, end, limit, hasStart)) {
        const qint64 next = grid.next(t);
        const Candle c = m_walk.candle(symbol, t, next - t, nowMs);
        // The close time is the last millisecond of the bar: a minute bar opening at 60000 closes
        // at 119999. The two taker volumes near the end are simply half of the totals.
        rows.append(QJsonArray{double(t * 1000), numberText(c.open), numberText(c.high), numberText(c.low), numberText(c.close),
                               numberText(c.volume), double(next * 1000 - 1), numberText(c.volume * c.close), 10,
                               numberText(c.volume / 2), numberText(c.volume * c.close / 2), "0"});
    }
    return jsonResponse(rows);
}

// GET /api/v1/kline.do?symbol=&type=&size=&since=: rows [ms, open, high, low, close,
// volume], oldest first.
Response ExchangeSimulator::okexKlines(const Request &request)
{
    const QString symbol = request.query.queryItemValue(QStringLiteral("symbol"));
    const Grid grid = gridOf(okexCodes(), request.query.queryItemValue(QStringLiteral("type")), kChinaOffset);
    if (symbol.isEmpty() || !grid.isValid())
        return jsonResponse(QJsonObject{{"error_code", 1100}, {"result", false}});
    const qint64 nowMs = now();
    const int size = int(qBound<qint64>(1, number(request.query, "size", 2000), 2000));
    const bool hasSince = request.query.hasQueryItem(QStringLiteral("since"));
    QJsonArray rows;
    // There is no end parameter, so the window runs to now. With since the oldest bars from there
    // on are returned, without it the newest.
    for (qint64 t : barStarts(grid, number(request.query, "since", 0) / 1000, nowMs / 1000, size, hasSince)) {
        const Candle c = m_walk.candle(symbol, t, grid.next(t) - t, nowMs);
        rows.append(QJsonArray{double(t * 1000), numberText(c.open), numberText(c.high), numberText(c.low), numberText(c.close), numberText(c.volume)});
    }
    return jsonResponse(rows);
}

// GET /api/2/public/candles/<symbol>?period=&limit=: the newest candles, oldest first, as
// objects {timestamp, open, close, min, max, volume, volumeQuote}.
Response ExchangeSimulator::hitbtcCandles(const Request &request)
{
    // For "/api/2/public/candles/BTCUSD" the symbol is section 5, as the leading slash makes
    // section 0 empty.
    const QString symbol = request.path.section(QLatin1Char('/'), 5, 5);
    // The default applies just when the period is absent; one that is present but empty or unknown
    // gets the validation error.
    const QString period = request.query.hasQueryItem(QStringLiteral("period"))
        ? request.query.queryItemValue(QStringLiteral("period")) : QStringLiteral("M30");
    const Grid grid = gridOf(hitbtcCodes(), period);
    if (symbol.isEmpty() || !grid.isValid()) {
        return jsonResponse(QJsonObject{{"error", QJsonObject{{"code", 10001}, {"message", "Validation error"},
                                                              {"description", "Invalid period or symbol"}}}}, 400);
    }
    const qint64 nowMs = now();
    const int limit = int(qBound<qint64>(1, number(request.query, "limit", 100), 1000));
    QJsonArray rows;
    // The request has no time window. Starting from 0 costs nothing, since barStarts moves the
    // start up to the newest bars before it walks.
    for (qint64 t : barStarts(grid, 0, nowMs / 1000, limit, false)) {
        const Candle c = m_walk.candle(symbol, t, grid.next(t) - t, nowMs);
        rows.append(QJsonObject{{"timestamp", isoTime(t * 1000)}, {"open", numberText(c.open)}, {"close", numberText(c.close)},
                                {"min", numberText(c.low)}, {"max", numberText(c.high)}, {"volume", numberText(c.volume)},
                                {"volumeQuote", numberText(c.volume * c.close)}});
    }
    return jsonResponse(rows);
}

// GET /public?command=returnChartData&currencyPair=&period=&start=&end= (objects with date
// in seconds, oldest first) or command=returnTradeHistory&currencyPair=&start=&end= (two
// trades a minute, at its first and last second, newest first).
Response ExchangeSimulator::poloniexPublic(const Request &request)
{
    const QString command = request.query.queryItemValue(QStringLiteral("command"));
    const QString pair = request.query.queryItemValue(QStringLiteral("currencyPair"));
    const qint64 nowMs = now();
    // Poloniex's times are in seconds, where the other REST handlers read milliseconds. Without a
    // start the window is the day before the end.
    const qint64 end = qMin(number(request.query, "end", nowMs / 1000), nowMs / 1000);
    const qint64 start = number(request.query, "start", end - kDay);
    if (pair.isEmpty())
        return jsonResponse(QJsonObject{{"error", "Invalid currency pair."}});
    if (command == QLatin1String("returnChartData")) {
        // A missing period reads as 0, which is not in the list and so gets the error answer too.
        const qint64 period = number(request.query, "period", 0);
        static const QList<qint64> accepted{300, 900, 1800, 7200, 14400, 86400};
        if (!accepted.contains(period))
            return jsonResponse(QJsonObject{{"error", "Invalid period."}});
        Grid grid;
        grid.seconds = period;
        QJsonArray rows;
        // The 0 means no limit of its own, so kMaxRows applies: with 5-minute bars that is
        // 6,000,000 seconds, a little over 69 days, counted back from the end.
        for (qint64 t : barStarts(grid, start, end, 0, false)) {
            const Candle c = m_walk.candle(pair, t, period, nowMs);
            // "volume" is the amount in the currency of the price and "quoteVolume" the amount of
            // the coin itself. The weighted average is just the middle between high and low.
            rows.append(QJsonObject{{"date", double(t)}, {"high", c.high}, {"low", c.low}, {"open", c.open},
                                    {"close", c.close}, {"volume", c.volume * c.close}, {"quoteVolume", c.volume},
                                    {"weightedAverage", (c.high + c.low) / 2}});
        }
        return jsonResponse(rows);
    }
    if (command == QLatin1String("returnTradeHistory")) {
        // A minute's first trade at its open and its last at its close: minute bars built
        // from them are the walk's own minute candles.
        QJsonArray trades;
        qint64 id = 0;
        // Two trades a minute make kMaxRows / 2 = 10000 minutes the furthest the answer reaches
        // back from its end, however early the start is.
        const qint64 firstMinute = floorDiv(qMax(start, end - qint64(kMaxRows / 2) * 60), 60);
        for (qint64 minute = floorDiv(end, 60); minute >= firstMinute; --minute) {
            const Candle c = m_walk.candle(pair, minute * 60, 60, nowMs);
            // The close comes first because the answer is newest first. In a minute still running
            // its second is cut to the end: 20 seconds in, it is dated :20, not :59.
            const QPair<qint64, double> minuteTrades[] = {{qMin(minute * 60 + 59, end), c.close}, {minute * 60, c.open}};
            for (const auto &trade : minuteTrades) {
                // A start within a minute drops that minute's opening trade: from :30 on, the one
                // at :00 is left out and the one at :59 stays.
                if (trade.first < start)
                    continue;
                const QString date = QDateTime::fromSecsSinceEpoch(trade.first, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // The global id is the trade's second, so a finished minute has the same ones in
                // any request. tradeID counts from 1 within an answer, starting at the newest
                // trade, and so changes between requests.
                trades.append(QJsonObject{{"globalTradeID", double(trade.first)}, {"tradeID", double(++id)}, {"date", date},
                                          {"type", "buy"}, {"rate", numberText(trade.second)}, {"amount", "0.01000000"},
                                          {"total", numberText(trade.second * 0.01)}});
            }
        }
        return jsonResponse(trades);
    }
    // The pair is checked before the command, so a request lacking both is told about the pair.
    return jsonResponse(QJsonObject{{"error", "Invalid command."}});
}

} // namespace simulator
