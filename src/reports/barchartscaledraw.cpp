/*
 * Labels bar chart ticks by turning the tick value into a bar index with barIndex(), then looking
 * up a text or a date at that index. An index of -1 gives an empty label.
 */
#include "reports/barchartscaledraw.h"

#include <cmath>

#include <qwt_date.h>
#include <qwt_text.h>

int barIndex(double value, int count)
{
    // With floor, 1.5 gives 2 and -0.5 gives 0, where std::round would give -1.
    const double rounded = std::floor(value + 0.5);
    // Checked while still a double, because converting NaN or an oversized value to int is
    // undefined.
    if (!std::isfinite(rounded) || rounded < 0 || rounded >= count)
        return -1;
    return int(rounded);
}

BarChartScaleDraw::BarChartScaleDraw(const QStringList &labels) : m_labels(labels)
{
    enableComponent(QwtAbstractScaleDraw::Ticks, false);
}

QwtText BarChartScaleDraw::label(double value) const
{
    const int index = barIndex(value, m_labels.size());
    return index < 0 ? QwtText() : QwtText(m_labels.at(index));
}

BarChartDateScaleDraw::BarChartDateScaleDraw(const QVector<double> &positions, Qt::TimeSpec timeSpec)
    : QwtDateScaleDraw(timeSpec), m_positions(positions)
{
}

void BarChartDateScaleDraw::setIntervalFormat(int intervalType)
{
    m_format = dateFormat(static_cast<QwtDate::IntervalType>(intervalType));
    // Labels cached in the former format would otherwise still be drawn.
    invalidateCache();
}

QwtText BarChartDateScaleDraw::label(double value) const
{
    const int index = barIndex(value, m_positions.size());
    if (index < 0)
        return QwtText();
    const QDateTime time = QwtDate::toDateTime(m_positions.at(index), timeSpec());
    return QwtText(QwtDate::toString(time, m_format, QwtDate::FirstThursday));
}
