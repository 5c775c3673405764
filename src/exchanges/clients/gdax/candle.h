#pragma once

// GDAX candle records and the decoding of a candles answer. The answer is a JSON array of
// [time, low, high, open, close, volume] rows, newest first; decoding keeps the rows inside
// the asked window and gives them oldest first.

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/gdaxcandle.h"

namespace gdax {

struct CandleRequest
{
    QString productId;     // e.g. "BTC-USD"
    QDateTime start;       // first candle wanted; null for no lower bound
    QDateTime end;         // upper bound (exclusive); null for none
    qint64 granularity = 0; // candle length in seconds
};

// One candle in the exchange's own field order: the shape the adapters' bar merge takes, so
// an answer is decoded once and never copied into another record.
using Candle = ::GdaxCandle;

struct PriceHistoryResponse
{
    QString requestId;
    QVector<Candle> candles; // ascending by time
};

struct CandleDecodeResult
{
    QVector<Candle> candles; // ascending by time
    // Not empty when the answer as a whole is not a list of candles (invalid JSON, another
    // kind of value); there are no candles then.
    QString error;
    // Rows of a list that were not candles (wrong types, a time that is no time); skipped.
    int droppedRows = 0;
};

// Rows outside [request.start, request.end) are left out without counting as dropped.
CandleDecodeResult decodeCandles(const QJsonDocument &document, const CandleRequest &request);
// The same from the raw body; a body that is not JSON gives an error.
CandleDecodeResult decodeCandles(const QByteArray &body, const CandleRequest &request);

// Registers the records under their qualified names; safe to call any number of times.
void registerGdaxMetaTypes();

} // namespace gdax

Q_DECLARE_METATYPE(gdax::CandleRequest)
Q_DECLARE_METATYPE(gdax::PriceHistoryResponse)
