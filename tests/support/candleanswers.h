#pragma once

// Answers of the candle services, generated from the request, for loopback HTTP servers:
// GDAX's candles, Cryptowatch's OHLC, Bitfinex's candles and Binance's klines. Every candle of the grid that overlaps the asked
// window is there, the one still forming included; "now" is the process clock's time, so
// a test that drives the clock gets candles up to its own present.
//
// Prices follow the candle's index on its grid (start / length): open 100 + index % 10,
// close open + 0.5, high close + 1, low open - 1, volume 1.

#include <QtGlobal>

#include "support/loopbackhttpserver.h"

namespace candleanswers {

double openOf(qint64 startSeconds, qint64 lengthSeconds);

// [time, low, high, open, close, volume] rows, newest first, at the asked granularity
// between "start" and "end" (at most 300 rows back from the end when "start" is missing).
LoopbackHttpServer::Response gdaxCandles(const LoopbackHttpServer::Request &request);

// {"result": {"<period>": [[close time, open, high, low, close, volume, quote volume], ...]}}
// for each asked period, between "after" and "before", oldest first.
LoopbackHttpServer::Response cryptowatchOhlc(const LoopbackHttpServer::Request &request);

// Bitfinex's "/v2/candles/trade:<code>:<symbol>/hist": [[start ms, open, close, high, low,
// volume], ...], newest first, between "start" and "end" (ms; the end defaults to now), at
// most "limit" rows (120 when absent, 1000 at most).
LoopbackHttpServer::Response bitfinexCandles(const LoopbackHttpServer::Request &request);

// Binance's "/api/v1/klines": [[start ms, "open", "high", "low", "close", "volume", close ms],
// ...], oldest first, between "startTime" and "endTime" (ms), at most "limit" rows (500 when
// absent), the newest ones.
LoopbackHttpServer::Response binanceKlines(const LoopbackHttpServer::Request &request);

} // namespace candleanswers
