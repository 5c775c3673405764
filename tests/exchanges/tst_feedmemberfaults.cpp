// Every member of the exchange feed family under the faults a live stream meets: a silent
// peer, clean and unclean closes, a refused reconnect and malformed frames. Whatever the
// member, the feed must come back on its own, subscribe again what it had subscribed, and
// never turn a bad frame into a record. One table: a row per member and fault.
//
// The Pusher client is no family member, but it streams the trades of two exchanges and
// meets the same faults; its own rules (activity time-out, close codes) decide its rows.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include "exchanges/clients/binance/binanceqt.h"
#include "exchanges/clients/binance/binancetradeswebsocket.h"
#include "exchanges/clients/bitfinex/websocketfeed.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "exchanges/clients/gemini/geminiqt.h"
#include "exchanges/clients/gemini/gemwebsocket.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "exchanges/clients/huobi/huobiqt.h"
#include "exchanges/clients/okex/okexqt.h"
#include "exchanges/clients/poloniex/poloniexqt.h"
#include "exchanges/clients/pusher/channel.h"
#include "exchanges/clients/pusher/connection.h"
#include "exchanges/clients/pusher/pusher.h"
#include "support/drivenclock.h"
#include "support/feedtestsupport.h"
#include "support/loopbackwebsocketserver.h"

namespace {

// One watchdog interval. The silence case moves the driven clock by this amount per step, so one
// advance is one watchdog tick.
constexpr int kTickMs = cxfeed::family::WatchdogIntervalMs;
// States are compared as plain ints because the Pusher has an enum of its own; MemberRig::state()
// and activeState() need one type that fits both.
constexpr int kActive = int(cxfeed::ConnectionState::Active);
constexpr int kReconnecting = int(cxfeed::ConnectionState::Reconnecting);

// One member as the table sees it: its client object subscribed to one symbol, the frames
// that subscription sends on every connect, and one frame that gives exactly one record.
class MemberRig
{
public:
    // Harness owns the rig through a pointer to this base, so deleting it must reach the derived
    // destructor that frees the client.
    virtual ~MemberRig() = default;
    // The object owning the member's websocket and worker thread (null for the Pusher).
    virtual QObject *feed() const = 0;
    virtual int state() const = 0;
    // faults() calls this once per row. After a reconnect the rig is not asked again, so whatever
    // arrives on the second connection was sent by the member itself.
    virtual void subscribe() = 0;
    // Harness::connected() compares these as exact text, key order included, with the first frames
    // of the connection. An empty list means that nothing needs to be sent after connecting.
    virtual QStringList subscribeFrames() const = 0;
    // What the member sends on a reconnect, when it differs from the first subscription.
    virtual QStringList resubscribeFrames() const { return subscribeFrames(); }
    // The server's answers to a subscription, sent after each connect.
    virtual QList<QByteArray> confirmFrames() const { return {}; }
    // Called several times in a row of the table: for the first record, as the source of the cut
    // frames, and for the record after the fault. Each delivery must raise `records` by exactly
    // one.
    virtual QByteArray recordFrame() const = 0;
    // A frame that counts as traffic for a member that does not count every frame.
    virtual QByteArray trafficFrame() const { return QByteArray(); }
    // Frames that are well-formed JSON of the wrong shape for this member.
    virtual QList<QByteArray> wrongShapes() const = 0;
    // Null for a member without the family's watchdog; the silence case in faults() picks its
    // timing by this.
    virtual const cxfeed::FeedPolicy *policy() const = 0;
    // The default goes through feed(), so a rig that returns null there has to override this as
    // well.
    virtual QAbstractSocket::SocketState socketState() const { return feedtest::socketOf(feed())->state(); }
    // The state of a connected, healthy stream.
    virtual int activeState() const { return kActive; }
    // Seconds after a 1001 close before the reopen.
    virtual int goingAwayDelaySeconds() const { return 0; }
    // Frames arrive gzip-compressed in binary messages.
    virtual bool gzip() const { return false; }

    // Raised by lambdas that capture the rig. As a base member it outlives the derived rig's
    // client, so a signal emitted while the client is torn down still finds a valid counter.
    int records = 0;
};

class GdaxRig : public MemberRig
{
public:
    explicit GdaxRig(const QUrl &url) : m_feed(std::make_unique<gdax::WebSocketFeed>())
    {
        // The address has to be in place before subscribe(), or the feed would not be aimed at the
        // loopback server.
        m_feed->setUrl(url);
        QObject::connect(m_feed.get(), &gdax::WebSocketFeed::tickerEvent, [this] { ++records; });
    }
    QObject *feed() const override { return m_feed.get(); }
    int state() const override { return int(m_feed->connectionState()); }
    const cxfeed::FeedPolicy *policy() const override { return &m_feed->policy(); }
    void subscribe() override { m_feed->subscribe(QStringLiteral("ticker"), QJsonArray{"ETH-USD"}); }
    QStringList subscribeFrames() const override
    {
        return {R"({"type":"subscribe","product_ids":["ETH-USD"],"channels":["ticker"]})"};
    }
    QStringList resubscribeFrames() const override
    {
        // The reconnect frame groups products under each channel, while the first subscription
        // lists products and channels side by side. The two texts differ, so connected() must know
        // which connection it is looking at.
        return {R"({"type":"subscribe","channels":[{"name":"ticker","product_ids":["ETH-USD"]}]})"};
    }
    QList<QByteArray> confirmFrames() const override
    {
        return {R"({"type":"subscriptions","channels":[{"name":"ticker","product_ids":["ETH-USD"]}]})"};
    }
    QByteArray recordFrame() const override
    {
        return R"({"type":"ticker","sequence":4778327617,"product_id":"ETH-USD","price":"1280.01",)"
               R"("best_bid":"1280.00","best_ask":"1280.01","side":"buy","time":"2018-01-15T10:00:00.000000Z",)"
               R"("trade_id":31044826,"last_size":"0.5"})";
    }
    QList<QByteArray> wrongShapes() const override
    {
        // The first four break the ticker's fields or type. The heartbeat and the error are proper
        // messages that are not tickers; they must add no record and, as the row checks
        // afterwards, leave the state and the connection alone.
        return {R"({"type":"ticker"})",
                R"({"type":"ticker","product_id":7,"last_size":"0.5"})",
                R"({"type":"ticker","product_id":["ETH-USD"],"last_size":"0.5"})",
                R"({"type":["ticker"],"product_id":"ETH-USD"})",
                R"({"type":"heartbeat","product_id":"ETH-USD","last_trade_id":1})",
                R"({"type":"error","message":"Failed to subscribe"})"};
    }

private:
    std::unique_ptr<gdax::WebSocketFeed> m_feed;
};

// The symbol socket is the member; the client object only folds the symbols' states.
class GeminiRig : public MemberRig
{
public:
    explicit GeminiRig(const QUrl &url)
        : m_socket(std::make_unique<gemq::GemWebSocket>(QStringLiteral("BTCUSD"), nullptr, url))
    {
        // Both signals feed one counter. The record frame holds a single trade event and so counts
        // once, while a bad "change" event that slipped through as a quote would show up as an
        // extra record.
        QObject::connect(m_socket.get(), &gemq::GemWebSocket::lastTradeEvent, [this] { ++records; });
        QObject::connect(m_socket.get(), &gemq::GemWebSocket::bidAskUpdate, [this] { ++records; });
    }
    QObject *feed() const override { return m_socket.get(); }
    int state() const override { return int(m_socket->connectionState()); }
    const cxfeed::FeedPolicy *policy() const override { return &m_socket->policy(); }
    // There is no subscribe message for this member: opening the socket is the subscription.
    void subscribe() override { m_socket->open(); }
    QStringList subscribeFrames() const override { return {}; } // the symbol is in the address
    QByteArray recordFrame() const override
    {
        return R"({"type":"update","eventId":1,"timestampms":1516010400000,"socket_sequence":3,)"
               R"("events":[{"type":"trade","tid":1,"price":"13560.01","amount":"0.5","makerSide":"ask"}]})";
    }
    QByteArray trafficFrame() const override { return R"({"type":"heartbeat","socket_sequence":4})"; }
    QList<QByteArray> wrongShapes() const override
    {
        return {R"({"type":"update"})",
                R"({"type":"update","events":{"type":"trade","price":"1","amount":"1"}})",
                R"({"type":"update","events":[1,"x",null,[]]})",
                R"({"type":"update","events":[{"type":"trade","price":1,"amount":0.5}]})",
                R"({"type":"update","events":[{"type":"trade","price":"1","amount":"nan"}]})",
                R"({"type":"update","events":[{"type":"change","side":"bid","price":{},"remaining":"1"}]})",
                R"({"type":["update"],"events":[{"type":"trade","price":"1","amount":"1"}]})"};
    }

private:
    std::unique_ptr<gemq::GemWebSocket> m_socket;
};

class BitfinexRig : public MemberRig
{
public:
    explicit BitfinexRig(const QUrl &url) : m_feed(std::make_unique<bfnx::WebSocketFeed>(url))
    {
        QObject::connect(m_feed.get(), &bfnx::WebSocketFeed::lastTradeEvent, [this] { ++records; });
        QObject::connect(m_feed.get(), &bfnx::WebSocketFeed::tickerEvent, [this] { ++records; });
    }
    QObject *feed() const override { return m_feed.get(); }
    int state() const override { return int(m_feed->connectionState()); }
    const cxfeed::FeedPolicy *policy() const override { return &m_feed->policy(); }
    void subscribe() override { m_feed->subscribeTrades(QStringLiteral("tBTCUSD")); }
    QStringList subscribeFrames() const override
    {
        return {R"({"event":"subscribe","channel":"trades","symbol":"tBTCUSD"})"};
    }
    QList<QByteArray> confirmFrames() const override
    {
        // Ties channel number 17 to the trades of tBTCUSD. Data frames carry only the number, so
        // connected() has to deliver this before recordFrame() can mean anything to the feed.
        return {R"({"event":"subscribed","channel":"trades","chanId":17,"symbol":"tBTCUSD","pair":"BTCUSD"})"};
    }
    QByteArray recordFrame() const override
    {
        // A new trade id each time: the second message of one trade is no record.
        ++m_tradeId;
        // The first call gives [17,"te",[1,1516010400000,0.5,13560.1]]. In the malformed row the
        // second call, id 2, is only cut into pieces and never sent whole, so the closing record
        // carries id 3.
        return QStringLiteral("[17,\"te\",[%1,1516010400000,0.5,13560.1]]").arg(m_tradeId).toUtf8();
    }
    QList<QByteArray> wrongShapes() const override
    {
        // The "tu" frame repeats id 1, which the row's first record already used. The frames with
        // id 99 use an id not seen before, so only their channel can rule them out: "17" is text,
        // 17.5 must not be rounded down to 17, and 42 was never confirmed.
        return {"[17]",
                R"([17,"te"])",
                R"([17,"te",{"id":1}])",
                R"([17,"te",[1,1516010400000]])",
                R"([17,"te",["1","1516010400000","0.5","1"]])",
                R"([17,"te",[1,1516010400000,null,1]])",
                R"([17,"tu",[1,1516010400000,0.5,13560.1]])", // the trade above, sent again
                R"(["17","te",[99,1516010400000,0.5,1]])",
                R"([17.5,"te",[99,1516010400000,0.5,1]])",
                R"([42,"te",[99,1516010400000,0.5,1]])",
                R"({"event":"subscribed","channel":"book","chanId":18,"symbol":"tBTCUSD"})"};
    }

private:
    std::unique_ptr<bfnx::WebSocketFeed> m_feed;
    // Mutable because recordFrame() is const in the base, yet has to give a new id on each call.
    mutable int m_tradeId = 0;
};

class BinanceRig : public MemberRig
{
public:
    explicit BinanceRig(const QUrl &url) : m_client(std::make_unique<bncq::BinanceQt>())
    {
        m_client->setUrl(url);
        QObject::connect(m_client.get(), &bncq::BinanceQt::lastTradeEvent, [this] { ++records; });
    }
    // Looked up by type among the client's children at each call, so no pointer is kept that could
    // go stale. findChild() gives null when there is no such child, and Harness would then treat
    // the member like the Pusher; call this only after subscribe().
    QObject *feed() const override { return m_client->findChild<bncq::BinanceTradesWebSocket *>(); }
    int state() const override { return int(m_client->connectionState()); }
    // Taken from the policy table, not from a feed object as in the other rigs.
    const cxfeed::FeedPolicy *policy() const override { return &cxfeed::policies::Binance; }
    void subscribe() override { m_client->subscribeTrades(QStringLiteral("BTCUSDT")); }
    QStringList subscribeFrames() const override { return {}; } // the symbol is in the address
    QByteArray recordFrame() const override
    {
        return R"({"e":"aggTrade","E":1516010400000,"s":"BTCUSDT","a":26129,"p":"13560.01","q":"0.5",)"
               R"("f":100,"l":105,"T":1516010399997,"m":true,"M":true})";
    }
    QList<QByteArray> wrongShapes() const override
    {
        // Covers missing fields, a time given as text, a negative and an infinite quantity, and a
        // type that is an array. The last one is a plain reply to a request, which is no trade.
        return {R"({"e":"aggTrade"})",
                R"({"e":"aggTrade","E":"1516010400000","p":"1","q":"1"})",
                R"({"e":"aggTrade","E":1516010400000,"p":"1","q":"-0.5"})",
                R"({"e":"aggTrade","E":1516010400000,"p":"1","q":"inf"})",
                R"({"e":["aggTrade"],"E":1516010400000,"p":"1","q":"1"})",
                R"({"result":null,"id":1})"};
    }

private:
    std::unique_ptr<bncq::BinanceQt> m_client;
};

// The Pusher as its owners wire it: every handshake re-sends the channel subscriptions.
class PusherRig : public MemberRig
{
public:
    explicit PusherRig(const QUrl &url) : m_pusher(std::make_unique<cxr::pusher::Pusher>())
    {
        // The client takes the address in parts: scheme, host and port are copied from the
        // server's url, and its path is not used.
        m_pusher->setScheme(url.scheme());
        m_pusher->setHost(url.host());
        m_pusher->setPort(url.port());
        QObject::connect(m_pusher.get(), &cxr::pusher::Pusher::connected, m_pusher.get(),
                         &cxr::pusher::Pusher::resubscribeAll);
    }
    // Null tells Harness that there is no worker thread to wait for, so it confirms delivery by
    // ping and pong instead.
    QObject *feed() const override { return nullptr; }
    int state() const override { return int(m_pusher->connection()->state()); }
    int activeState() const override { return int(cxr::pusher::Connection::State::connected); }
    const cxfeed::FeedPolicy *policy() const override { return nullptr; }
    QAbstractSocket::SocketState socketState() const override { return m_pusher->connection()->socketState(); }
    int goingAwayDelaySeconds() const override { return cxr::pusher::Connection::kGoingAwayDelaySeconds; }
    void subscribe() override
    {
        // Nothing here waits for the connection. The channel is registered at once, and the
        // resubscribeAll() wired in the constructor sends it after each handshake. The counter
        // hangs on this one Channel object, so records after a reconnect must come through the
        // same object to be counted.
        m_pusher->connectToHost(QStringLiteral("de504dc5763aeef9ff52"));
        cxr::pusher::Channel *channel = m_pusher->subscribe(QStringLiteral("live_trades"));
        QObject::connect(channel, &cxr::pusher::Channel::message, [this] { ++records; });
    }
    QStringList subscribeFrames() const override
    {
        return {R"({"event":"pusher:subscribe","data":{"channel":"live_trades"}})"};
    }
    QByteArray recordFrame() const override
    {
        // The trade is JSON text inside a JSON string, hence the escaped quotes: the outer message
        // has to be parsed first and `data` parsed again.
        return R"({"event":"trade","channel":"live_trades","data":"{\"id\":1,\"amount\":0.5,\"price\":13560.01,\"timestamp\":\"1516010400\"}"})";
    }
    QList<QByteArray> wrongShapes() const override
    {
        // The frames lack an event or a channel, or give them the wrong type. The one for "other"
        // is well formed but names a channel that was not subscribed, and the last is an internal
        // event, not a trade.
        return {R"({"channel":"live_trades","data":"{}"})",
                R"({"event":"trade","data":"{}"})",
                R"({"event":"trade","channel":7,"data":"{}"})",
                R"({"event":["trade"],"channel":"live_trades","data":"{}"})",
                R"({"event":"trade","channel":["live_trades"],"data":"{}"})",
                R"({"event":"trade","channel":"other","data":"{}"})",
                R"({"event":"pusher_internal:member_added","channel":"live_trades","data":"{}"})"};
    }
    // Static, since Harness puts it in the server's on-connect script. The time-out of 120 s given
    // here is what the Pusher's part of the silence case counts from.
    static QByteArray handshake()
    {
        return R"({"event":"pusher:connection_established","data":"{\"socket_id\":\"1.2\",\"activity_timeout\":120}"})";
    }

private:
    std::unique_ptr<cxr::pusher::Pusher> m_pusher;
};

// The members whose client object owns one shared feed.
template<typename Client>
class Rig : public MemberRig
{
public:
    explicit Rig(const QUrl &url) : client(std::make_unique<Client>())
    {
        // Set before any subscribe() of a derived rig, so that the first connection already goes
        // to the loopback server.
        client->setWebSocketUrl(url);
        QObject::connect(client.get(), &Client::lastTradeEvent, [this] { ++records; });
        // The derived rigs subscribe to trades only, but tickers are counted too, so that a bad
        // ticker frame turned into a record is noticed.
        QObject::connect(client.get(), &Client::tickerEvent, [this] { ++records; });
    }
    QObject *feed() const override { return client->feed(); }
    int state() const override { return int(client->connectionState()); }
    const cxfeed::FeedPolicy *policy() const override { return &client->feed()->policy(); }

    // Used directly by the derived rigs, whose subscribe() calls the client's own method.
    std::unique_ptr<Client> client;
};

class HitBtcRig : public Rig<hitb::HitBtcQt>
{
public:
    using Rig::Rig;
    void subscribe() override { client->subscribeTrades("ETHBTC"); }
    QStringList subscribeFrames() const override
    {
        // The whole text is compared, the id included, so a client that numbered its requests
        // differently would fail connected().
        return {R"({"method":"subscribeTrades","params":{"symbol":"ETHBTC"},"id":"123"})"};
    }
    QByteArray recordFrame() const override
    {
        return R"({"jsonrpc":"2.0","method":"updateTrades","params":{"data":[{"id":1,"price":"0.054656",)"
               R"("quantity":"0.5","side":"buy","timestamp":"2018-01-15T10:00:00.000Z"}],"symbol":"ETHBTC"}})";
    }
    QList<QByteArray> wrongShapes() const override
    {
        // Besides missing and mistyped parts, there is a timestamp given as a number, a snapshot
        // whose symbol is a number, and a ticker without prices, which would reach the counter
        // through tickerEvent.
        return {R"({"method":"updateTrades"})",
                R"({"method":"updateTrades","params":[]})",
                R"({"method":"updateTrades","params":{"data":null,"symbol":"ETHBTC"}})",
                R"({"method":"updateTrades","params":{"data":[1,"x",null],"symbol":"ETHBTC"}})",
                R"({"method":"updateTrades","params":{"data":[{"timestamp":12}],"symbol":"ETHBTC"}})",
                R"({"method":"snapshotTrades","params":{"data":[{"timestamp":"2018-01-15T10:00:00Z"}],"symbol":7}})",
                R"({"method":"ticker","params":{"symbol":"ETHBTC"}})",
                R"({"method":["ticker"],"params":{}})"};
    }
};

class OkexRig : public Rig<okex::OkexQt>
{
public:
    using Rig::Rig;
    void subscribe() override { client->subscribeTrades("BTC_USDT"); }
    QStringList subscribeFrames() const override
    {
        // subscribe() passes "BTC_USDT", and the channel name has it in lower case. The data
        // frames carry the same name, so both directions depend on that spelling.
        return {R"({"event":"addChannel","channel":"ok_sub_spot_btc_usdt_deals"})"};
    }
    QByteArray recordFrame() const override
    {
        return R"([{"channel":"ok_sub_spot_btc_usdt_deals","data":[["232366","8550.01","0.5","10:00:00","bid"]]}])";
    }
    QList<QByteArray> wrongShapes() const override
    {
        // A good row has five text items, with the time fourth. The frames put a number there,
        // then 25:61:61, which looks like a time but cannot be one. The pong is valid and no
        // trade.
        return {R"([{"channel":"ok_sub_spot_btc_usdt_deals"}])",
                R"([{"channel":"ok_sub_spot_btc_usdt_deals","data":{"a":1}}])",
                R"([{"channel":"ok_sub_spot_btc_usdt_deals","data":[[],[1,2,3],null,"x"]}])",
                R"([{"channel":"ok_sub_spot_btc_usdt_deals","data":[["1","2","3",100000,"bid"]]}])",
                R"([{"channel":"ok_sub_spot_btc_usdt_deals","data":[["1","2","3","25:61:61","bid"]]}])",
                R"([{"channel":42,"data":[["1","2","3","10:00:00","bid"]]}])",
                R"([1,null,"ok_sub_spot_btc_usdt_deals"])",
                R"({"event":"pong"})"};
    }
};

class PoloniexRig : public Rig<polo::PoloniexQt>
{
public:
    using Rig::Rig;
    void subscribe() override { client->subscribeTrades("BTC_XMR"); }
    QStringList subscribeFrames() const override { return {R"({"command":"subscribe","channel":"BTC_XMR"})"}; }
    QByteArray recordFrame() const override
    {
        // The "i" entry names the pair of channel 114 and the "t" entry is the trade. Trades carry
        // only the channel number, so the name has to come first; both travel in one frame, which
        // therefore works on any connection.
        return R"([114,1,[["i",{"currencyPair":"BTC_XMR","orderBook":[{},{}]}],["t","42706057",1,"0.05567134","0.5",1516010400]]])";
    }
    QList<QByteArray> wrongShapes() const override
    {
        // Channel 114 was already named by the good record. Frames 115, 116 and 117 use numbers of
        // their own, so that name cannot help them: 115 gives a number as the pair, and 116 is
        // named properly but its trades are broken. 1e300 is a JSON number far beyond any integer
        // channel.
        return {"[114]",
                R"([114,1,{"t":1}])",
                R"([117,1,[["t","1",1,"0.05","0.5",1516010400]]])", // a pair channel never named
                R"([115,1,[["i",{"currencyPair":7}],["t","1",1,"0.05","0.5",1516010400]]])",
                R"([116,1,[["i",{"currencyPair":"BTC_XMR"}],["t"],["t","1",1,"0.05","0.5","soon"],[],null]]])",
                R"([1002,1,[null,"x"]])",
                R"([1002,1,["114","0.05"]])",
                R"(["x",1,[["t","1",1,"0.05","0.5",1516010400]]])",
                R"([1e300,1,[["t","1",1,"0.05","0.5",1516010400]]])"};
    }
};

class HuobiRig : public Rig<huobi::HuobiQt>
{
public:
    using Rig::Rig;
    void subscribe() override { client->subscribeTrades("btcusdt"); }
    QStringList subscribeFrames() const override { return {R"({"sub":"market.btcusdt.trade.detail"})"}; }
    QByteArray recordFrame() const override
    {
        // `data` is a list and each entry is a trade of its own, so it holds just one to give one
        // record.
        return R"({"ch":"market.btcusdt.trade.detail","ts":1516010400100,"tick":{"id":1,"ts":1516010400000,)"
               R"("data":[{"amount":0.5,"ts":1516010400000,"id":10,"price":13560.01,"direction":"buy"}]}})";
    }
    QList<QByteArray> wrongShapes() const override
    {
        // Times are tried as text, as a negative number and as 1e300, which no 64-bit integer can
        // hold. The ping has no number to send back, and the last frame is only a reply with a
        // status.
        return {R"({"ch":"market.btcusdt.trade.detail"})",
                R"({"ch":"market.btcusdt.trade.detail","tick":{"data":{"price":1}}})",
                R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[1,null,"x",{"price":"1","ts":"2"}]}})",
                R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[{"price":1,"ts":-5}]}})",
                R"({"ch":"market.btcusdt.trade.detail","tick":{"data":[{"price":1,"ts":1e300}]}})",
                R"({"ch":["market.btcusdt.trade.detail"],"tick":{"data":[{"price":1,"ts":1}]}})",
                R"({"ping":"soon"})",
                R"({"id":7,"status":"ok"})"};
    }
    // Makes Harness pack each JSON frame before sending, and adds the step with uncompressed bytes
    // to the malformed row.
    bool gzip() const override { return true; }
};

// The names must match those in faults_data(). An unknown one gives null, which Harness does not
// check for, so a new member needs a branch here as well as a name there.
std::unique_ptr<MemberRig> makeRig(const QString &member, const QUrl &url)
{
    if (member == QLatin1String("GDAX"))
        return std::make_unique<GdaxRig>(url);
    if (member == QLatin1String("GEMINI"))
        return std::make_unique<GeminiRig>(url);
    if (member == QLatin1String("BITFINEX"))
        return std::make_unique<BitfinexRig>(url);
    if (member == QLatin1String("BINANCE"))
        return std::make_unique<BinanceRig>(url);
    if (member == QLatin1String("PUSHER"))
        return std::make_unique<PusherRig>(url);
    if (member == QLatin1String("HITBTC"))
        return std::make_unique<HitBtcRig>(url);
    if (member == QLatin1String("OKEX"))
        return std::make_unique<OkexRig>(url);
    if (member == QLatin1String("POLONIEX"))
        return std::make_unique<PoloniexRig>(url);
    if (member == QLatin1String("HUOBI"))
        return std::make_unique<HuobiRig>(url);
    return nullptr;
}

// Frames no member can read: cut, empty, of the wrong kind, or bytes that are no text.
QList<QByteArray> malformedFrames(const QByteArray &recordFrame)
{
    // The explicit 12 keeps what follows the embedded zero byte, where a constructor without a
    // length would stop: 4 escaped bytes, 7 letters and the literal's own terminator.
    QList<QByteArray> frames{"", " ", "{", "[", "]", "null", "true", "42", "\"text\"", "{}", "[]", "[[]]",
                             QByteArray(200, '['), QByteArray("\xff\xfe\x00\x01garbage", 12)};
    // Every cut of a good frame short of its end: no prefix of a JSON text is JSON.
    for (int length = 1; length < recordFrame.size(); length += 9)
        frames << recordFrame.left(length);
    // The whole frame is never among the cuts, as it would count as a record. Bitfinex's frame
    // with a one-digit id has 39 bytes and gives cuts of 1, 10, 19, 28 and 37 bytes.
    return frames;
}

// Holds one row's world. Member order matters: the rig is built from the server's address, so the
// server comes before it, and destruction runs backwards, so the client goes while server and
// clock still exist.
struct Harness
{
    DrivenClock clock;
    LoopbackWebSocketServer server;
    std::unique_ptr<MemberRig> rig;

    explicit Harness(const QString &member) : rig(makeRig(member, server.url("/")))
    {
        // Set after the rig is built but before it connects, which happens only in subscribe().
        // The script runs on each connection, so the handshake is there for the reconnect too.
        if (member == QLatin1String("PUSHER"))
            server.setOnConnectScript({LoopbackWebSocketServer::Frame::textFrame(QString::fromUtf8(PusherRig::handshake()))});
    }

    // Sends one frame on the current connection and returns once the member has handled it; false
    // if sending fails or the wait runs out.
    bool deliver(const QByteArray &json)
    {
        if (rig->feed())
            return feedtest::deliver(server, rig->feed(), json, rig->gzip());
        // The Pusher parses on this thread, in order: once its answer to a ping sent after
        // the frame is back, the frame has been handled.
        const int pongs = server.textFrames(server.currentConnectionId()).count(QStringLiteral(R"({"event":"pusher:pong"})"));
        // The ping must follow the frame. The pongs were counted beforehand, so with 2 already
        // there only a third one ends the wait, and an old answer cannot be mistaken for the new
        // one.
        if (!server.sendText(QString::fromUtf8(json)) || !server.sendText(QStringLiteral(R"({"event":"pusher:ping"})")))
            return false;
        return QTest::qWaitFor([&] {
            return server.textFrames(server.currentConnectionId()).count(QStringLiteral(R"({"event":"pusher:pong"})")) > pongs;
        }, 5000);
    }
    // Many frames at once, then one wait until the feed has handled them all: a wait per
    // frame would make this table the slowest test of the suite.
    bool deliverAll(const QList<QByteArray> &frames)
    {
        // Sends all but the last without waiting. The last goes through deliver(), and since
        // frames are handled in order, its pong covers the earlier ones as well. An empty list
        // counts as delivered.
        if (!rig->feed()) {
            for (int i = 0; i + 1 < frames.size(); ++i) {
                if (!server.sendText(QString::fromUtf8(frames.at(i))))
                    return false;
            }
            return frames.isEmpty() || deliver(frames.constLast());
        }
        QWebSocket *socket = feedtest::socketOf(rig->feed());
        // The spies start before the first send, or an early frame could be missed and the count
        // below would never be reached.
        QSignalSpy text(socket, &QWebSocket::textMessageReceived);
        QSignalSpy binary(socket, &QWebSocket::binaryMessageReceived);
        for (const QByteArray &frame : frames) {
            // Text frames pass through QString::fromUtf8(), which turns bytes that are no UTF-8
            // into replacement characters; the gzip path sends the bytes as they are.
            if (!(rig->gzip() ? server.sendGzipBinary(frame) : server.sendText(QString::fromUtf8(frame))))
                return false;
        }
        // Each frame sent has to raise one signal, the empty one included, for the total to match.
        if (!QTest::qWaitFor([&] { return text.count() + binary.count() == frames.size(); }, 5000))
            return false;
        // Received is not yet parsed: the feed hands its frames to a worker thread, so without
        // this a check could run before the last ones were looked at.
        feedtest::syncWorker(rig->feed());
        return true;
    }
    void flush() { clock.advance(cxfeed::family::FlushIntervalMs); }

    // Connected on `connection` with the subscription sent there and confirmed. Zero-delay
    // reopens are run as they fall due.
    bool connected(int connection)
    {
        // The clock moves only when told to, so a reopen with no delay would never start unless
        // runDue() were called here at each poll. Connections are numbered from 0, and 1 is the
        // first reconnect.
        if (!QTest::qWaitFor([&] {
                clock.runDue();
                return server.currentConnectionId() == connection && rig->state() == rig->activeState()
                    && rig->socketState() == QAbstractSocket::ConnectedState;
            }, 5000))
            return false;
        if (rig->feed())
            feedtest::syncWorker(rig->feed());
        const QStringList expected = connection == 0 ? rig->subscribeFrames() : rig->resubscribeFrames();
        // Only the first frames are compared; anything the member sends after its subscriptions,
        // such as a ping, does not matter.
        if (!feedtest::waitTextFrames(server, connection, expected.size())
            || server.textFrames(connection).mid(0, expected.size()) != expected)
            return false;
        for (const QByteArray &frame : rig->confirmFrames()) {
            if (!deliver(frame))
                return false;
        }
        // Checked again because the confirmations were handled after the first look at the state.
        return rig->state() == rig->activeState();
    }

    // One record arrives on the current connection.
    bool recordFlows()
    {
        // Exactly one more: a lost record and a doubled one both fail.
        const int before = rig->records;
        if (!deliver(rig->recordFrame()))
            return false;
        // Records reach the counter on the flush timer, so reading it without this step could miss
        // one that was parsed but not yet handed out.
        flush();
        return rig->records == before + 1;
    }
};

} // namespace

// Each row builds its own Harness, so no connection, clock or counter carries over from one fault
// to the next.
class tst_FeedMemberFaults : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two by name: the function with the _data suffix fills the table, and
    // faults() runs once for each row.
    void faults_data();
    void faults();
};

void tst_FeedMemberFaults::faults_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("fault");
    for (const char *member : {"GDAX", "GEMINI", "BITFINEX", "BINANCE", "PUSHER", "HITBTC", "OKEX", "POLONIEX",
                               "HUOBI"}) {
        // Nine members times six faults give 54 rows, named like "GDAX silence". The texts must
        // match the branches in faults(): one without a branch would cause no fault, and the row
        // would fail waiting for a second connection.
        for (const char *fault : {"silence", "normal close", "clean close", "unclean close", "refused connection",
                                  "malformed frames"})
            QTest::addRow("%s %s", member, fault) << QString::fromLatin1(member) << QString::fromLatin1(fault);
    }
}

// All rows start alike on connection 0, then one branch causes the fault. Except for malformed
// frames, which must not cost the connection, they end alike on connection 1.
void tst_FeedMemberFaults::faults()
{
    QFETCH(QString, member);
    QFETCH(QString, fault);

    Harness h(member);
    h.rig->subscribe();
    QVERIFY(h.connected(0));
    // Also sets the count to 1, which the malformed row relies on later.
    QVERIFY(h.recordFlows());
    // The traffic report starts the watchdog: the worker's after 5 s, or the exchange's own
    // heartbeat at once.
    if (h.rig->trafficFrame().isEmpty())
        h.clock.advance(cxfeed::family::HeartbeatIntervalMs);
    else
        QVERIFY(h.deliver(h.rig->trafficFrame()));

    if (fault == QLatin1String("silence")) {
        h.server.setSilent(true);
        if (const cxfeed::FeedPolicy *policy = h.rig->policy()) {
            // With a silentLimit of 4 and a pingLimit of 10, say, ticks 1 to 4 leave the state
            // Active, tick 5 turns it to Reconnecting, and the later loop runs ticks 6 to 41,
            // which is 10 + 1 + 30.
            for (int tick = 1; tick <= policy->silentLimit; ++tick)
                h.clock.advance(kTickMs);
            QCOMPARE(h.rig->state(), kActive);
            h.clock.advance(kTickMs);
            QCOMPARE(h.rig->state(), kReconnecting); // reported while the socket is still open
            QCOMPARE(h.rig->socketState(), QAbstractSocket::ConnectedState);
            // The ping on tick P + 1 is never answered; 30 ticks later the feed gives up.
            for (int tick = policy->silentLimit + 2; tick <= policy->pingLimit + 1 + cxfeed::family::PingCloseTicks; ++tick)
                h.clock.advance(kTickMs);
        } else {
            // Pusher: a ping at the activity time-out (120 s, 5 of them gone above), the
            // close 30 s later.
            h.clock.advanceSeconds(144);
            // 5 s before the fault and 144 s here make 149, one short of 120 + 30. The next second
            // reaches 150 and brings the close, so both sides of the limit are checked.
            QCOMPARE(h.rig->socketState(), QAbstractSocket::ConnectedState);
            h.clock.advanceSeconds(1);
        }
        // Lifted before the waits below, since both the close and the new connection need a server
        // that answers.
        h.server.setSilent(false);
        QTRY_VERIFY(!h.server.connection(0).open);
        // The member ended the connection itself with a normal close frame; a dropped socket would
        // leave no such code.
        QCOMPARE(h.server.connection(0).closeCode, 1000);
    } else if (fault == QLatin1String("normal close")) {
        // The clock is not moved in this branch, so each member, the Pusher included, has to
        // reopen with no delay.
        QVERIFY(h.server.closeConnection(1000, QString(), 0));
    } else if (fault == QLatin1String("clean close")) {
        QVERIFY(h.server.closeConnection(1001, "going away", 0));
        if (const int delay = h.rig->goingAwayDelaySeconds()) {
            // The close takes real time to arrive, and the delay starts only then. Moving the
            // driven clock earlier would use up seconds before the reopen was even scheduled.
            QTRY_COMPARE(h.rig->socketState(), QAbstractSocket::UnconnectedState);
            h.clock.advanceSeconds(delay - 1);
            QCOMPARE(h.rig->socketState(), QAbstractSocket::UnconnectedState);
            h.clock.advanceSeconds(1);
        }
    } else if (fault == QLatin1String("unclean close")) {
        // Drops the connection without a close frame. As after a normal close, only a reopen with
        // no delay can bring connection 1.
        QVERIFY(h.server.abortConnection(0));
    } else if (fault == QLatin1String("refused connection")) {
        // Must come before the abort, or the immediate reopen could still find the server
        // listening and succeed.
        h.server.stopListening();
        QVERIFY(h.server.abortConnection(0));
        // The first reopen, at once, is refused; the next comes 4 s later.
        QTRY_COMPARE(h.rig->socketState(), QAbstractSocket::UnconnectedState);
        h.clock.runDue();
        // The socket is already unconnected here, so the next check would pass before the attempt
        // had begun. This gives it real time to start and be refused.
        QTest::qWait(20);
        QTRY_COMPARE(h.rig->socketState(), QAbstractSocket::UnconnectedState);
        QCOMPARE(h.server.connectionCount(), 1);
        QVERIFY(h.rig->state() != h.rig->activeState());
        // The server listens again before the clock moves, so from here only the retry delay holds
        // the member back.
        QVERIFY(h.server.resumeListening());
        // 3999 ms is one short of the 4 s delay, and the real wait afterwards gives a retry that
        // came too early the time to show up as a second connection. The last millisecond lets it
        // fall due.
        h.clock.advance(3999);
        QTest::qWait(50);
        QCOMPARE(h.server.connectionCount(), 1);
        h.clock.advance(1);
    } else if (fault == QLatin1String("malformed frames")) {
        QList<QByteArray> frames = malformedFrames(h.rig->recordFrame());
        frames += h.rig->wrongShapes();
        QVERIFY(h.deliverAll(frames));
        if (h.rig->gzip()) {
            // Bytes that are not gzip at all never reach the parser.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Exception during zlib decompression"));
            // This is the good record, only not compressed. If it got past the unpacking it would
            // be counted, so the check for one record below covers it too.
            QVERIFY(h.server.sendBinary(h.rig->recordFrame()));
            QTest::qWait(50);
            feedtest::syncWorker(h.rig->feed());
        }
        // A bad frame taken for a record might still be waiting for the flush; without this step
        // the count would look right too early.
        h.flush();
        QCOMPARE(h.rig->records, 1); // the good frame before them only
        // The stream is unharmed: still the first connection, still Active, still parsing.
        QCOMPARE(h.server.connectionCount(), 1);
        QCOMPARE(h.rig->state(), h.rig->activeState());
        QVERIFY(h.recordFlows());
        // There is no reconnect to wait for, so the common ending, which expects connection 1,
        // must be skipped.
        return;
    }

    // Back on a new connection with the subscription sent again, and records flow.
    QVERIFY(h.connected(1));
    QVERIFY(h.recordFlows());
}

// Needs no display, as it runs on QCoreApplication. The moc include after it is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_FeedMemberFaults)
#include "tst_feedmemberfaults.moc"
