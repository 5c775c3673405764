#pragma once

// A stand-in for the exchange services on loopback ports, for end-to-end runs of the program
// and of its feeds: one HTTP server for every REST service (the candles of GDAX, Bitfinex and
// Ethfinex, Binance, OKEx, HitBTC and Poloniex, Cryptowatch OHLC, the symbol catalogue, and
// the control endpoint below) and one websocket server per stream (see feeds(): GDAX
// tickers, Gemini market data, the Bitfinex protocol twice, Binance trade streams, Pusher for
// Bitstamp and WEX, OKEx, HitBTC, Poloniex, and Huobi with gzip-compressed binary frames,
// which also answers Huobi's history requests). Prices come from a seeded walk (see
// pricewalk.h); subscribed streams get a trade (and, where asked, a ticker) per instrument
// at every tick, at the price history gives for that moment.
//
// Faults are injected through GET /control/<what> on the HTTP server, so a test in another
// process (or a person with curl) can drive them; feed= takes any name of feeds(), path= any
// REST path:
//   /control/drop?feed=gdax              drop the feed's sockets without a close frame
//   /control/close?feed=gdax&code=4000   close them with that code
//   /control/silent?feed=gdax&on=1       stop answering (no frames, no pongs); on=0 ends it
//   /control/malformed?feed=gdax         send a frame that is not JSON, then a JSON frame of
//                                        the wrong shape, on every open socket
//   /control/http?path=<p>&status=429&times=2   the next answers of a REST path
//   /control/slow?ms=500                 delay every REST answer
//   /control/state                       JSON: per feed, connections and frames received

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "e2e/simulator/pricewalk.h"
#include "support/loopbackhttpserver.h"

class LoopbackWebSocketServer;
class QTimer;

namespace simulator {

struct Options
{
    quint64 seed = 1;
    int tickMs = 1000;
    // Served at /symbol_attributes.json; its GDAX and Cryptowatch history sources get
    // candle routes. Without one, GDAX's default products are served.
    QString catalogueFile;
    // 0: ports the OS picks. Otherwise the HTTP server listens on portBase and the
    // websockets on portBase + 1, + 2, ... in the order of feeds(), for runs by hand.
    quint16 portBase = 0;
};

// A price (or an amount) as the venues' text fields carry it, history and live frames alike:
// every digit of the walk's number, the shortest text that reads back as it, in plain
// decimals. A live trade then says exactly what a candle of the same moment says, on a pair
// at 0.255547 as on one at 42001.25.
QString numberText(double value);

class ExchangeSimulator : public QObject
{
    Q_OBJECT
public:
    explicit ExchangeSimulator(const Options &options, QObject *parent = nullptr);
    ~ExchangeSimulator() override;

    bool isListening() const;
    static QStringList feeds();

    QUrl httpUrl(const QString &pathAndQuery = QString()) const;
    QUrl webSocketUrl(const QString &feed) const;
    LoopbackHttpServer *http() const { return m_http; }
    LoopbackWebSocketServer *webSocket(const QString &feed) const;

    // The program's settings that point every endpoint it reads at this simulator, as
    // key/value pairs of config.ini ("exchanges/gdaxRestUrl" ...).
    QList<QPair<QString, QString>> settings() const;
    // Writes them into an INI file (created when missing, other keys kept).
    bool writeSettings(const QString &iniFile) const;

    PriceWalk &walk() { return m_walk; }
    // Sends every subscribed instrument's trade of this moment now.
    void tick();

    // Faults, as the control endpoint offers them; false when there is no such feed.
    bool dropSockets(const QString &feed);
    bool closeSockets(const QString &feed, int code);
    bool setSilent(const QString &feed, bool silent);
    bool sendMalformed(const QString &feed);
    void setSlowness(int ms) { m_slowMs = ms; }
    QJsonObject state() const;

    static QJsonArray tickerProducts(const QJsonObject &subscribeMessage);
    // Whether the current connection of the GDAX socket has subscribed the product's ticker.
    bool gdaxTickerSubscribed(const QString &product) const;

signals:
    void subscribed(const QString &feed, const QString &symbol);

private:
    struct Stream
    {
        QString feed;
        LoopbackWebSocketServer *server = nullptr;
        QHash<int, QSet<QString>> subscriptions; // by connection id: instruments with trades
        QHash<int, QSet<QString>> tickers;       // by connection id: instruments with tickers
        // By connection id: the channel id the exchange gave a "<channel>:<symbol>".
        QHash<int, QHash<QString, int>> channelIds;
        qint64 sequence = 0;
        int nextChannelId = 0;
    };

    void addStream(const QString &feed);
    void addCandleRoutes();
    void addExchangeRoutes();
    void listenOnPorts(quint16 portBase);
public:
    // Candle routes for one instrument (the catalogue's are added at construction).
    void addGdaxProduct(const QString &productId);
    void addCryptowatchMarket(const QString &exchange, const QString &pair);
private:
    void onFrame(const QString &feed, int connectionId, const QByteArray &payload);
    void sendGdaxTicks(Stream &stream, qint64 now);
    void onGeminiConnection(int connectionId);
    void sendGeminiTrades(Stream &stream, qint64 now);
    LoopbackHttpServer::Response gdaxCandles(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response cryptowatchOhlc(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response control(const LoopbackHttpServer::Request &request);

    // The other exchanges (exchangeprotocols.cpp): their frames and their trades.
    void onConnection(const QString &feed, int connectionId);
    void onExchangeFrame(const QString &feed, Stream &stream, int connectionId, const QJsonObject &message);
    void sendExchangeTrades(const QString &feed, Stream &stream, qint64 now);
    void sendHuobi(Stream &stream, int connectionId, const QJsonObject &message);
    int channelId(Stream &stream, int connectionId, const QString &key);
    void onBitfinexFrame(Stream &stream, int connectionId, const QJsonObject &message);
    void onOkexFrame(Stream &stream, int connectionId, const QJsonObject &message);
    void onHitBtcFrame(Stream &stream, int connectionId, const QJsonObject &message);
    void onPoloniexFrame(Stream &stream, int connectionId, const QJsonObject &message);
    void onHuobiFrame(Stream &stream, int connectionId, const QJsonObject &message);
    void onPusherFrame(Stream &stream, int connectionId, const QJsonObject &message);
    QJsonObject huobiKlines(const QJsonObject &request);
    // REST candles (exchangeprotocols.cpp).
    LoopbackHttpServer::Response bitfinexCandles(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response binanceKlines(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response okexKlines(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response hitbtcCandles(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response poloniexPublic(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response slowed(LoopbackHttpServer::Response response) const;
    static qint64 now();

    Options m_options;
    PriceWalk m_walk;
    LoopbackHttpServer *m_http = nullptr;
    QHash<QString, Stream> m_streams;
    QTimer *m_ticker = nullptr;
    int m_slowMs = 0;
    QHash<QString, int> m_poloniexPairIds;
};

} // namespace simulator
