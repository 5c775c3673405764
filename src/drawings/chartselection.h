#pragma once

// What the user last picked with a drawing tool on any pane of a chart: a point, a
// rectangle or a list of points in plot coordinates, each through the magnet snap. The chart
// window owns one, connects every pane's picker to it and builds its tool request from
// toVariantMap() when selectionMade() arrives.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <QVector>

#include <qwt_plot.h>

class ChartSelection : public QObject
{
    Q_OBJECT

public:
    explicit ChartSelection(QObject *parent = nullptr);

    // Connects the picker's three selected() signals to the saveSelection slots.
    void connectPicker(QObject *picker);
    // {"p1": first point, "p2": ..., } in picking order; empty when nothing is stored.
    QVariantMap toVariantMap() const;
    QVector<QPointF> points() const { return m_points; }
    // The pane whose picker sent the last selection, null once that pane is gone.
    QwtPlot *plot() const { return m_plot; }

Q_SIGNALS:
    void selectionMade();

public Q_SLOTS:
    void saveSelection(const QPointF &pos);
    // Stored as top-left, then bottom-right.
    void saveSelection(const QRectF &rect);
    void saveSelection(const QVector<QPointF> &points);

private:
    void updatePlot();
    void store(const QVector<QPointF> &points);

    QVector<QPointF> m_points;
    QPointer<QwtPlot> m_plot;
};

namespace drawingobjects {

// Which toolbar options a drawing type or tool number offers; false for every other number.
bool supportsExtendLeft(int type);
bool supportsExtendRight(int type);
bool supportsFill(int type);
bool supportsLevels(int type);
bool isSymbolMarkerTool(int type);

} // namespace drawingobjects
