#pragma once

// The base of every drawing tool: a plot item of type 1100 that belongs to one chart symbol,
// can be selected, reshaped by its handles and follows its bars when the series changes.
//
// Anchors are held twice: as (bar index, value) for painting and as the time of the bar for
// surviving a change of the bar series. Setting an anchor from a bar index takes the time of
// bar trunc(index); a change of series recomputes the index from the time.

#include <QPainterPath>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <qwt_graphic.h>
#include <qwt_plot_curve.h>

#include "plot/paneitem.h"

class QLineF;
class QPainter;
class QRectF;
class QwtScaleMap;
class TACandles;

namespace drawingobjects {

// One editing handle of a drawing. Derived handles carry time 0.
struct DrawingHandle
{
    double time = 0.0;
    double value = 0.0;
    double barIndex = 0.0;
    bool visible = true;
};

// The record form of a drawing's points: the map {"p1", "p2", "p3"} of the fixed-anchor
// drawings or the list of the point-list drawings, each point (time in ms, value).
// value(key) reads one point of the map form.
class DrawingPoints : public QVariant
{
public:
    DrawingPoints() = default;
    DrawingPoints(const QVariant &points)
        : QVariant(points)
    {
    }
    using QVariant::value;
    QVariant value(const QString &key) const { return toMap().value(key); }
};

class AbstractDrawing : public QwtPlotCurve, public PaneItem
{
public:
    // Attribute bits; Editable and Selectable are the pane's Movable and Selectable.
    enum Attribute : int {
        Editable = PaneItem::Movable,
        Selectable = PaneItem::Selectable,
        Filled = 0x10
    };
    // Option bits as held (the saved form differs, see toMap).
    enum Option : int {
        ExtendRight = 0x2,
        ExtendLeft = 0x8,
        LevelsOwnStyle = 0x10
    };
    static constexpr int kHandleCount = 8;

    AbstractDrawing();
    ~AbstractDrawing() override;

    int rtti() const override;
    void setVisible(bool on) override;
    // Stamped for the pane that keeps the drawing's picture between replots.
    void itemChanged() override;
    // The box of the handles as they are now. The curve's own box is cached by its point
    // data, which the handles are written into in place, so it would stay where the drawing
    // was when first asked.
    QRectF boundingRect() const override;

    // ---- the class's own behaviour
    virtual int drawingType() const { return -1; }
    virtual QString typeKey() const { return QString(); }
    // The outline in plot coordinates, framed when the drawing is selected. By default the
    // rectangle of the item's bounding box.
    virtual QPainterPath shape() const;
    // Re-derives the anchors' bar indexes from their times.
    virtual void syncToSamples(const TACandles &candles);
    // Index of the first handle whose canvas position lies in the 8 x 8 box around the
    // point, or -1.
    virtual int handleAt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const;
    // Moves every anchor by (bars, value); each anchor takes the time of its new bar.
    virtual void moveBy(const QPointF &delta, const TACandles &candles);
    // The drawing record. Format 5 keeps times in seconds (the chart file), any other format
    // milliseconds.
    virtual QVariantMap toMap(int format) const;
    // Reads a record. A record whose anchors hold values that are not finite or times no
    // millisecond clock can hold is refused: false, one warning, the drawing unchanged.
    virtual bool fromMap(const QVariantMap &map, const TACandles &candles);
    void moveHandle(int handle, const QPointF &pos, const TACandles &candles);
    // Drags a handle to (bar index, value); a handle outside 0-7 changes nothing.
    virtual void moveHandle(int handle, double x, double y, const TACandles &candles);
    // The anchors as {"p1", "p2", "p3"} of (time in ms, value); point-list drawings give a
    // list instead.
    virtual DrawingPoints points() const;
    // Anchors from such a map, each bar following its time. Another form changes nothing.
    virtual void setPoints(const QVariant &points, const TACandles &candles);
    // Anchors 1, 1-2 or 1-3 from (bar index, value) points; another count changes nothing.
    virtual void setPoints(const QVector<QPointF> &points, const TACandles &candles);
    // The handles the class offers, in handle order.
    virtual QVector<DrawingHandle> handles() const;
    // Canvas positions of the visible handles, in handle order.
    virtual QVector<QPointF> handlePositions(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                             const QRectF &canvasRect) const;
    virtual void drawGraphic(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                             const QRectF &canvasRect, int from, int to) const;
    // The canvas rectangle spanned by anchors 1 and 2, normalised.
    virtual QRectF screenRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const;
    virtual void updateShape() {}
    virtual int anchorCount() const { return 2; }

    // ---- the pane's side
    int flags() const override { return m_attributes; }
    bool isSelected() const override { return m_selected; }
    // Selects only a selectable, visible drawing; the pane's item editor hears of it.
    void setSelected(bool on) override;
    void syncToSamples(const QSharedPointer<TACandles> &candles) override;
    // By default the item's bounding box grown by 4 pixels.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    void drawSelection(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                       const QRectF &canvasRect, bool hovered) const override;
    bool belongsToSymbol(const QString &symbol) const override { return m_chartSymbol == symbol; }
    // Anchors, levels and texts are the drawing's own; bars are read only when it is edited
    // or the series is reset, and each of those goes through a change notice.
    bool picturedFromOwnState() const override { return true; }
    // The hit test or a handle under the point (the hover highlighter's test).
    bool isHit(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const;

    QPointF point1() const { return anchor(0); }
    QPointF point2() const { return anchor(1); }
    QPointF point3() const { return anchor(2); }
    void setPoint1(const QPointF &indexValue, const TACandles &candles) { setAnchor(0, indexValue, candles); }
    void setPoint2(const QPointF &indexValue, const TACandles &candles) { setAnchor(1, indexValue, candles); }
    void setPoint3(const QPointF &indexValue, const TACandles &candles) { setAnchor(2, indexValue, candles); }
    // (bar index, value) of anchor 0 to 2; a null point for any other number.
    QPointF anchorPosition(int anchor) const;
    double anchorTime(int anchor) const;

    int drawingAttributes() const { return m_attributes; }
    void setDrawingAttribute(int bit, bool on);
    int drawingOptions() const { return m_options; }
    void setDrawingOption(int bit, bool on);
    void setDrawingOptions(int options);
    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }

protected:
    // Zeroes handles and times and binds the curve's samples to handles 0-7, so the plot's
    // bounding queries see the handles.
    void initSamples();
    // Recomputes the derived handles from anchors 1 and 2 (and 3), then repaints.
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

    QPointF anchor(int index) const;
    void setAnchor(int index, const QPointF &indexValue, const TACandles &candles);
    // Raw handle storage for classes that place their own derived handles.
    void setHandle(int index, double barIndex, double value);
    // Puts the handles from `first` on anchor 1, for classes without derived handles: the
    // item's bounds are then those of the anchors.
    void parkHandles(int first);
    void setAnchorTime(int index, double time) { m_anchorTime[index] = time; }

    // Painting helpers over plot-coordinate lines, in the painter's current pen.
    void drawLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                  const QLineF &line) const;
    void drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                   const QVector<QLineF> &lines) const;
    void drawLineExtendedLeft(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, const QLineF &line) const;
    void drawLinesExtendedLeft(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    void drawLineExtendedRight(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, const QLineF &line) const;
    void drawLinesExtendedRight(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    void drawLineExtendedBoth(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, const QLineF &line) const;
    void drawLinesExtendedBoth(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    // Each line drawn as far as the options say: both ways, beyond its second point
    // (ExtendRight), behind its first (ExtendLeft) or between its points.
    void drawLinesByOptions(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    // Construction lines: dashed, one pixel, in the palette's highlight colour.
    void drawGuideLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                       const QRectF &canvasRect, const QLineF &line) const;
    void drawGuideLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    void drawAnchorDot(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                       const QRectF &canvasRect, const QPointF &point) const;
    // A plot-coordinate path mapped to the canvas and cut to it; filled with the brush when
    // the drawing is Filled.
    void drawPlotPath(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, const QPainterPath &path) const;

    QwtGraphic m_graphic;

private:
    void drawCanvasLines(QPainter *painter, const QRectF &canvasRect, const QVector<QLineF> &canvasLines) const;
    // Canvas lines in the guide lines' pen.
    void drawGuides(QPainter *painter, const QRectF &canvasRect, const QVector<QLineF> &canvasLines) const;

    static constexpr int kAnchors = 3;

    double m_barIndex[kHandleCount + 1] = {};
    double m_value[kHandleCount + 1] = {};
    double m_anchorTime[kAnchors] = {};
    int m_attributes = Editable | Selectable;
    int m_options = 0;
    QString m_chartSymbol;
    bool m_locked = false;
    bool m_selected = false;
};

// The saved form of drawing options and back: both extensions become 0x1, a Filled drawing
// adds 0x4.
int savedDrawingOptions(int options, bool filled);
int loadedDrawingOptions(int saved);
// The whole bar of a bar position, truncated towards zero; positions beyond what an int
// holds are held at its ends and NaN gives bar 0, so no position reaches the series as an
// undefined conversion.
int wholeBar(double index);
// A z value as the record keeps it: the nearest integer, halves upwards.
int recordZ(double z);
// Whether a point read from a record (a time in ms or a bar position, and a value) can stand
// on a pane's scales: both finite, the first within what a millisecond clock holds.
bool isSoundRecordPoint(const QPointF &point);
bool areSoundRecordPoints(const QVector<QPointF> &points);
// The anchors a drawing record puts on a pane's scales, read from its "points" (a chart
// file's seconds turned into ms), in no particular order.
QVector<QPointF> recordAnchors(const QVariantMap &record);

} // namespace drawingobjects

// Paints a selected drawing's outline and its 8 x 8 pixel handles in the palette's highlight
// colours (swapped when hovered).
void drawDrawingSelection(const drawingobjects::AbstractDrawing *drawing, QPainter *painter, const QwtScaleMap &xMap,
                          const QwtScaleMap &yMap, const QRectF &canvasRect, bool hovered);
