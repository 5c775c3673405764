#pragma once

// Axis labels of the bar charts whose bars stand at x = 0, 1, 2, ...: one text per bar
// (BarChartScaleDraw) or one date per bar (BarChartDateScaleDraw). A tick between bars
// takes the label of the nearest bar, halves upward; ticks beyond the bars stay empty.

#include <QStringList>
#include <QVector>

#include <qwt_date_scale_draw.h>
#include <qwt_scale_draw.h>

class BarChartScaleDraw : public QwtScaleDraw
{
public:
    explicit BarChartScaleDraw(const QStringList &labels);

    QwtText label(double value) const override;

private:
    QStringList m_labels;
};

class BarChartDateScaleDraw : public QwtDateScaleDraw
{
public:
    // positions: one date per bar index, milliseconds since the epoch.
    BarChartDateScaleDraw(const QVector<double> &positions, Qt::TimeSpec timeSpec);

    // Labels in the draw's own format for that interval type (a QwtDate::IntervalType).
    void setIntervalFormat(int intervalType);

    QwtText label(double value) const override;

private:
    QVector<double> m_positions;
    QString m_format;
};

// The bar index nearest to value, halves upward; -1 when it is outside [0, count).
int barIndex(double value, int count);
