#include "plot/abstractbardata.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "marketdata/tacandles.h"
#include "plot/seriesindex.h"

AbstractBarData::~AbstractBarData() = default;

void AbstractBarData::invalidateBoundingRect() const
{
    d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
}

// The four price series are meant to be equally long; should a caller have edited one to
// another length, the series ends where the shortest does instead of reading past it.
size_t AbstractBarData::size() const
{
    const int n = std::min({m_open.size(), m_high.size(), m_low.size(), m_close.size()});
    return size_t(n);
}

QwtOHLCSample AbstractBarData::sample(size_t i) const
{
    const int k = int(i);
    const double o = m_open.at(k);
    const double h = m_high.at(k);
    const double l = m_low.at(k);
    const double c = m_close.at(k);
    if (m_skipInvalid && (std::isnan(o) || std::isnan(c) || std::isnan(h) || std::isnan(l)))
        return QwtOHLCSample(0.0, 0.0, 0.0, 0.0, 0.0);
    return QwtOHLCSample(double(k), o, h, l, c);
}

// As with the line series: the rectangle carries the vertical extent of the visible bars
// (top = lowest low, bottom = highest high), and its horizontal sides are stored the wrong
// way round so that its negative width keeps the library's auto-scaling off the time axis
// and makes it rebuilt, over the visible bars only, whenever it is asked for.
QRectF AbstractBarData::boundingRect() const
{
    if (d_boundingRect.width() < 0.0 && size() != 0) {
        d_boundingRect.setRight(m_firstVisible);
        d_boundingRect.setLeft(m_lastVisible);
        d_boundingRect.setBottom(maximum(m_firstVisible, m_lastVisible));
        d_boundingRect.setTop(minimum(m_firstVisible, m_lastVisible));
    }
    return d_boundingRect;
}

void AbstractBarData::setRectOfInterest(const QRectF &rect)
{
    const int first = seriesindex::roundHalfUp(rect.left());
    const int last = seriesindex::roundHalfUp(rect.right());
    if (first == m_firstVisible && last == m_lastVisible)
        return;
    m_firstVisible = first;
    m_lastVisible = last;
    invalidateBoundingRect();
}

double AbstractBarData::timeAt(int index) const
{
    if (index < 0 || index >= m_timestamp.size())
        return 0.0;
    return m_timestamp.at(index);
}

QVariantMap AbstractBarData::valueMap(int index) const
{
    QVariantMap map;
    if (index < 0 || index >= m_timestamp.size() || index >= int(size()))
        return map;
    map.insert(QStringLiteral("open"), m_open.at(index));
    map.insert(QStringLiteral("high"), m_high.at(index));
    map.insert(QStringLiteral("low"), m_low.at(index));
    map.insert(QStringLiteral("close"), m_close.at(index));
    map.insert(QStringLiteral("timestamp"),
               QDateTime::fromMSecsSinceEpoch(qint64(m_timestamp.at(index)), Qt::LocalTime));
    map.insert(QStringLiteral("volume"), index < m_volume.size() ? m_volume.at(index) : 0.0);
    return map;
}

namespace {

// The extreme of v over [first, end) by `better`, skipping values that are not numbers; 0
// when none is left. Strict comparison keeps the first of equal extremes.
template <typename Better>
double extreme(const QVector<double> &v, int first, int end, int size, Better better)
{
    if (size == 0)
        return 0.0;
    first = std::max(first, 0);
    end = std::min(end, size);
    const double *p = v.constData();
    bool found = false;
    double best = 0.0;
    for (int i = first; i < end; ++i) {
        const double x = p[i];
        if (std::isnan(x))
            continue;
        if (!found || better(x, best)) {
            best = x;
            found = true;
        }
    }
    return best;
}

} // namespace

double AbstractBarData::maximum(int first, int end) const
{
    return extreme(m_high, first, end, int(size()), [](double a, double b) { return a > b; });
}

double AbstractBarData::minimum(int first, int end) const
{
    return extreme(m_low, first, end, int(size()), [](double a, double b) { return a < b; });
}

QPair<double, double> AbstractBarData::valueRange(int first, int end) const
{
    return qMakePair(minimum(first, end), maximum(first, end));
}

// CandlestickData -------------------------------------------------------------------------

CandlestickData::~CandlestickData() = default;

void CandlestickData::setSamples(const TACandles &candles)
{
    invalidateBoundingRect();
    m_open = candles.open;
    m_high = candles.high;
    m_low = candles.low;
    m_close = candles.close;
    m_timestamp = candles.timestamp;
    m_volume = candles.volume;
}

// HeikinAshiData --------------------------------------------------------------------------

HeikinAshiData::~HeikinAshiData() = default;

void HeikinAshiData::setSamples(const TACandles &candles)
{
    invalidateBoundingRect();

    const int n = std::min({candles.open.size(), candles.high.size(), candles.low.size(),
                            candles.close.size(), candles.timestamp.size()});
    QVector<double> open(n), high(n), low(n), close(n), time(n);
    const double *O = candles.open.constData();
    const double *H = candles.high.constData();
    const double *L = candles.low.constData();
    const double *C = candles.close.constData();
    const double *T = candles.timestamp.constData();
    double *ho = open.data();
    double *hh = high.data();
    double *hl = low.data();
    double *hc = close.data();
    double *ht = time.data();

    for (int i = 0; i < n; ++i) {
        hc[i] = (H[i] + O[i] + L[i] + C[i]) * 0.25;
        ht[i] = T[i];
        // Each bar's open follows from the previous Heikin-Ashi bar. After a bar with a price
        // that is not a number there is no previous bar to follow, and carrying the gap on
        // would blank every later bar: the next bar starts afresh, as the first one does.
        const bool seed = i == 0 || std::isnan(ho[i - 1]) || std::isnan(hc[i - 1]);
        if (seed) {
            ho[i] = O[i];
            hh[i] = H[i];
            hl[i] = L[i];
        } else {
            ho[i] = (ho[i - 1] + hc[i - 1]) * 0.5;
            hh[i] = std::max(H[i], std::max(ho[i], hc[i]));
            hl[i] = std::min(L[i], std::min(ho[i], hc[i]));
        }
    }

    m_open = open;
    m_high = high;
    m_low = low;
    m_close = close;
    m_timestamp = time;
    m_volume = candles.volume;
}
