#pragma once

// Labels of a chart pane's time axis. The axis runs in bar indexes; each label is the time of
// the bar nearest to its tick, taken from the chart's bar series (extrapolated left of the
// first and right of the last bar), written in the chart's time zone with a format that
// suits the interval unit. The label under the pointer is drawn highlighted.
//
// Without bars (a pane not yet following the series, a symbol between its old bars and its
// new ones, a symbol the feed does not know) the axis writes no times: a bar index read as
// milliseconds is a time around 1 Jan 1970. The axis keeps the height of its labels, so the
// panes above it do not move when the bars arrive.

#include <QBrush>
#include <QMap>
#include <QPen>
#include <QSharedPointer>
#include <QString>
#include <QTimeZone>

#include <qwt_scale_draw.h>

#include "marketdata/marketdatatypes.h"

class TACandles;

class TimeScaleDraw : public QwtScaleDraw
{
public:
    TimeScaleDraw();
    ~TimeScaleDraw() override;

    // For owners that change what the labels depend on behind the axis' back, such as the
    // bars of the shared series.
    using QwtAbstractScaleDraw::invalidateCache;

    QSharedPointer<TACandles> candles() const { return m_candles; }
    void setCandles(const QSharedPointer<TACandles> &candles);

    void setIntervalType(cxdata::marketdata::DataIntervalType type);
    QString currentFormat() const { return m_currentFormat; }
    // The format of an interval unit, "d MMM hh:mm" for a unit without one of its own.
    QString labelFormat(cxdata::marketdata::DataIntervalType type) const;

    // A Qt::TimeSpec; with Qt::TimeZone the labels use timeZone().
    int timeSpec() const { return m_timeSpec; }
    void setTimeSpec(int spec);
    QTimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const QTimeZone &zone);

    // The pointer's x in bar indexes; 0 means no pointer.
    double cursorValue() const { return m_cursorValue; }
    void setCursorValue(double value);
    QBrush cursorBrush() const { return m_cursorBrush; }
    QPen cursorPen() const { return m_cursorPen; }
    // The pen follows the brush so that the highlighted text stays readable.
    void setCursorBrush(const QBrush &brush);

    // The time of the bar at x; NaN when there are no bars to look it up in.
    double timeAt(double value) const;

    void draw(QPainter *painter, const QPalette &palette) const override;
    // Empty where there is no time (no bars, a time beyond what a date holds).
    QwtText label(double value) const override;
    double extent(const QFont &font) const override;

private:
    bool hasBars() const;
    // The label of a time (milliseconds since the epoch); empty beyond what a date holds.
    QString textAt(double time) const;
    void drawCursorLabel(QPainter *painter) const;

    QSharedPointer<TACandles> m_candles;
    QMap<cxdata::marketdata::DataIntervalType, QString> m_labelFormats;
    QString m_currentFormat;
    double m_cursorValue = 0.0;
    QBrush m_cursorBrush;
    QPen m_cursorPen;
    QTimeZone m_timeZone;
    int m_timeSpec = Qt::LocalTime;
};
