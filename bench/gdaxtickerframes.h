#pragma once

// GDAX "ticker" frames as the exchange writes them, spread over five products, for the
// benchmarks of the GDAX live path.

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

inline const QStringList &gdaxBenchProducts()
{
    static const QStringList products{"BTC-USD", "ETH-USD", "LTC-USD", "BTC-EUR", "ETH-BTC"};
    return products;
}

inline QVector<QString> gdaxTickerFrames(int count)
{
    const QStringList &products = gdaxBenchProducts();
    QVector<QString> frames;
    frames.reserve(count);
    // Stamped around the clock, minutes before now: the feed takes a ticker's time only within
    // a day of the clock (older frames would reach no chart), so fixed dates from the past
    // would measure a path the program never runs with live prices.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-600);
    for (int i = 0; i < count; ++i) {
        const QJsonObject ticker{
            {"type", "ticker"},
            {"trade_id", 31044826 + i},
            {"sequence", 4778327617.0 + i},
            {"time", start.addMSecs(qint64(i) * 37).toString(Qt::ISODateWithMs)},
            {"product_id", products.at(i % products.size())},
            {"price", QString::number(13560.01 + (i % 100) * 0.01, 'f', 2)},
            {"open_24h", "13802.00000000"},
            {"volume_24h", "21458.78612338"},
            {"low_24h", "13400.00000000"},
            {"high_24h", "14000.00000000"},
            {"volume_30d", "731024.99432514"},
            {"best_bid", "13560.00"},
            {"best_ask", "13560.01"},
            {"side", (i & 1) ? "buy" : "sell"},
            {"last_size", QString::number(0.001 * (1 + i % 500), 'f', 8)},
        };
        frames.append(QString::fromUtf8(QJsonDocument(ticker).toJson(QJsonDocument::Compact)));
    }
    return frames;
}
