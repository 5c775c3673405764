#pragma once

// The moving-average kernels of the built-in studies, and the window extremes some of them
// scan. Every result is aligned with its input (index 0 = oldest bar) with zeros where no
// value is computed yet.
//
// The averages keep their established alignment: the first value stands at index n, not
// n - 1, and the exponential average is seeded there with the mean of the first n values
// (values[n] itself never enters the seed). Saved studies and their users rely on these
// numbers, so they are kept exactly.
//
// Each kernel has an incremental form (...From) that brings an earlier result up to date for
// a series whose values before `from` are unchanged, recomputing only from `from` on. A
// full calculation is the same code with from = 0, so a live update of the last bar gives
// bit for bit the numbers of a full recalculation.

#include <QVector>

class TACandles;

// Average of the last n values, summed afresh for each index (newest first). Empty when the
// series has n values or fewer, or n < 1.
QVector<double> simpleMovingAverage(const QVector<double> &values, int period);
// Seeded at index n with the mean of values[0..n-1], then r[i] = (v[i] - r[i-1]) * 2/(n+1)
// + r[i-1]. Empty when the series has n values or fewer, or n < 1.
QVector<double> exponentialMovingAverage(const QVector<double> &values, int period);
// Type 0 simple, 1 exponential; any other type gives an empty vector.
QVector<double> movingAverage(const QVector<double> &values, int period, int type);
// The average of the bars' closes (source 0 and unknown sources), opens (1), highs (2) or
// lows (3).
QVector<double> movingAverageOf(const TACandles &candles, int period, int type, int source);

// Incremental forms: *result holds the kernel's output for a series that agrees with
// `values` before index `from` (or is empty, or from <= 0: then everything is computed).
// *result should not be shared with anyone else, or the first write copies it.
void simpleMovingAverageFrom(const QVector<double> &values, int period, QVector<double> *result, int from);
void exponentialMovingAverageFrom(const QVector<double> &values, int period, QVector<double> *result, int from);
void movingAverageFrom(const QVector<double> &values, int period, int type, QVector<double> *result, int from);

// Sizes a result vector for `count` values, zeros in every new entry, and returns the first
// index a calculation has to redo: 0 with a fresh vector (from <= 0 or an empty result,
// which is then replaced rather than written, so a copy shared elsewhere is never copied),
// else `from` cut to the part the old result covered.
int prepareResult(QVector<double> *result, int count, int from);

// Window extremes of values[0 .. count-1]: out[i - from], for every i in [from, count), is the
// least (windowLowest) or greatest (windowHighest) of values[i - period + 1 .. i], or of
// values[0 .. i] while i < period - 1. Linear in the number of indexes plus one window,
// whatever the period. Values that are not numbers make their windows' extremes unspecified.
void windowLowest(const double *values, int count, int period, int from, double *out);
void windowHighest(const double *values, int count, int period, int from, double *out);
