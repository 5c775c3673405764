/*
 * Brackets each write to the shared candles with barsAboutToChange() and barsChanged().
 * setLastBar() and reset() send both themselves, while beginChange() leaves the second to the
 * caller's endChange(), so the two must be paired. The candles object is created once and only its
 * contents change, which keeps earlier handles valid.
 */
#include "marketdata/barseries.h"

BarSeries::BarSeries(QObject *parent)
    : QObject(parent)
    , m_bars(QSharedPointer<TACandles>::create())
{
    qRegisterMetaType<BarSeries::Change>("BarSeries::Change");
}

BarSeries::~BarSeries() = default;

bool BarSeries::setLastBar(double open, double high, double low, double close, double volume)
{
    TACandles &bars = *m_bars;
    const int n = bars.size();
    // With no bars or uneven columns, the last index might not exist in every column, so nothing
    // is written or announced.
    if (n == 0 || !bars.columnsAligned())
        return false;
    const int i = n - 1;
    // Values already in place are not announced: the readers would let go of their columns
    // and take them back for nothing.
    if (TACandles::holds(bars.open, i, open) && TACandles::holds(bars.high, i, high)
        && TACandles::holds(bars.low, i, low) && TACandles::holds(bars.close, i, close)
        && TACandles::holds(bars.volume, i, volume))
        return false;
    // Must precede the first write, so that readers can release their columns in time.
    emit barsAboutToChange();
    TACandles::writeIfDifferent(bars.open, i, open);
    TACandles::writeIfDifferent(bars.high, i, high);
    TACandles::writeIfDifferent(bars.low, i, low);
    TACandles::writeIfDifferent(bars.volume, i, volume);
    TACandles::writeIfDifferent(bars.close, i, close);
    emit barsChanged(Change::LastBar);
    return true;
}

void BarSeries::reset(const TACandles &bars)
{
    emit barsAboutToChange();
    *m_bars = bars;
    emit barsChanged(Change::Reset);
}

TACandles &BarSeries::beginChange()
{
    emit barsAboutToChange();
    return *m_bars;
}

void BarSeries::endChange(Change change)
{
    emit barsChanged(change);
}
