/*
 * Answers market-data clients from one seeded price walk, m_walk, over an HTTP server and one
 * websocket server per feed. REST requests compute candles on demand; websocket clients first
 * leave their instruments in m_streams, keyed by feed and connection id, through a frame or, for
 * Gemini, the socket's path. tick(), run by a timer or called directly, then goes through those
 * subscriptions and sends a trade for each. Candles and trades read the same walk and the same
 * clock, which is what keeps history and live prices in step. Fault controls act on the socket
 * servers, on queued HTTP answers or on m_slowMs, and leave the walk alone.
 */
#include "e2e/simulator/exchangesimulator.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

#include "core/clock.h"
#include "support/loopbackwebsocketserver.h"

namespace simulator {
namespace {

using Response = LoopbackHttpServer::Response;

const QString kGdax = QStringLiteral("gdax");
const QString kGemini = QStringLiteral("gemini");
// GDAX answers at most this many candles per request.
constexpr int kGdaxMaxCandles = 300;

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The format has milliseconds only, so three literal zeros pad the fraction to six digits: 1500
// becomes 1970-01-01T00:00:01.500000Z.
QString gdaxTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
}

// Missing or unreadable text gives the fallback instead of an error. Qt reads ISO text without a
// zone as local time, so a client has to send Z or an offset for its range to mean UTC.
qint64 isoSeconds(const QString &text, qint64 fallback)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toSecsSinceEpoch() : fallback;
}

Response error(int status, const QString &message)
{
    return Response::json(QJsonDocument(QJsonObject{{QStringLiteral("message"), message}}).toJson(QJsonDocument::Compact),
                          status);
}

} // namespace

QString numberText(double value)
{
    // The 'f' format never switches to an exponent, so 1e-7 goes out as 0.0000001.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The products of the ticker channel in a (un)subscribe message: channels are named with the
// products in the message's "product_ids", or given as {"name", "product_ids"} objects (the
// form a client replays after a reconnect).
QJsonArray ExchangeSimulator::tickerProducts(const QJsonObject &message)
{
    QJsonArray products;
    for (const QJsonValue &channel : message.value(QLatin1String("channels")).toArray()) {
        // The two forms can be told apart without a type check: toString() of an object is empty,
        // and toObject() of a string is an empty object, so a channel matches at most one branch.
        // Products named twice stay twice in the result; onFrame() puts them into a set.
        if (channel.toString() == QLatin1String("ticker")) {
            for (const QJsonValue &product : message.value(QLatin1String("product_ids")).toArray())
                products.append(product);
        } else if (channel.toObject().value(QLatin1String("name")).toString() == QLatin1String("ticker")) {
            for (const QJsonValue &product : channel.toObject().value(QLatin1String("product_ids")).toArray())
                products.append(product);
        }
    }
    return products;
}

ExchangeSimulator::ExchangeSimulator(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_walk(options.seed)
    , m_http(new LoopbackHttpServer(this))
    , m_ticker(new QTimer(this))
{
    // The streams have to exist before listenOnPorts(), which reaches them with operator[]; a
    // missing feed would be inserted there with a null server.
    for (const QString &feed : feeds())
        addStream(feed);
    addCandleRoutes();
    addExchangeRoutes();
    if (m_options.portBase > 0)
        listenOnPorts(m_options.portBase);
    const QStringList controls{"drop", "close", "silent", "malformed", "http", "slow", "state"};
    // One handler serves all the names and finds out which was meant from the request path, so a
    // new control needs an entry in this list and a branch in control().
    for (const QString &name : controls)
        m_http->setRoute(QStringLiteral("/control/") + name, [this](const LoopbackHttpServer::Request &r) { return control(r); });

    connect(m_ticker, &QTimer::timeout, this, &ExchangeSimulator::tick);
    // With tickMs at 0 or below the timer stays stopped, and trades go out only when tick() is
    // called, which lets a test decide the moment of each one.
    if (m_options.tickMs > 0)
        m_ticker->start(m_options.tickMs);
}

// The servers and the timer were created with this object as their parent, so QObject deletes
// them.
ExchangeSimulator::~ExchangeSimulator() = default;

QStringList ExchangeSimulator::feeds()
{
    // New feeds go at the end: with a port base, a feed's port is its place in this list.
    return {kGdax, kGemini, QStringLiteral("bitfinex"), QStringLiteral("ethfinex"), QStringLiteral("binance"),
            QStringLiteral("bitstamp"), QStringLiteral("wex"), QStringLiteral("okex"), QStringLiteral("hitbtc"),
            QStringLiteral("poloniex"), QStringLiteral("huobi")};
}

void ExchangeSimulator::listenOnPorts(quint16 portBase)
{
    // A port that is taken leaves that server unlistening, which isListening() reports.
    if (!m_http->listenOn(portBase))
        return;
    const QStringList names = feeds();
    // With a base of 9000, HTTP is on 9000, gdax on 9001, gemini on 9002 and huobi, the eleventh
    // feed, on 9011. The sum is cast to quint16, so the base must leave room for eleven more
    // ports.
    for (int i = 0; i < names.size(); ++i)
        m_streams[names.at(i)].server->listenOn(quint16(portBase + 1 + i));
}

// One server that failed to listen makes the whole simulator count as not listening.
bool ExchangeSimulator::isListening() const
{
    if (!m_http->isListening())
        return false;
    for (const Stream &stream : m_streams) {
        if (!stream.server->isListening())
            return false;
    }
    return true;
}

QUrl ExchangeSimulator::httpUrl(const QString &pathAndQuery) const
{
    return m_http->url(pathAndQuery);
}

QUrl ExchangeSimulator::webSocketUrl(const QString &feed) const
{
    LoopbackWebSocketServer *server = webSocket(feed);
    return server ? server->url(QString()) : QUrl();
}

// An unknown name gives null and adds nothing to m_streams. The callers rely on that null:
// webSocketUrl() turns it into an empty URL, and the fault methods into false.
LoopbackWebSocketServer *ExchangeSimulator::webSocket(const QString &feed) const
{
    const auto it = m_streams.constFind(feed);
    return it == m_streams.constEnd() ? nullptr : it->server;
}

bool ExchangeSimulator::gdaxTickerSubscribed(const QString &product) const
{
    LoopbackWebSocketServer *gdax = webSocket(QStringLiteral("gdax"));
    if (!gdax)
        return false;
    // The answer comes from the recorded frames, not from the subscriptions set. It covers the
    // current connection only, so a client that reconnected has to subscribe again to count, and a
    // later unsubscribe doesn't turn it back to false.
    for (const QString &frame : gdax->textFrames(gdax->currentConnectionId())) {
        const QJsonObject message = QJsonDocument::fromJson(frame.toUtf8()).object();
        if (message.value(QLatin1String("type")).toString() == QLatin1String("subscribe")
            && tickerProducts(message).contains(product))
            return true;
    }
    return false;
}

QList<QPair<QString, QString>> ExchangeSimulator::settings() const
{
    // The addresses carry the ports the servers hold at this moment, so read the settings once
    // isListening() is true.
    const QString rest = httpUrl().toString();
    QList<QPair<QString, QString>> keys{
        {QStringLiteral("exchanges/gdaxRestUrl"), rest},
        {QStringLiteral("exchanges/gdaxWebSocketUrl"), webSocketUrl(kGdax).toString()},
        {QStringLiteral("exchanges/cryptowatchUrl"), rest},
        {QStringLiteral("exchanges/geminiWebSocketUrl"), webSocketUrl(kGemini).toString()},
    };
    // The Bitfinex protocol's REST base carries a version path on the exchange; here every
    // path is served at the root.
    for (const char *feed : {"bitfinex", "ethfinex", "binance", "okex", "hitbtc", "poloniex"}) {
        // The feed name is also the key's prefix: okex gives exchanges/okexRestUrl and
        // exchanges/okexWebSocketUrl.
        const QString name = QLatin1String(feed);
        keys.append({QStringLiteral("exchanges/%1RestUrl").arg(name), rest});
        keys.append({QStringLiteral("exchanges/%1WebSocketUrl").arg(name), webSocketUrl(name).toString()});
    }
    keys.append({QStringLiteral("exchanges/huobiWebSocketUrl"), webSocketUrl(QStringLiteral("huobi")).toString()});
    // Pusher: the address replaces the service's host and its cluster host alike.
    for (const char *feed : {"bitstamp", "wex"}) {
        const QString name = QLatin1String(feed);
        keys.append({QStringLiteral("exchanges/%1PusherUrl").arg(name), webSocketUrl(name).toString()});
    }
    if (!m_options.catalogueFile.isEmpty())
        keys.append({QStringLiteral("symbolCatalogue/primaryUrl"), httpUrl(QStringLiteral("/symbol_attributes.json")).toString()});
    return keys;
}

bool ExchangeSimulator::writeSettings(const QString &iniFile) const
{
    QSettings ini(iniFile, QSettings::IniFormat);
    for (const auto &key : settings())
        ini.setValue(key.first, key.second);
    // QSettings holds changes back until it syncs. Without this call status() would be read before
    // the file was written and couldn't report a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

void ExchangeSimulator::addStream(const QString &feed)
{
    Stream stream;
    stream.feed = feed;
    stream.server = new LoopbackWebSocketServer(this);
    LoopbackWebSocketServer *server = stream.server;
    connect(server, &LoopbackWebSocketServer::frameReceived, this,
            [this, feed](int connectionId, const QByteArray &payload, bool) { onFrame(feed, connectionId, payload); });
    // The feeds differ in when they learn what a client wants. Gemini's symbol is in the socket's
    // path, so connecting is enough; GDAX has nothing to do until a subscribe frame arrives, so it
    // gets no connection handler; the others go to onConnection().
    if (feed == kGemini) {
        connect(server, &LoopbackWebSocketServer::newConnection, this,
                [this](int connectionId) { onGeminiConnection(connectionId); });
    } else if (feed != kGdax) {
        connect(server, &LoopbackWebSocketServer::newConnection, this,
                [this, feed](int connectionId) { onConnection(feed, connectionId); });
    }
    connect(server, &LoopbackWebSocketServer::disconnected, this, [this, feed](int connectionId) {
        // The entry is looked up by name because the local stream above is only copied into
        // m_streams at the end and is gone when this runs. Removing the id from all three hashes
        // stops tick() from sending to a closed connection.
        Stream &stream = m_streams[feed];
        stream.subscriptions.remove(connectionId);
        stream.tickers.remove(connectionId);
        stream.channelIds.remove(connectionId);
    });
    m_streams.insert(feed, stream);
}

void ExchangeSimulator::addCandleRoutes()
{
    QFile file(m_options.catalogueFile);
    // Without a catalogue that can be opened, these five products are the only candle routes added
    // here, and /symbol_attributes.json gets no route.
    if (m_options.catalogueFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        for (const char *product : {"BTC-USD", "BTC-EUR", "BTC-GBP", "ETH-USD", "ETH-EUR"})
            addGdaxProduct(QLatin1String(product));
        return;
    }
    // The bytes are captured by the route below, so the file is read once and later edits to it
    // aren't served.
    const QByteArray catalogue = file.readAll();
    m_http->setRoute(QStringLiteral("/symbol_attributes.json"),
                     [this, catalogue](const LoopbackHttpServer::Request &) { return slowed(Response::json(catalogue)); });
    // Text that isn't a JSON array gives an empty list, and no candle routes are added from it.
    const QJsonArray entries = QJsonDocument::fromJson(catalogue).array();
    for (const QJsonValue &entry : entries) {
        const QJsonArray sources = entry.toObject().value(QLatin1String("history")).toArray();
        for (const QJsonValue &value : sources) {
            const QJsonObject source = value.toObject();
            const QString feed = source.value(QLatin1String("data_feed")).toString();
            const QString symbol = source.value(QLatin1String("symbol")).toString();
            // The names are compared with their case. Sources of other feeds are passed over here.
            if (feed == QLatin1String("GDAX"))
                addGdaxProduct(symbol);
            else if (feed == QLatin1String("CRYPTOWATCH"))
                addCryptowatchMarket(source.value(QLatin1String("exchange")).toString(), symbol);
        }
    }
}

void ExchangeSimulator::addGdaxProduct(const QString &productId)
{
    // slowed() runs inside the handler, so a delay set through m_slowMs applies to the next
    // request without registering the route again.
    m_http->setRoute(QStringLiteral("/products/%1/candles").arg(productId),
                     [this](const LoopbackHttpServer::Request &r) { return slowed(gdaxCandles(r)); });
}

void ExchangeSimulator::addCryptowatchMarket(const QString &exchange, const QString &pair)
{
    m_http->setRoute(QStringLiteral("/markets/%1/%2/ohlc").arg(exchange, pair),
                     [this](const LoopbackHttpServer::Request &r) { return slowed(cryptowatchOhlc(r)); });
}

qint64 ExchangeSimulator::now()
{
    // Candle ranges and trades both take their time from this clock, not from QDateTime. Mixing
    // the two would let live prices and history drift apart whenever the clocks differ.
    return cxdata::Clock::instance()->currentMSecsSinceEpoch();
}

Response ExchangeSimulator::slowed(Response response) const
{
    if (m_slowMs > 0)
        response.delayedBy(m_slowMs);
    return response;
}

// GET /products/<id>/candles?granularity=&start=&end=: rows [time, low, high, open, close,
// volume], newest first, as the exchange answers.
Response ExchangeSimulator::gdaxCandles(const LoopbackHttpServer::Request &request)
{
    // Splitting /products/BTC-USD/candles at the slashes gives an empty part 0, products as part 1
    // and BTC-USD as part 2.
    const QString product = request.path.section(QLatin1Char('/'), 2, 2);
    const qint64 granularity = request.query.queryItemValue(QStringLiteral("granularity")).toLongLong();
    static const QList<qint64> accepted{60, 300, 900, 3600, 21600, 86400};
    // A missing or unreadable granularity parses as 0 and is refused here, which also keeps the
    // divisions below from dividing by zero.
    if (!accepted.contains(granularity))
        return error(400, QStringLiteral("Unsupported granularity"));
    // Read once, so that the range and all rows of one answer refer to the same moment.
    const qint64 nowMs = now();
    // An end in the future is pulled back to now, so no candle starts later than the present. A
    // missing start reaches 300 candles back from this end.
    const qint64 end = qMin(isoSeconds(request.query.queryItemValue(QStringLiteral("end")), nowMs / 1000), nowMs / 1000);
    const qint64 start = isoSeconds(request.query.queryItemValue(QStringLiteral("start")), end - kGdaxMaxCandles * granularity);
    if (start > end)
        return error(400, QStringLiteral("start must be before end"));
    // The division drops the remainder: at 60 seconds a range of 18059 gives 300 and passes, while
    // 18060 gives 301 and is refused.
    if ((end - start) / granularity > kGdaxMaxCandles)
        return error(400, QStringLiteral("granularity too small for the requested time range"));

    QJsonArray rows;
    // The end is rounded down to a multiple of the granularity, so candles sit on the same grid
    // whatever range is asked. With end 1000, start 100 and granularity 300 the rows start at 900,
    // 600 and 300.
    for (qint64 t = (end / granularity) * granularity; t >= start; t -= granularity) {
        const Candle c = m_walk.candle(product, t, granularity, nowMs);
        rows.append(QJsonArray{double(t), c.low, c.high, c.open, c.close, c.volume});
    }
    return Response::json(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// GET /markets/<exchange>/<pair>/ohlc?periods=&after=&before=: per period, rows
// [close time, open, high, low, close, volume, quote volume], oldest first.
Response ExchangeSimulator::cryptowatchOhlc(const LoopbackHttpServer::Request &request)
{
    // In /markets/gdax/btcusd/ohlc the pair is part 3. The exchange in part 2 isn't read, so a
    // pair has the same candles on every exchange.
    const QString pair = request.path.section(QLatin1Char('/'), 3, 3);
    const qint64 nowMs = now();
    // A missing before means now, and one in the future is cut to now.
    const qint64 before = request.query.hasQueryItem(QStringLiteral("before"))
        ? qMin(request.query.queryItemValue(QStringLiteral("before")).toLongLong(), nowMs / 1000) : nowMs / 1000;
    QJsonObject result;
    const QStringList periods = request.query.queryItemValue(QStringLiteral("periods")).split(QLatin1Char(','));
    for (const QString &text : periods) {
        const qint64 period = text.toLongLong();
        // This skips short periods and also text that isn't a number, which parses as 0; a zero
        // would divide by zero below and never advance the loop. A skipped period has no key in
        // the result.
        if (period < 60)
            continue;
        qint64 after = request.query.queryItemValue(QStringLiteral("after")).toLongLong();
        // Without a positive after, the answer reaches 500 periods back from before.
        if (after <= 0)
            after = before - 500 * period;
        QJsonArray rows;
        // Starts are on the period's grid but rows carry the close time. With after 1000, before
        // 1500 and period 300, the starts are 900, 1200 and 1500, and the rows say 1200, 1500 and
        // 1800.
        for (qint64 start = (after / period) * period; start <= before; start += period) {
            const Candle c = m_walk.candle(pair, start, period, nowMs);
            // The quote volume is taken as the volume at the closing price.
            rows.append(QJsonArray{double(start + period), c.open, c.high, c.low, c.close, c.volume, c.volume * c.close});
        }
        result.insert(QString::number(period), rows);
    }
    return Response::json(QJsonDocument(QJsonObject{{QStringLiteral("result"), result}}).toJson(QJsonDocument::Compact));
}

void ExchangeSimulator::onFrame(const QString &feed, int connectionId, const QByteArray &payload)
{
    // The name was captured in addStream(), so operator[] finds the feed's entry and doesn't
    // create one.
    Stream &stream = m_streams[feed];
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    const QJsonObject message = document.object();
    // Gemini frames are dropped because its subscription was made when the socket opened. A
    // payload that isn't a JSON object arrives here as an empty message; for GDAX its empty type
    // then ends the method.
    if (feed != kGdax) {
        if (feed != kGemini)
            onExchangeFrame(feed, stream, connectionId, message);
        return;
    }
    const QString type = message.value(QLatin1String("type")).toString();
    if (type != QLatin1String("subscribe") && type != QLatin1String("unsubscribe"))
        return;
    // A reference into the hash, created empty on a connection's first message, so the changes
    // below are what the next tick() sees.
    QSet<QString> &products = stream.subscriptions[connectionId];
    for (const QJsonValue &product : tickerProducts(message)) {
        if (type == QLatin1String("subscribe")) {
            products.insert(product.toString());
            // Emitted for each product named, also one already held. A directly connected slot
            // runs before the confirmation below has been sent.
            emit subscribed(feed, product.toString());
        } else {
            products.remove(product.toString());
        }
    }
    // The exchange confirms with everything the connection now holds.
    QJsonArray ids;
    for (const QString &product : qAsConst(products))
        ids.append(product);
    const QJsonObject channel{{QStringLiteral("name"), QStringLiteral("ticker")}, {QStringLiteral("product_ids"), ids}};
    // After the last product is removed the channel list is empty, instead of holding a ticker
    // channel with no products.
    const QJsonObject reply{{QStringLiteral("type"), QStringLiteral("subscriptions")},
                            {QStringLiteral("channels"), ids.isEmpty() ? QJsonArray() : QJsonArray{channel}}};
    stream.server->sendText(compact(reply), connectionId);
}

// Gemini streams one symbol per socket, named by the path (/v1/marketdata/<symbol>); the
// first update of a connection is the book, without a time.
void ExchangeSimulator::onGeminiConnection(int connectionId)
{
    Stream &stream = m_streams[kGemini];
    // The last part of the path is the symbol, so /v1/marketdata/btcusd gives btcusd. A path
    // ending in a slash gives an empty symbol, and that socket gets neither a book nor trades.
    const QString symbol = stream.server->connection(connectionId).requestUrl.path().section(QLatin1Char('/'), -1);
    if (symbol.isEmpty())
        return;
    stream.subscriptions[connectionId].insert(symbol);
    emit subscribed(kGemini, symbol);
    const double price = m_walk.priceAt(symbol, now());
    // Bid and ask lie 0.1 percent either side of the walk's price: at 1000 they are about 999 and
    // 1001.
    const QJsonArray book{
        QJsonObject{{"type", "change"}, {"reason", "initial"}, {"side", "bid"}, {"price", numberText(price * 0.999)}, {"remaining", "1.5"}},
        QJsonObject{{"type", "change"}, {"reason", "initial"}, {"side", "ask"}, {"price", numberText(price * 1.001)}, {"remaining", "2"}}};
    const QJsonObject update{{"type", "update"}, {"eventId", double(++stream.sequence)}, {"socket_sequence", 0}, {"events", book}};
    stream.server->sendText(compact(update), connectionId);
}

void ExchangeSimulator::sendGeminiTrades(Stream &stream, qint64 nowMs)
{
    // Returning before the sequence advances means a silent spell leaves no gap in the ids: if the
    // last trade was 41, the first one afterwards is 42.
    if (stream.server->isSilent())
        return;
    for (auto it = stream.subscriptions.cbegin(); it != stream.subscriptions.cend(); ++it) {
        for (const QString &symbol : it.value()) {
            // The counter belongs to the feed, not to a connection or symbol. With two sockets of
            // one symbol each, one can see 3, 5, 7 while the other sees 4, 6, 8.
            const qint64 id = ++stream.sequence;
            const QJsonObject trade{{"type", "trade"}, {"tid", double(id)}, {"price", numberText(m_walk.priceAt(symbol, nowMs))},
                                    {"amount", "0.01"}, {"makerSide", "bid"}};
            const QJsonObject update{{"type", "update"}, {"eventId", double(id)}, {"socket_sequence", double(id)},
                                     {"timestamp", double(nowMs / 1000)}, {"timestampms", double(nowMs)},
                                     {"events", QJsonArray{trade}}};
            stream.server->sendText(compact(update), it.key());
        }
    }
}

void ExchangeSimulator::tick()
{
    // One reading serves all feeds, so the trades of a tick share their moment even if sending
    // takes a while.
    const qint64 nowMs = now();
    sendGdaxTicks(m_streams[kGdax], nowMs);
    sendGeminiTrades(m_streams[kGemini], nowMs);
    for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
        // These two have message formats of their own and were served above; without the test they
        // would be sent a second time.
        if (it.key() != kGdax && it.key() != kGemini)
            sendExchangeTrades(it.key(), it.value(), nowMs);
    }
}

void ExchangeSimulator::sendGdaxTicks(Stream &stream, qint64 nowMs)
{
    if (stream.server->isSilent())
        return;
    for (auto it = stream.subscriptions.cbegin(); it != stream.subscriptions.cend(); ++it) {
        for (const QString &product : it.value()) {
            const QString price = numberText(m_walk.priceAt(product, nowMs));
            // The entries of a braced list are evaluated in order, so the increment in "sequence"
            // happens before "trade_id" reads the counter and both carry the same number. Moving
            // trade_id above sequence would break that.
            const QJsonObject ticker{{QStringLiteral("type"), QStringLiteral("ticker")},
                                     {QStringLiteral("sequence"), double(++stream.sequence)},
                                     {QStringLiteral("product_id"), product},
                                     {QStringLiteral("price"), price},
                                     {QStringLiteral("best_bid"), price},
                                     {QStringLiteral("best_ask"), price},
                                     {QStringLiteral("side"), QStringLiteral("buy")},
                                     {QStringLiteral("time"), gdaxTime(nowMs)},
                                     {QStringLiteral("trade_id"), double(stream.sequence)},
                                     {QStringLiteral("last_size"), QStringLiteral("0.01")}};
            stream.server->sendText(compact(ticker), it.key());
        }
    }
}

// connectionCount() also covers connections that have closed, so each id is checked for being
// open. Collecting the ids first means that closing sockets can't disturb the walk over them.
static QList<int> openConnections(LoopbackWebSocketServer *server)
{
    QList<int> ids;
    for (int id = 0; id < server->connectionCount(); ++id) {
        if (server->connection(id).open)
            ids.append(id);
    }
    return ids;
}

// True means only that the feed exists; a feed without open sockets gives true as well. The other
// fault methods answer the same way.
bool ExchangeSimulator::dropSockets(const QString &feed)
{
    LoopbackWebSocketServer *server = webSocket(feed);
    if (!server)
        return false;
    server->abortAllConnections();
    return true;
}

// The code is passed on as given. control() limits it to 1000 to 4999 for requests, but a direct
// caller has to choose a valid one.
bool ExchangeSimulator::closeSockets(const QString &feed, int code)
{
    LoopbackWebSocketServer *server = webSocket(feed);
    if (!server)
        return false;
    for (int id : openConnections(server))
        server->closeConnection(code, QStringLiteral("closed by the simulator"), id);
    return true;
}

bool ExchangeSimulator::setSilent(const QString &feed, bool silent)
{
    LoopbackWebSocketServer *server = webSocket(feed);
    if (!server)
        return false;
    server->setSilent(silent);
    return true;
}

bool ExchangeSimulator::sendMalformed(const QString &feed)
{
    LoopbackWebSocketServer *server = webSocket(feed);
    if (!server)
        return false;
    for (int id : openConnections(server)) {
        // The frames go from unparsable to parsable but wrong, so each stage of a client's reading
        // is tried: JSON cut off midway, an array in place of an object, an object whose fields
        // have the wrong types, then binary bytes.
        server->sendText(QStringLiteral("{\"type\":\"ticker\",\"price\":"), id);
        server->sendText(QStringLiteral("[1,2,3]"), id);
        server->sendText(QStringLiteral(R"({"type":"ticker","product_id":42,"price":{},"time":"yesterday"})"), id);
        // The length is given because the first byte is zero; without it the data would be taken
        // as a string that ends there, and the frame would be empty.
        server->sendBinary(QByteArray("\x00\xff\x10", 3), id);
        if (feed == QLatin1String("huobi")) {
            // Compressed, as the exchange's frames are: not JSON, the wrong shape, cut short.
            const QByteArray shape(R"({"ch":"market.btcusdt.trade.detail","ts":"x","tick":{"data":[{"price":"x","ts":[]}]}})");
            server->sendGzipBinary("{\"ch\":", id);
            server->sendGzipBinary(shape, id);
            // Half of a valid gzip stream begins correctly and then stops, so the failure shows up
            // during decompression and not at the header.
            const QByteArray whole = LoopbackWebSocketServer::gzipCompress(shape);
            server->sendBinary(whole.left(whole.size() / 2), id);
        } else if (feed == QLatin1String("bitstamp") || feed == QLatin1String("wex")) {
            // The frames need a channel name, so they go out once per subscribed channel, and a
            // socket with no subscription gets just the four general frames above. In these
            // messages data is a string that holds JSON itself: the envelope parses, while the
            // inner text is first cut short and then of the wrong shape.
            for (const QString &channel : m_streams[feed].subscriptions.value(id)) {
                const QString event = feed == QLatin1String("wex") ? QStringLiteral("trades") : QStringLiteral("trade");
                server->sendText(compact(QJsonObject{{"event", event}, {"channel", channel}, {"data", "{\"price\":"}}), id);
                server->sendText(compact(QJsonObject{{"event", event}, {"channel", channel}, {"data", "[[1,{},null]]"}}), id);
            }
        }
    }
    return true;
}

QJsonObject ExchangeSimulator::state() const
{
    QJsonObject feedsState;
    for (auto it = m_streams.cbegin(); it != m_streams.cend(); ++it) {
        LoopbackWebSocketServer *server = it->server;
        QJsonArray frames;
        for (const LoopbackWebSocketServer::Frame &frame : server->frames()) {
            // Binary frames have no text to show in JSON and are left out, so received can be
            // shorter than what the client sent.
            if (!frame.binary)
                frames.append(frame.text());
        }
        feedsState.insert(it.key(), QJsonObject{{QStringLiteral("connections"), server->connectionCount()},
                                                {QStringLiteral("open"), server->openConnectionCount()},
                                                {QStringLiteral("silent"), server->isSilent()},
                                                {QStringLiteral("received"), frames}});
    }
    // Counts per path, and the latest requests as sent, for a look at what a client asked.
    QJsonObject requests;
    QStringList latest;
    for (const LoopbackHttpServer::Request &request : m_http->requests()) {
        // Control requests are left out so that a test polling the state doesn't change the counts
        // it is reading.
        if (request.path.startsWith(QLatin1String("/control/")))
            continue;
        // A path not seen before reads as 0 and becomes 1. Requests that differ only in their
        // query count as one path.
        requests.insert(request.path, requests.value(request.path).toInt() + 1);
        latest.append(QString::fromUtf8(request.target));
    }
    constexpr int kLatest = 50;
    // With 120 requests this starts at 70 and keeps the last 50; with 30 the difference is
    // negative and qMax() makes it 0, so all are kept.
    return QJsonObject{{QStringLiteral("feeds"), feedsState},
                       {QStringLiteral("requests"), requests},
                       {QStringLiteral("latestRequests"), QJsonArray::fromStringList(latest.mid(qMax(0, latest.size() - kLatest)))}};
}

Response ExchangeSimulator::control(const LoopbackHttpServer::Request &request)
{
    const QString what = request.path.mid(int(qstrlen("/control/")));
    const QString feed = request.query.queryItemValue(QStringLiteral("feed"));
    // Each branch turns this false on a bad parameter or an unknown feed, and the last line makes
    // a 400 of it. A name routed here without a branch would fall through and be answered as a
    // success.
    bool ok = true;
    if (what == QLatin1String("drop")) {
        ok = dropSockets(feed);
    } else if (what == QLatin1String("close")) {
        const int code = request.query.queryItemValue(QStringLiteral("code")).toInt(&ok);
        // closeSockets() stands last in the chain, so a missing or out-of-range code is refused
        // before a socket is touched.
        ok = ok && code >= 1000 && code <= 4999 && closeSockets(feed, code);
    } else if (what == QLatin1String("silent")) {
        // Only on=0 ends the silence; any other value, or none, starts it.
        ok = setSilent(feed, request.query.queryItemValue(QStringLiteral("on")) != QLatin1String("0"));
    } else if (what == QLatin1String("malformed")) {
        ok = sendMalformed(feed);
    } else if (what == QLatin1String("http")) {
        const QString path = request.query.queryItemValue(QStringLiteral("path"));
        const int status = request.query.queryItemValue(QStringLiteral("status")).toInt(&ok);
        // A missing times means one answer. Text that isn't a number parses as 0 and is refused by
        // the check below.
        int times = request.query.hasQueryItem(QStringLiteral("times"))
            ? request.query.queryItemValue(QStringLiteral("times")).toInt() : 1;
        ok = ok && path.startsWith(QLatin1Char('/')) && status >= 100 && status <= 599 && times > 0;
        if (ok) {
            Response response = status == 429 ? Response::tooManyRequests(1) : error(status, QStringLiteral("injected"));
            response.status = status;
            m_http->enqueueResponse(path, response, times);
        }
    } else if (what == QLatin1String("slow")) {
        const int ms = request.query.queryItemValue(QStringLiteral("ms")).toInt(&ok);
        // 0 is allowed and switches the delay off again; a minute is the longest that can be set
        // here.
        ok = ok && ms >= 0 && ms <= 60000;
        if (ok)
            m_slowMs = ms;
    } else if (what == QLatin1String("state")) {
        return Response::json(QJsonDocument(state()).toJson(QJsonDocument::Compact));
    }
    return ok ? Response::json("{\"ok\":true}") : error(400, QStringLiteral("bad control request"));
}

} // namespace simulator
