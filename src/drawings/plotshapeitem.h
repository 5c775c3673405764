#pragma once

// A filled shape of the drawing tools (type 1106). Its corners are kept as bar times and
// prices, so the shape follows its bars when the series changes.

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
    // Rebuilds the shape from the stored times; a corner whose time the series cannot
    // place leaves the shape as it is.
    void syncToSamples(const QSharedPointer<TACandles> &candles) override;

private:
    QVector<QPointF> m_timePoints;
};
