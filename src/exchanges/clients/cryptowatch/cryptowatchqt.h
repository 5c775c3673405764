#pragma once

// The Cryptowatch OHLC client: builds candle requests for one market of one exchange and
// sends them through a network access manager of its own. What the candles are used for is
// the candle downloaders' business; failures are not judged here but travel in the wrapped
// network reply.

#include <QDateTime>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QVector>

class QNetworkAccessManager;

namespace cwch {

class FutureNetworkReply;

struct OhlcRequest
{
    QString pair;       // the market's pair as Cryptowatch names it, e.g. "btcusd"
    QString exchange;   // e.g. "gdax"
    QDateTime before;   // newest candle wanted; null for no bound
    QDateTime after;    // oldest candle wanted; null for no bound
    QVector<int> periods; // candle periods in seconds; empty for all
};

class CryptowatchQt : public QObject
{
    Q_OBJECT

public:
    // The public REST base address; a setting, replaced in tests by a loopback address.
    static QString defaultBaseUrl();

    explicit CryptowatchQt(QObject *parent = nullptr);
    ~CryptowatchQt() override;

    QString baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &url) { m_baseUrl = url; }

    // base + "/markets/<exchange>/<pair>/ohlc" with "before", "after" (whole seconds since
    // the epoch, each only when valid) and "periods" (joined by ",", only when not empty).
    // Nothing is sent. An exchange or pair that cannot be one path segment (empty, "." or
    // "..") gives a request without a URL, which fails as soon as it is sent.
    QNetworkRequest createOhlcRequest(const OhlcRequest &request) const;

    // Sends a GET and wraps its network reply. The caller owns the wrapper (no parent) and
    // deletes it once it has read the answer; the network reply goes with it.
    FutureNetworkReply *get(const QNetworkRequest &request);

    QNetworkAccessManager *networkAccessManager() const { return m_manager; }

private:
    QNetworkAccessManager *m_manager = nullptr;
    QString m_baseUrl;
};

} // namespace cwch
