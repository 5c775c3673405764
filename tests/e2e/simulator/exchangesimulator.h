#pragma once

// A stand-in for the exchange services on loopback ports, for end-to-end runs of the program
// and of its feeds: one HTTP server for every REST service (GDAX candles, Cryptowatch OHLC,
// the symbol catalogue, and the control endpoint below) and one websocket server per stream
// protocol (GDAX tickers, Gemini market data). Prices come from a seeded walk (see pricewalk.h); subscribed streams get a
// trade/ticker per instrument at every tick.
//
// Faults are injected through GET /control/<what> on the HTTP server, so a test in another
// process (or a person with curl) can drive them:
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
};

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

signals:
    void subscribed(const QString &feed, const QString &symbol);

private:
    struct Stream
    {
        LoopbackWebSocketServer *server = nullptr;
        QHash<int, QSet<QString>> subscriptions; // by connection id
        qint64 sequence = 0;
    };

    void addStream(const QString &feed);
    void addCandleRoutes();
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
    LoopbackHttpServer::Response slowed(LoopbackHttpServer::Response response) const;
    static qint64 now();

    Options m_options;
    PriceWalk m_walk;
    LoopbackHttpServer *m_http = nullptr;
    QHash<QString, Stream> m_streams;
    QTimer *m_ticker = nullptr;
    int m_slowMs = 0;
};

} // namespace simulator
