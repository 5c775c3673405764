#pragma once

// The base of every drawing tool: a plot item of type 1100 that belongs to one chart symbol,
// can be selected and follows its bars when the series changes.

#include <QSharedPointer>
#include <QString>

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

private:
    QString m_chartSymbol;
    int m_flags = Movable | Selectable;
    bool m_selected = false;
};

} // namespace drawingobjects

// Paints a selected drawing's bounding box and its 8 x 8 pixel handles in the palette's
// highlight colours (swapped when hovered).
void drawDrawingSelection(const QwtPlotItem *item, QPainter *painter, const QwtScaleMap &xMap,
                          const QwtScaleMap &yMap, const QRectF &canvasRect, bool hovered);
