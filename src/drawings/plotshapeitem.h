#pragma once

// A free-form filled shape of the drawing tools (type 1106), drawn in plot coordinates
// (x = bar index, y = price). The times of the bars under its left and right edges keep it
// on its bars: when the series changes it is stretched or shrunk in x to span the bars of
// those times again, keeping its vertical form.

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
    PlotShapeItem(const QSharedPointer<TACandles> &candles, const QPainterPath &path, double time1, double time2);

    int rtti() const override;

    // The shape becomes the path; the times follow its left and right edges.
    void setShapeAndTimes(const QPainterPath &path);
    // A path with the times (ms) of its left and right edges given.
    void setPath(const QPainterPath &path, double time1, double time2, const QSharedPointer<TACandles> &candles);
    // A polygon of corners given as (bar time in ms, price).
    void setTimePoints(const QVector<QPointF> &points, const QSharedPointer<TACandles> &candles);

    double time1() const { return m_time1; }
    double time2() const { return m_time2; }
    double barIndex1() const { return m_index1; }
    double barIndex2() const { return m_index2; }
    QPainterPath basePath() const { return m_basePath; }

    // Re-fits the shape between the bars of its two times.
    void syncToSamples(const QSharedPointer<TACandles> &candles) override;

private:
    void setPathOnly(const QPainterPath &path);

    QSharedPointer<TACandles> m_candles;
    double m_time1 = 0.0;
    double m_time2 = 0.0;
    double m_index1 = 0.0;
    double m_index2 = 0.0;
    QPainterPath m_basePath;
};
