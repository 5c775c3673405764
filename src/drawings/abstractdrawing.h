#pragma once

// The base of every drawing tool: a plot item of type 1100 that belongs to one chart symbol,
// can be selected and follows its bars when the series changes.

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <qwt_plot_item.h>

#include "plot/paneitem.h"

class QPainter;
class QRectF;
class QwtScaleMap;
class TACandles;

namespace drawingobjects {

// Flags are PaneItem's: Movable takes part in the item editor's hit test, Selectable lets
// the drawing be selected. Both are set on a new drawing.
class AbstractDrawing : public QwtPlotItem, public PaneItem
{
public:
    AbstractDrawing();
    ~AbstractDrawing() override;

    int rtti() const override;
    void setVisible(bool on) override;

    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }

    int flags() const override { return m_flags; }
    void setFlag(int flag, bool on);

    bool isSelected() const override { return m_selected; }
    // Selects only a selectable, visible drawing; the pane's item editor hears of it.
    void setSelected(bool on) override;

    // Re-derives the anchors' bar indexes from their times.
    void syncToSamples(const QSharedPointer<TACandles> &candles) override;
    // Whether a canvas point lies on the drawing.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // The bounding box and handles (drawDrawingSelection).
    void drawSelection(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                       const QRectF &canvasRect, bool hovered) const override;
    bool belongsToSymbol(const QString &symbol) const override { return m_chartSymbol == symbol; }

    // The type number the factory builds the class by, and its type key ("trend", "hline").
    virtual int drawingType() const { return -1; }
    virtual QString typeKey() const { return QString(); }

    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush &brush);
    int drawingOptions() const { return m_drawingOptions; }
    void setDrawingOptions(int options) { m_drawingOptions = options; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }

    // The three anchors as "p1" .. "p3", each a (time in ms, value) point.
    QVariantMap points() const;
    // Anchors from such a map; each anchor's bar follows its time in the series. A value of
    // another form changes nothing.
    void setPoints(const QVariant &points, const TACandles &candles);
    // (bar index, value) of anchor 0 to 2.
    QPointF anchorPosition(int anchor) const;

    // The drawing record. Format 5 keeps times in seconds (the chart file), any other format
    // milliseconds.
    virtual QVariantMap toMap(int format) const;
    virtual void fromMap(const QVariantMap &map, const TACandles &candles);

private:
    static constexpr int kAnchors = 3;

    QString m_chartSymbol;
    QPen m_pen;
    QBrush m_brush;
    int m_drawingOptions = 0;
    bool m_locked = false;
    QPointF m_anchors[kAnchors];
    double m_anchorIndexes[kAnchors] = {0.0, 0.0, 0.0};
    int m_flags = Movable | Selectable;
    bool m_selected = false;
};

} // namespace drawingobjects

// Paints a selected drawing's bounding box and its 8 x 8 pixel handles in the palette's
// highlight colours (swapped when hovered).
void drawDrawingSelection(const QwtPlotItem *item, QPainter *painter, const QwtScaleMap &xMap,
                          const QwtScaleMap &yMap, const QRectF &canvasRect, bool hovered);
