/*
 * Fills in the Bitfinex steps of a REST candle download: interval codes, the request of a stage,
 * the reading of rows and the recognition of error answers. Each answer passes through
 * onDocument() first, which ends the download on an error and otherwise leaves the document to the
 * base class. Rows arrive newest first, so readCandles() also sorts them.
 */
#include "exchanges/adapters/bitfinex/bitfinexcandledownloader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"

namespace bfnx {
BitfinexCandleDownloader::BitfinexCandleDownloader(QSharedPointer<kestal::Log> log, BitfinexApiClient *client,
                                                   const cxdata::PriceHistoryRequest &request, QObject *parent)
    : cxdata::RestCandleDownloader(QStringLiteral("BITFINEX"), request, parent), m_log(std::move(log)), m_client(client)
{
}

BitfinexCandleDownloader::~BitfinexCandleDownloader() = default;

QVector<IntervalCode> BitfinexCandleDownloader::codes() const
{
    return intervalcodes::bitfinex();
}

QString BitfinexCandleDownloader::unmappedIntervalText() const
{
    return QStringLiteral("interval error, not available from Bitfinex");
}

QNetworkReply *BitfinexCandleDownloader::send(const StageRequest &stage)
{
    // The QPointer is null once the client is gone, which can happen while a downloader still
    // exists.
    if (!m_client)
        return nullptr;
    // newestFirst keeps its default of true, so the rows come in descending order and rely on the
    // sort in readCandles().
    CandleRequest candles;
    candles.timeframe = stage.code;
    candles.symbol = request().symbol;
    candles.section = QStringLiteral("hist");
    candles.limit = stage.limit;
    candles.start = stage.start;
    candles.end = stage.end;
    const std::optional<QNetworkRequest> networkRequest = m_client->candleRequest(candles);
    return networkRequest ? m_client->get(*networkRequest) : nullptr;
}

QVector<ExchangeCandle> BitfinexCandleDownloader::parseCandles(const QJsonArray &rows) const
{
    return readCandles(rows);
}

QString BitfinexCandleDownloader::errorAnswerText(const QJsonDocument &document)
{
    // array() is empty for a document that holds an object, so such an answer is not taken for an
    // error here. In a candle answer the first element is a row, and toString() of an array is
    // empty, so it does not match either.
    const QJsonArray answer = document.array();
    if (answer.isEmpty() || answer.at(0).toString() != QLatin1String("error"))
        return QString();
    QStringList parts;
    for (int i = 1; i < answer.size(); ++i) {
        const QJsonValue part = answer.at(i);
        if (part.isString())
            parts.append(part.toString());
        else if (part.isDouble())
            parts.append(QString::number(part.toDouble(), 'g', 17));
    }
    // The exchange's own words go to the user through the chart's error line: kept short.
    constexpr int kTextLimit = 256;
    const QString text = parts.join(QLatin1Char(' ')).left(kTextLimit);
    // An empty result means "no error" to onDocument(), so a bare ["error"] must still give some
    // text.
    return text.isEmpty() ? QStringLiteral("error") : text;
}

void BitfinexCandleDownloader::onDocument(Stage stage, const QJsonDocument &document)
{
    const QString error = errorAnswerText(document);
    if (error.isEmpty()) {
        RestCandleDownloader::onDocument(stage, document);
        return;
    }
    // The failure is set before the response is put together; the base class does not get to read
    // the error answer as rows.
    fail(RequestError, sourceName() + QStringLiteral(": error: ") + error);
    assembleResponse();
}

QVector<ExchangeCandle> BitfinexCandleDownloader::readCandles(const QJsonArray &rows)
{
    // The positions are given as open, high, low, close and volume, but the exchange puts close
    // before high and low. A row [t, 10, 11, 12, 9, 500] gives open 10, high 12, low 9, close 11.
    QVector<ExchangeCandle> candles = readTimedRows(rows, {1, 3, 4, 2, 5});
    // Being stable, the sort leaves candles of equal time in the order of the answer.
    std::stable_sort(candles.begin(), candles.end(),
                     [](const ExchangeCandle &a, const ExchangeCandle &b) { return a.time < b.time; });
    return candles;
}

} // namespace bfnx
