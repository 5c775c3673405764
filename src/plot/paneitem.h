#pragma once

// What a chart pane asks of the items on it beyond the toolkit's own virtuals: editing
// flags, selection, the hit test, the selection frame, following the bar series, and the
// chart symbol an item belongs to. The toolkit's item base cannot grow these, so chart
// items (markers here, drawings, text labels and shapes in the drawing tools) add this
// base next to their toolkit class and override what they have; the pane and its editor
// only ever talk to this base, so the drawing tools sit above the plot library without
// the pane knowing their classes.

#include <QSharedPointer>
#include <QtGlobal>

class QPainter;
class QPointF;
class QRectF;
class QString;
class QwtPlotItem;
class QwtScaleMap;
class TACandles;

class PaneItem
{
public:
    // Editing flags of an item, the same bits for every kind.
    enum Flag : int {
        Movable = 0x1,   // takes part in the item editor's hit test
        Selectable = 0x2
    };

    virtual ~PaneItem();

    // The pane side of a toolkit item, or null for an item that has none (grids, curves).
    static PaneItem *of(QwtPlotItem *item);
    static const PaneItem *of(const QwtPlotItem *item);

    virtual int flags() const;
    virtual bool isSelected() const;
    // Takes effect only where the item allows it; the item tells its pane's editor.
    virtual void setSelected(bool on);
    // Whether a canvas point lies on the item, with the canvas maps of the item's axes.
    virtual bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const;
    // Painted by the pane over the canvas for a selected item; items that mark their own
    // selection while drawing leave it empty.
    virtual void drawSelection(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, bool hovered) const;
    // Re-derives bar positions from stored times after the bar series changed, after the
    // item was added and after the editor moved it.
    virtual void syncToSamples(const QSharedPointer<TACandles> &candles);
    // Whether removing the drawings of a chart symbol removes this item.
    virtual bool belongsToSymbol(const QString &symbol) const;
    // Whether the item's picture follows only from its own state, its scale maps, the canvas'
    // size and the pane's settings (each of which replots the pane when it changes), never
    // from the bars a live tick writes. Such items at the bottom of a pane are kept painted
    // between replots instead of being drawn again into every live tick's strip.
    virtual bool picturedFromOwnState() const;
    // Differs after each change of the item, and from every other item's: a kept picture of
    // the item stands while its stamp does.
    quint64 changeStamp() const { return m_stamp; }

protected:
    PaneItem();
    PaneItem(const PaneItem &);
    PaneItem &operator=(const PaneItem &);

    // For the toolkit's change notice of an item whose picture is kept.
    void stampChange();

private:
    quint64 m_stamp;
};
