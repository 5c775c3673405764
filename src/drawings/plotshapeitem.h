#pragma once

// A filled shape of the drawing tools (type 1106). Its corners are kept as bar times and
// prices, so the shape follows its bars when the series changes.

#include <QPainterPath>
#include <QPointF>
#include <QSharedPointer>
#include <QVector>

#include <qwt_plot_shapeitem.h>

#include "plot/paneitem.h"

class TACandles;

class PlotShapeItem : public QwtPlotShapeItem, public PaneItem
{
public:
    PlotShapeItem();

    int rtti() const override;

    // Corners as (bar time in ms, price).
    QVector<QPointF> timePoints() const { return m_timePoints; }
    void setTimePoints(const QVector<QPointF> &points, const QSharedPointer<TACandles> &candles);
    // A free path in (bar index, price) that spans the two bar times; it moves with the
    // bar of the first time when the series changes.
    void setPath(const QPainterPath &path, double time1, double time2, const QSharedPointer<TACandles> &candles);
    // The times (ms) of the shape's left and right ends.
    double time1() const { return m_time1; }
    double time2() const { return m_time2; }
    // Rebuilds the shape from the stored times; a corner whose time the series cannot
    // place leaves the shape as it is.
    void syncToSamples(const QSharedPointer<TACandles> &candles) override;

private:
    QVector<QPointF> m_timePoints;
    double m_time1 = 0.0;
    double m_time2 = 0.0;
    // For a free path: the bar index its first time had when the path was last placed.
    double m_pathIndex = 0.0;
    bool m_freePath = false;
};
