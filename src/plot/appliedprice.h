#pragma once

// Derived price series of the bars, one value per bar, for the studies that are computed on
// something other than a plain open, high, low or close (Orvane::AppliedPrice 4 to 6).

#include <QVector>

#include "plot/orvane.h"

class TACandles;

// (high + low) / 2
QVector<double> medianPrice(const TACandles &candles);
// (high + low + close) / 3
QVector<double> typicalPrice(const TACandles &candles);
// (high + low + close + close) / 4
QVector<double> weightedClose(const TACandles &candles);

// The series of the given applied price: the bars' own vector (shared, not copied) for
// close, open, high and low, a computed one for the others; the closes for an unknown value.
QVector<double> appliedPriceSeries(const TACandles &candles, Orvane::AppliedPrice price);

// For a live tick: brings a computed series (median, typical, weighted) that was made from
// the same bars before bar `from` up to date, rewriting only the values from `from` on, with
// the values appliedPriceSeries would give. False, with nothing done, for a plain price.
bool refreshAppliedPriceTail(const TACandles &candles, Orvane::AppliedPrice price, QVector<double> *series,
                             int from);
