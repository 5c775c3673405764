#pragma once

// The Binance kline client: builds the REST candle requests of the "BINANCE" feed and sends
// them through a network manager of its own. The feed's stream belongs to its handler.

#include <QDateTime>
#include <QNetworkRequest>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kestal {
class Log;
}

namespace bncq {

// One kline request.
struct KlinesRequest
{
    QString symbol;      // the exchange's symbol ("BTCUSDT")
    QString interval;    // the exchange's interval code
    int limit = -1;      // candles wanted; 0 or less: none asked
    QDateTime startTime; // sent only when valid
    QDateTime endTime;   // sent only when valid
};

class BinanceApiClient : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kDefaultRestBaseUrl = "https://api.binance.com";

    explicit BinanceApiClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~BinanceApiClient() override;

    QString restBaseUrl() const { return m_restBaseUrl; }
    void setRestBaseUrl(const QString &url) { m_restBaseUrl = url; }

    // "<rest base>/api/v1/klines" with "symbol", "interval", "limit", "startTime" and
    // "endTime"; nothing when the symbol or the interval is empty.
    std::optional<QNetworkRequest> klinesRequest(const KlinesRequest &request) const;
    QNetworkReply *get(const QNetworkRequest &request);

private:
    QSharedPointer<kestal::Log> m_log;
    QString m_restBaseUrl;
    QNetworkAccessManager *m_network;
};

} // namespace bncq
