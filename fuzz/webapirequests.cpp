// Raw bytes from a client of the local web API: through the HTTP server's request parser and
// the router into the handlers, with a feed behind the mediator that answers every history
// request with bars made from the same bytes (not-a-number, infinities, 1e308, -0, denormals
// among them), in one or two parts or with a failure, and pushes live prices made from them
// into any open stream before the web API shuts down; and through the query reader alone.
//
// Promises: whatever arrives, the server writes nothing or answers that start with an HTTP/1.1
// status line; bytes fed whole or in two pieces give the same answers; every chunk of a 200
// answer (and the body of one with a length) is one JSON object on one line, and a chunked
// answer is framed soundly; a query list joined again is the query value with its escaped
// commas turned into commas.

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/clock.h"
#include "fuzzcheck.h"
#include "marketdata/ipricehistoryhandler.h"
#include "marketdata/pricehistorymediator.h"
#include "platform/httpserver/qhttpconnection.h"
#include "platform/httpserver/qhttpresponse.h"
#include "platform/httpserver/qhttpserver.h"
#include "webapi/pricestreamserver.h"
#include "webapi/webqueryformat.h"
#include "webapi/webqueryrequesthandlerfactory.h"

namespace {

// Time stands still, and timers (the stream's heartbeat) never fire: whole and split runs
// must write the same bytes.
class StillClock : public cxdata::Clock
{
public:
    qint64 currentMSecsSinceEpoch() const override { return 1516010400000; }

protected:
    bool arm(cxdata::ClockTimer *, int, bool, quint64) override { return true; }
    void disarm(cxdata::ClockTimer *) override {}
};

// Numbers drawn from the input, read from its end backwards (a request's body then chooses
// them): a byte picks one of the awkward values, or the next eight bytes are taken as a
// double as they stand.
class Values
{
public:
    explicit Values(const QByteArray &input) : m_input(input) {}

    quint8 byte()
    {
        if (m_input.isEmpty())
            return 0;
        return quint8(m_input.at(m_input.size() - 1 - m_position++ % m_input.size()));
    }

    double number()
    {
        static const double kAwkward[] = {
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), 1e308, -1e308, -0.0, 0.0,
            std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), DBL_MIN,
            DBL_MAX, 1.0, 0.1, 43215.37, 1e15, 9.3e18, -9.3e18, 1516010400000.0, 1e-7, 1e21};
        constexpr int kAwkwardCount = int(sizeof kAwkward / sizeof kAwkward[0]);
        const int pick = byte() % (kAwkwardCount + 4);
        if (pick < kAwkwardCount)
            return kAwkward[pick];
        char bytes[sizeof(double)];
        for (char &b : bytes)
            b = char(byte());
        double value = 0.0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

private:
    QByteArray m_input;
    int m_position = 0;
};

// A feed that accepts every history request and answers it from the input when told to.
class FuzzFeed : public cxdata::IPriceHistoryHandler
{
public:
    void reset(const QByteArray &input)
    {
        m_values = Values(input);
        m_pending.clear();
        m_counter = 0;
    }

    bool hasPending() const { return !m_pending.isEmpty(); }

    void answerPending()
    {
        const QStringList pending = m_pending;
        m_pending.clear();
        for (const QString &id : pending)
            answer(id);
    }

    void pushPrices()
    {
        static const char *const kSymbols[] = {"BTC-USD", "EUR/USD", ""};
        const int count = m_values.byte() % 4;
        for (int i = 0; i < count; ++i) {
            const QString symbol = QLatin1String(kSymbols[m_values.byte() % 3]);
            const qint64 time = cxapi::web::wholeMilliseconds(m_values.number());
            cxdata::marketdata::PriceUpdate update;
            switch (m_values.byte() % 3) {
            case 0:
                update = cxdata::marketdata::PriceUpdate(symbol, m_values.number(), m_values.number(), 0.0, time,
                                                         cxdata::marketdata::QuoteDelayStatus::None);
                break;
            case 1:
                update = cxdata::marketdata::PriceUpdate(symbol, m_values.number(), m_values.number(), time,
                                                         cxdata::marketdata::QuoteDelayStatus::RealTime);
                break;
            default:
                update.symbol = symbol; // neither form: not written
                break;
            }
            emit priceUpdated(this, update);
        }
    }

    bool supportsRequestKind(int) override { return true; }
    bool isIntervalSupported(int) override { return true; }
    QVector<cxdata::InstrumentPrice> getPrices(const QStringList &names, qint64) override
    {
        QVector<cxdata::InstrumentPrice> prices;
        for (const QString &name : names.isEmpty() ? QStringList{QStringLiteral("BTC-USD")} : names.mid(0, 4)) {
            cxdata::InstrumentPrice price;
            price.symbol = name;
            price.time = cxapi::web::wholeMilliseconds(m_values.number());
            price.bid = m_values.number();
            price.ask = m_values.number();
            price.high = m_values.number();
            price.low = m_values.number();
            prices.append(price);
        }
        return prices;
    }
    cxdata::GetQuotesReply *getQuotes(const cxdata::QuotesRequest &) override { return nullptr; }
    QVector<cxdata::InstrumentInfo> getInstruments(const QStringList &names) override
    {
        QVector<cxdata::InstrumentInfo> instruments;
        for (const QString &name : names.isEmpty() ? QStringList{QStringLiteral("EUR/USD")} : names.mid(0, 4)) {
            cxdata::InstrumentInfo info;
            info.symbol = name;
            info.displayName = name + QStringLiteral(" \"quoted\" \\ \x01");
            info.pip = m_values.number();
            info.precision = m_values.number();
            instruments.append(info);
        }
        return instruments;
    }
    bool getSymbolAttributes(const QString &symbol, cxdata::marketdata::SymbolAttributes &attributes) override
    {
        // One symbol served in last prices only, as the exchanges are.
        if (symbol != QLatin1String("BTC-USD"))
            return false;
        attributes.supportedSides = {QuotationSide::Last};
        return true;
    }
    bool isBrokerFeed() override { return false; }
    QString requestPriceHistory(const cxdata::PriceHistoryRequest &) override
    {
        const QString id = QStringLiteral("fuzz_%1").arg(++m_counter);
        m_pending.append(id);
        return id;
    }
    void cancelRequest(const QString &requestId) override { m_pending.removeAll(requestId); }
    cxdata::session::ChartSessionState chartSessionState() override
    {
        return cxdata::session::ChartSessionState::Connected;
    }
    void subscribePrices(const QString &) override {}
    void unsubscribePrices(const QString &) override {}
    void subscribeQuotes(const QString &, int) override {}
    void unsubscribeQuotes(const QString &, int) override {}
    void unsubscribeAllQuotes(int) override {}

private:
    TACandles bars()
    {
        TACandles samples;
        const int count = m_values.byte() % 6;
        for (int i = 0; i < count; ++i) {
            TACandle bar;
            bar.open = m_values.number();
            bar.high = m_values.number();
            bar.low = m_values.number();
            bar.close = m_values.number();
            bar.volume = m_values.number();
            bar.timestamp = m_values.number();
            samples.append(bar);
        }
        return samples;
    }

    void answer(const QString &id)
    {
        const int shape = m_values.byte() % 4;
        if (shape == 0) {
            emit requestFailed(id, QStringLiteral("FUZZ: \"failed\"\n"));
            return;
        }
        cxdata::PriceHistoryResponse response;
        response.requestId = id;
        response.samples = bars();
        response.lastBarTime = m_values.number();
        response.lastBarVolume = m_values.number();
        if (shape == 1) {
            emit requestFinished(response);
            return;
        }
        // In two parts; the second may be a failure, which ends the stream early.
        response.continuationId = id + QStringLiteral("_next");
        emit requestFinished(response);
        if (shape == 2) {
            emit requestFailed(response.continuationId, QStringLiteral("FUZZ: gone"));
            return;
        }
        cxdata::PriceHistoryResponse second;
        second.requestId = response.continuationId;
        second.samples = bars();
        emit requestFinished(second);
    }

    Values m_values{QByteArray()};
    QStringList m_pending;
    int m_counter = 0;
};

struct Api
{
    StillClock clock;
    cxdata::marketdata::PriceHistoryMediator mediator;
    FuzzFeed *feed = new FuzzFeed;
    cxapi::web::WebQueryRequestHandlerFactory factory;
    cxapi::web::PriceStreamServer server;

    Api()
    {
        cxdata::Clock::setInstance(&clock);
        feed->setParent(&mediator);
        mediator.registerHandler(feed, fx::DataFeed("GDAX"));
        mediator.setDefaultDataFeed(fx::DataFeed("GDAX"));
        factory.setDataSource(&mediator);
        server.setRequestHandlerFactory(&factory);
        server.setPort(0);
        qputenv("ORVANE_WEBQUERY_PORT", "0");
        // Listens on loopback only; the inputs come in through devices of their own.
        server.start();
    }
};

Api &api()
{
    static Api *instance = new Api;
    return *instance;
}

void settle()
{
    // Zero-delay timers (the connection reads the next pipelined request on one) and posted
    // calls, then the deletions they left.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray serve(const QByteArray &input, int split)
{
    Api &web = api();
    web.feed->reset(input);
    // The device writes into bytes of our own, and both it and its connection are held
    // through guards: a connection that meets a malformed request while an answer is open
    // closes at once and deletes itself and the device with it, and what it wrote before
    // must still be read.
    QByteArray written;
    auto *device = new QBuffer(&written);
    device->open(QIODevice::WriteOnly);
    const QPointer<QBuffer> deviceGuard(device);
    const QPointer<QHttpConnection> connection = web.server.httpServer()->addConnection(device);
    if (split > 0 && split < input.size()) {
        connection->feed(input.left(split));
        if (connection)
            connection->feed(input.mid(split));
    } else {
        connection->feed(input);
    }
    // Answers let the pipelined requests behind them through, a turn of the loop each; the
    // loop ends when a turn neither asks the feed nor writes anything, or the connection is
    // gone.
    int lastSize = -1;
    for (int round = 0; round < 256; ++round) {
        settle();
        if (!deviceGuard)
            break;
        if (web.feed->hasPending()) {
            web.feed->answerPending();
            continue;
        }
        if (written.size() == lastSize)
            break;
        lastSize = written.size();
    }
    web.feed->pushPrices();
    web.server.shutdown();
    settle();
    if (connection)
        connection->abort();
    settle();
    settle();
    // The device must not outlive the bytes it writes into.
    delete connection.data();
    return written;
}

bool isJsonObjectLine(const QByteArray &text)
{
    if (text.contains('\r') || text.contains('\n'))
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

// Walks the answers in what the server wrote and checks every 200's JSON. An answer cut short
// (a stream still open when the connection went) ends the walk.
void checkAnswers(const QByteArray &written)
{
    int at = 0;
    while (at < written.size()) {
        ORVANE_FUZZ_CHECK(written.mid(at, 9) == "HTTP/1.1 ");
        const int headEnd = written.indexOf("\r\n\r\n", at);
        ORVANE_FUZZ_CHECK(headEnd > 0);
        const QList<QByteArray> lines = written.mid(at, headEnd - at).split('\n');
        const int status = lines.at(0).mid(9, 3).toInt();
        bool chunked = false;
        int length = -1;
        for (const QByteArray &line : lines.mid(1)) {
            const QByteArray lower = line.trimmed().toLower();
            if (lower == "transfer-encoding: chunked")
                chunked = true;
            else if (lower.startsWith("content-length:"))
                length = lower.mid(15).trimmed().toInt();
        }
        at = headEnd + 4;
        if (chunked) {
            for (;;) {
                const int sizeEnd = written.indexOf("\r\n", at);
                if (sizeEnd < 0)
                    return;
                bool ok = false;
                const int size = written.mid(at, sizeEnd - at).toInt(&ok, 16);
                ORVANE_FUZZ_CHECK(ok && size >= 0);
                at = sizeEnd + 2;
                if (size == 0) {
                    ORVANE_FUZZ_CHECK(written.mid(at, 2) == "\r\n");
                    at += 2;
                    break;
                }
                if (at + size + 2 > written.size())
                    return;
                const QByteArray payload = written.mid(at, size);
                ORVANE_FUZZ_CHECK(payload.endsWith("\r\n") && written.mid(at + size, 2) == "\r\n");
                if (status == 200)
                    ORVANE_FUZZ_CHECK(isJsonObjectLine(payload.left(payload.size() - 2)));
                at += size + 2;
            }
        } else {
            // Without a length the body runs to the end of the connection.
            if (length < 0)
                return;
            if (status == 200 && length > 0)
                ORVANE_FUZZ_CHECK(isJsonObjectLine(written.mid(at, length)));
            at += length;
        }
    }
}

void checkQuery(const QByteArray &query)
{
    const cxapi::web::QueryArguments arguments(query);
    for (const auto &item : arguments.items()) {
        QString joined = arguments.value(item.first);
        joined.replace(QLatin1String("%2C"), QLatin1String(","));
        ORVANE_FUZZ_CHECK(arguments.list(item.first).join(QLatin1Char(',')) == joined);
        ORVANE_FUZZ_CHECK(!cxapi::web::decodeSlashes(item.second).contains(QLatin1String("%2F")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    checkQuery(input);

    const QByteArray whole = serve(input, 0);
    ORVANE_FUZZ_CHECK(whole.isEmpty() || whole.startsWith("HTTP/1.1 "));
    checkAnswers(whole);
    const QByteArray pieces = serve(input, int(size / 2));
    ORVANE_FUZZ_CHECK(pieces == whole);
    return 0;
}
