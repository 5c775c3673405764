/*
 * Forms the shared base of the chart drawings: a Qwt curve whose sample arrays hold the anchors
 * first and then handles worked out from them. An anchor is kept both as a bar index, used for
 * painting and hit tests, and as a time, which is saved and outlasts a change of candles. Editing
 * writes both, syncToSamples() finds the index again from the time, and dataChanged() must follow
 * so that the handles move along. toMap() and fromMap() carry a drawing to and from a record. The
 * line helpers map to the canvas, extend if asked, clip, then paint.
 */
#include "drawings/abstractdrawing.h"

#include <QPainter>
#include <QPalette>
#include <QPolygonF>

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_plot.h>
#include <qwt_scale_map.h>
#include <qwt_series_data.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/penbrushcheck.h"
#include "drawings/canvaslines.h"
#include "drawings/drawinggeometry.h"
#include "drawings/plotitemeditor.h"
#include "marketdata/tacandles.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotitemtypes.h"
#include "plot/qtachartplot.h"

namespace drawingobjects {

namespace {
// Records of this format hold times in seconds, so writing divides by 1000 and reading multiplies;
// other formats hold the milliseconds used in memory.
constexpr int kChartFileFormat = 5;
constexpr int kSavedExtendBoth = 0x1;
constexpr int kSavedFilled = 0x4;
// The largest time a signed 64-bit millisecond clock holds.
constexpr double kLargestTime = 9.2233720368547758e18;

// Null when the item is on no plot or on one that is no QTAChartPlot, so callers test the result
// before use.
PanePlotItemEditor *editorOf(const QwtPlotItem *item)
{
    auto *pane = qobject_cast<QTAChartPlot *>(item->plot());
    return pane ? pane->plotItemEditor() : nullptr;
}

// An item on no plot gets a default palette, so the painting code needs no test of its own.
QPalette paletteOf(const QwtPlotItem *item)
{
    return item->plot() ? item->plot()->palette() : QPalette();
}

// Scales x, the time, and leaves y, the value: with a factor of 1000 the point (1600, 42.5)
// becomes (1600000, 42.5). Keys and list order stay. An entry that converts to no point becomes
// (0, 0); anything but a map or a list comes back unchanged.
QVariant scaledPoints(const QVariant &points, double factor)
{
    auto scaled = [factor](const QVariant &value) {
        const QPointF point = value.toPointF();
        return QVariant(QPointF(point.x() * factor, point.y()));
    };
    if (points.userType() == QMetaType::QVariantMap) {
        QVariantMap map = points.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = scaled(it.value());
        return map;
    }
    if (points.userType() == QMetaType::QVariantList) {
        QVariantList list = points.toList();
        for (QVariant &value : list)
            value = scaled(value);
        return list;
    }
    return points;
}

// Falls back to the whole line when clipping does not leave two points, so the caller gets a line
// in either case; clipCanvasLines() drops such a line instead.
QLineF clipCanvasLine(const QRectF &canvasRect, const QLineF &line)
{
    const QPolygonF clipped = QwtClipper::clipPolygonF(canvasRect, QPolygonF(QVector<QPointF>{line.p1(), line.p2()}), true);
    return clipped.size() == 2 ? QLineF(clipped.at(0), clipped.at(1)) : line;
}

QVector<QLineF> clipCanvasLines(const QRectF &canvasRect, const QVector<QLineF> &lines)
{
    QVector<QLineF> out;
    out.reserve(lines.size());
    for (const QLineF &line : lines) {
        const QPolygonF clipped = QwtClipper::clipPolygonF(canvasRect, QPolygonF(QVector<QPointF>{line.p1(), line.p2()}), false);
        if (clipped.size() == 2)
            out << QLineF(clipped.at(0), clipped.at(1));
    }
    return out;
}
} // namespace

// Folds the two extend bits into the record's single bit for both and adds the filled state, which
// is kept in the attributes while in memory. One extend bit alone is saved as it is.
int savedDrawingOptions(int options, bool filled)
{
    if ((options & AbstractDrawing::ExtendRight) && (options & AbstractDrawing::ExtendLeft))
        options = (options & ~(AbstractDrawing::ExtendRight | AbstractDrawing::ExtendLeft)) | kSavedExtendBoth;
    if (filled)
        options |= kSavedFilled;
    return options;
}

// Turns the record's single bit for both back into the two extend bits that drawLinesByOptions()
// tests; the other bits pass through.
int loadedDrawingOptions(int saved)
{
    if (saved & kSavedExtendBoth)
        saved = (saved & ~kSavedExtendBoth) | AbstractDrawing::ExtendRight | AbstractDrawing::ExtendLeft;
    return saved;
}

// Cuts toward zero: 3.7 gives 3 and -0.4 gives 0. Converting NaN or a number outside int's range
// would be undefined, hence 0 for NaN and the clamp, which turns 1e12 into 2147483647.
int wholeBar(double index)
{
    // Only NaN differs from itself.
    if (!(index == index))
        return 0;
    return int(qBound(double(std::numeric_limits<int>::min()), std::trunc(index),
                      double(std::numeric_limits<int>::max())));
}

// Expects the time already in milliseconds, as recordAnchors() gives it. fabs applies the limit to
// times before the epoch as well.
bool isSoundRecordPoint(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y()) && std::fabs(point.x()) <= kLargestTime;
}

// An empty list counts as sound, so a record without points is not refused here.
bool areSoundRecordPoints(const QVector<QPointF> &points)
{
    return std::all_of(points.cbegin(), points.cend(), isSoundRecordPoint);
}

// Reads the anchors of a record with their times in milliseconds, so they can be checked before a
// drawing takes them. A map gives its values in key order, a list in its own order, anything else
// an empty vector. A record without "rtti" counts as the chart file format.
QVector<QPointF> recordAnchors(const QVariantMap &record)
{
    QVariant points = record.value(QStringLiteral("points"));
    if (record.value(QStringLiteral("rtti"), kChartFileFormat).toInt() == kChartFileFormat)
        points = scaledPoints(points, 1000.0);
    QVariantList values;
    if (points.userType() == QMetaType::QVariantMap)
        values = points.toMap().values();
    else if (points.userType() == QMetaType::QVariantList)
        values = points.toList();
    QVector<QPointF> anchors;
    anchors.reserve(values.size());
    for (const QVariant &value : qAsConst(values))
        anchors << value.toPointF();
    return anchors;
}

// Rounds halves upward: 2.5 gives 3 and -2.5 gives -2. NaN becomes 0 and values outside int's
// range are clamped, because converting them would be undefined.
int recordZ(double z)
{
    const double rounded = std::floor(z + 0.5);
    if (!(rounded == rounded))
        return 0;
    return int(qBound(double(std::numeric_limits<int>::min()), rounded, double(std::numeric_limits<int>::max())));
}

AbstractDrawing::AbstractDrawing()
    : QwtPlotCurve(QString())
{
    setItemAttribute(QwtPlotItem::Legend, false);
    setItemAttribute(QwtPlotItem::AutoScale, false);
    setRenderHint(QwtPlotItem::RenderAntialiased, true);
    // Stacked from 0 like every other item of the pane's drawing list (the curve's own
    // default would lift every drawing above markers and labels).
    setZ(0.0);
    initSamples();
}

// Runs before Qwt's base destructor detaches the item, so the pane's editor can still be reached
// and told that a selected drawing is going away.
AbstractDrawing::~AbstractDrawing()
{
    if (m_selected) {
        if (PanePlotItemEditor *editor = editorOf(this))
            editor->forgetItem(this);
    }
}

void AbstractDrawing::initSamples()
{
    std::fill(std::begin(m_barIndex), std::end(m_barIndex), 0.0);
    std::fill(std::begin(m_value), std::end(m_value), 0.0);
    std::fill(std::begin(m_anchorTime), std::end(m_anchorTime), 0.0);
    // The curve keeps pointers to these arrays and copies nothing, so later writes to them change
    // its samples directly. The arrays must live as long as the curve uses them.
    setRawSamples(m_barIndex, m_value, kHandleCount);
}

int AbstractDrawing::rtti() const
{
    return PlotItemType::Drawing;
}

// Measured from the samples at each call: the arrays change in place, and Qwt's data object would
// keep the rectangle it worked out first. Every slot counts, so an unused one left at (0, 0) would
// stretch the result. The negative size makes the rectangle invalid, which shape() and hitTest()
// test for.
QRectF AbstractDrawing::boundingRect() const
{
    return dataSize() > 0 ? qwtBoundingRect(*data()) : QRectF(1.0, 1.0, -2.0, -2.0);
}

void AbstractDrawing::setVisible(bool on)
{
    // Deselecting goes through setSelected(), so the editor hears of it; that method in turn
    // refuses to select a hidden drawing.
    if (!on && m_selected)
        setSelected(false);
    QwtPlotCurve::setVisible(on);
}

void AbstractDrawing::itemChanged()
{
    stampChange();
    QwtPlotCurve::itemChanged();
}

QPainterPath AbstractDrawing::shape() const
{
    QPainterPath path;
    const QRectF bounds = boundingRect();
    if (bounds.isValid())
        path.addRect(bounds);
    return path;
}

// The time is what fixes an anchor when the candles change: its index is looked up again and its
// value stays. qMin keeps the loop inside the anchor arrays for a type with a larger
// anchorCount().
void AbstractDrawing::syncToSamples(const TACandles &candles)
{
    for (int i = 0; i < qMin(anchorCount(), kAnchors); ++i)
        m_barIndex[i] = candles.indexOf(m_anchorTime[i], true);
    dataChanged();
}

void AbstractDrawing::syncToSamples(const QSharedPointer<TACandles> &candles)
{
    if (candles)
        syncToSamples(*candles);
}

// Looks 4 pixels to each side of the position, matching the size of the painted squares. Where
// several handles share a spot the lowest index wins, so anchor 0 is found before handles parked
// on it. The result is the number moveHandle() takes, or -1.
int AbstractDrawing::handleAt(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const
{
    const QRectF box(canvasPos.x() - 4, canvasPos.y() - 4, 8, 8);
    const QVector<DrawingHandle> list = handles();
    for (int i = 0; i < list.size(); ++i) {
        const DrawingHandle &handle = list.at(i);
        if (handle.visible && box.contains(QwtScaleMap::transform(xMap, yMap, QPointF(handle.barIndex, handle.value))))
            return i;
    }
    return -1;
}

void AbstractDrawing::moveBy(const QPointF &delta, const TACandles &candles)
{
    for (int i = 0; i < qMin(anchorCount(), kAnchors); ++i) {
        m_barIndex[i] += delta.x();
        m_value[i] += delta.y();
        // The index keeps its fraction, but the time is that of the whole bar: 10.6 moved by 0.7
        // gives index 11.3 and the time of bar 11. The fraction lasts until syncToSamples() looks
        // the index up by time.
        m_anchorTime[i] = candles.timeAt(wholeBar(m_barIndex[i]));
    }
    dataChanged();
}

// fromMap() reads these keys, so a name changed here must change there too. Handles are not
// stored, because dataChanged() works them out from the points.
QVariantMap AbstractDrawing::toMap(int format) const
{
    QVariantMap map;
    map.insert(QStringLiteral("rtti"), format);
    map.insert(QStringLiteral("drawingType"), drawingType());
    map.insert(QStringLiteral("key"), typeKey());
    map.insert(QStringLiteral("pen"), pen());
    map.insert(QStringLiteral("brush"), brush());
    map.insert(QStringLiteral("drawingOptions"), savedDrawingOptions(m_options, m_attributes & Filled));
    map.insert(QStringLiteral("chartSymbol"), m_chartSymbol);
    map.insert(QStringLiteral("locked"), m_locked);
    map.insert(QStringLiteral("points"),
               format == kChartFileFormat ? scaledPoints(points(), 1.0 / 1000.0) : QVariant(points()));
    map.insert(QStringLiteral("z"), recordZ(z()));
    return map;
}

// Returns false with the drawing untouched when an anchor is unsound; otherwise applies the record
// and returns true. A missing "points" or "z" leaves the drawing's own as it is, while a missing
// pen, brush, option or lock falls back to the default of its type.
bool AbstractDrawing::fromMap(const QVariantMap &map, const TACandles &candles)
{
    const int format = map.value(QStringLiteral("rtti"), kChartFileFormat).toInt();
    QVariant points = map.value(QStringLiteral("points"));
    if (format == kChartFileFormat)
        points = scaledPoints(points, 1000.0);
    // Checked before anything is applied: a damaged file must not put NaN into a scale.
    if (!areSoundRecordPoints(recordAnchors(map))) {
        qWarning("Drawing record of type %d skipped: an anchor is not a finite value or time",
                 map.value(QStringLiteral("drawingType")).toInt());
        return false;
    }
    // Records come from files and the clipboard: a value Qt cannot paint soundly is replaced,
    // and the rest of the drawing kept.
    QStringList mended;
    setPen(cxdata::soundPen(map.value(QStringLiteral("pen")).value<QPen>(), &mended));
    setBrush(cxdata::soundBrush(map.value(QStringLiteral("brush")).value<QBrush>(), &mended));
    if (!mended.isEmpty()) {
        qWarning("Drawing record of type %d: unusable %s replaced", map.value(QStringLiteral("drawingType")).toInt(),
                 qPrintable(mended.join(QStringLiteral(", "))));
    }
    m_options = loadedDrawingOptions(map.value(QStringLiteral("drawingOptions")).toInt());
    itemChanged();
    m_chartSymbol = map.value(QStringLiteral("chartSymbol")).toString();
    // toInt() takes a stored bool as well as a number.
    m_locked = map.value(QStringLiteral("locked")).toInt() != 0;
    // Stores the anchors only; the handles follow with dataChanged() at the end.
    setPoints(points, candles);
    if (map.contains(QStringLiteral("z"))) {
        const double newZ = map.value(QStringLiteral("z")).toInt();
        if (!qFuzzyCompare(newZ, z())) {
            auto *pane = qobject_cast<QTAChartPlot *>(plot());
            // On a pane with a PlotItemEditor the new z goes through that editor; a drawing that
            // is on no such pane sets it directly.
            auto *editor = pane ? qobject_cast<PlotItemEditor *>(pane->plotItemEditor()) : nullptr;
            if (editor)
                editor->setItemZ(this, newZ);
            else
                setZ(newZ);
        }
    }
    dataChanged();
    return true;
}

void AbstractDrawing::moveHandle(int handle, const QPointF &pos, const TACandles &candles)
{
    moveHandle(handle, pos.x(), pos.y(), candles);
}

// The number is an index into handles(). 0 and 1 are the first two anchors; 2 is the third anchor
// or else a corner of their rectangle, and 3 the opposite corner. 4 and 5 are the middles of the
// sides at the first and second anchor's value, 6 and 7 those at their bar indices. Other numbers
// change nothing.
void AbstractDrawing::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    // Copied before any write, because several cases combine the new position with the old
    // coordinates of an anchor.
    const QPointF a1 = anchor(0);
    const QPointF a2 = anchor(1);
    const QPointF a3 = anchor(2);
    switch (handle) {
    case 0:
        setAnchor(0, QPointF(x, y), candles);
        break;
    case 1:
        setAnchor(1, QPointF(x, y), candles);
        break;
    case 2:
        if (anchorCount() == 3) {
            setAnchor(2, QPointF(x, y), candles);
        } else {
            // The corner shares its value with the first anchor and its index with the second.
            // With anchors (10, 5) and (20, 9), dragging it from (20, 5) to (22, 4) gives (10, 4)
            // and (22, 9).
            setAnchor(0, QPointF(a1.x(), y), candles);
            setAnchor(1, QPointF(x, a2.y()), candles);
        }
        break;
    case 3:
        setAnchor(0, QPointF(x, a1.y()), candles);
        setAnchor(1, QPointF(a2.x(), y), candles);
        break;
    case 4:
        setAnchor(0, QPointF(a1.x(), y), candles);
        // With three anchors the third moves along with this side, as it does in case 7. Otherwise
        // AbstractDrawing::dataChanged() puts slot 2 back on its corner.
        setAnchor(2, QPointF(a3.x(), y), candles);
        break;
    case 5:
        setAnchor(1, QPointF(a2.x(), y), candles);
        break;
    case 6:
        setAnchor(0, QPointF(x, a1.y()), candles);
        break;
    case 7:
        setAnchor(1, QPointF(x, a2.y()), candles);
        setAnchor(2, QPointF(x, a3.y()), candles);
        break;
    default:
        return;
    }
    dataChanged();
}

// Writes each anchor slot, used by the type or not, under "p1", "p2" and so on: keys count from 1,
// the arrays from 0. x is the time, not the bar index.
DrawingPoints AbstractDrawing::points() const
{
    QVariantMap map;
    for (int i = 0; i < kAnchors; ++i)
        map.insert(QStringLiteral("p%1").arg(i + 1), QPointF(m_anchorTime[i], m_value[i]));
    return DrawingPoints(map);
}

// x is a time here and the bar index is looked up from it. A missing key reads as (0, 0), and
// points that are no map change nothing. The caller must call dataChanged() afterwards.
void AbstractDrawing::setPoints(const QVariant &points, const TACandles &candles)
{
    if (points.userType() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = points.toMap();
    for (int i = 0; i < kAnchors; ++i) {
        const QPointF point = map.value(QStringLiteral("p%1").arg(i + 1)).toPointF();
        m_anchorTime[i] = point.x();
        m_barIndex[i] = candles.indexOf(point.x(), true);
        m_value[i] = point.y();
    }
}

// Unlike the form above, x is a bar index here and the time is worked out from it. An empty or too
// long list changes nothing, and a shorter one leaves the remaining anchors alone. dataChanged()
// is again left to the caller.
void AbstractDrawing::setPoints(const QVector<QPointF> &points, const TACandles &candles)
{
    if (points.isEmpty() || points.size() > kAnchors)
        return;
    for (int i = 0; i < points.size(); ++i)
        setAnchor(i, points.at(i), candles);
}

QVector<DrawingHandle> AbstractDrawing::handles() const
{
    QVector<DrawingHandle> list(kHandleCount);
    for (int i = 0; i < kHandleCount; ++i) {
        // Only anchor slots have a time; the handles after them report 0.
        list[i].time = i < kAnchors ? m_anchorTime[i] : 0.0;
        list[i].value = m_value[i];
        list[i].barIndex = m_barIndex[i];
    }
    return list;
}

// Hidden handles are left out, so a position's place in the result need not be its handle number.
QVector<QPointF> AbstractDrawing::handlePositions(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                                  const QRectF &) const
{
    QVector<QPointF> positions;
    for (const DrawingHandle &handle : handles()) {
        if (handle.visible)
            positions << QwtScaleMap::transform(xMap, yMap, QPointF(handle.barIndex, handle.value));
    }
    return positions;
}

void AbstractDrawing::drawGraphic(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                  const QRectF &, int, int) const
{
    if (m_graphic.isNull())
        return;
    // Read before the drawing's own pen replaces the painter's. The graphic is scaled into the
    // anchors' rectangle, widened by at least one pixel on each side.
    const double grow = qMax(painter->pen().widthF(), 1.0);
    painter->save();
    painter->setPen(pen());
    painter->setBrush(brush());
    m_graphic.render(painter, screenRect(xMap, yMap).adjusted(-grow, -grow, grow, grow));
    painter->restore();
}

// The anchors may lie in any order and a scale may run upward, so the raw width or height can be
// negative; normalized() puts that right.
QRectF AbstractDrawing::screenRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return QRectF(QwtScaleMap::transform(xMap, yMap, anchor(0)), QwtScaleMap::transform(xMap, yMap, anchor(1)))
        .normalized();
}

void AbstractDrawing::setSelected(bool on)
{
    // Selecting needs a selectable, visible drawing; deselecting needs neither.
    const bool state = on && (m_attributes & Selectable) && isVisible();
    if (state == m_selected)
        return;
    // Set before the editor is told, so a call back from it with the same state ends at the
    // comparison above.
    m_selected = state;
    if (PanePlotItemEditor *editor = editorOf(this))
        editor->itemSelectionChanged(this, state);
    itemChanged();
}

// Tests the bounding rectangle on the canvas, widened by 4 pixels. Qt calls a rectangle without
// width or height invalid, so a drawing with all its points on one value does not match here;
// isHit() can still find it by its handles.
bool AbstractDrawing::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QRectF bounds = boundingRect();
    if (!bounds.isValid())
        return false;
    return QwtScaleMap::transform(xMap, yMap, bounds).normalized().adjusted(-4, -4, 4, 4).contains(canvasPos);
}

void AbstractDrawing::drawSelection(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                    const QRectF &canvasRect, bool hovered) const
{
    drawDrawingSelection(this, painter, xMap, yMap, canvasRect, hovered);
}

bool AbstractDrawing::isHit(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &canvasPos) const
{
    return hitTest(canvasPos, xMap, yMap) || handleAt(xMap, yMap, canvasPos) != -1;
}

// Checks the range, which anchor() leaves to its callers.
QPointF AbstractDrawing::anchorPosition(int index) const
{
    return index >= 0 && index < kAnchors ? anchor(index) : QPointF();
}

double AbstractDrawing::anchorTime(int index) const
{
    return index >= 0 && index < kAnchors ? m_anchorTime[index] : 0.0;
}

// Does not call itemChanged(), unlike setDrawingOption().
void AbstractDrawing::setDrawingAttribute(int bit, bool on)
{
    if (on)
        m_attributes |= bit;
    else
        m_attributes &= ~bit;
}

void AbstractDrawing::setDrawingOption(int bit, bool on)
{
    if (on)
        m_options |= bit;
    else
        m_options &= ~bit;
    itemChanged();
}

void AbstractDrawing::setDrawingOptions(int options)
{
    m_options = options;
    itemChanged();
}

// Places the handles around the rectangle of the first two anchors, so they do not widen the
// bounds. Anchors (10, 5) and (20, 9) give corners (20, 5) and (10, 9), and side middles (15, 5),
// (15, 9), (10, 7) and (20, 7). The base call comes last, so Qwt hears of the change once all
// slots are settled.
void AbstractDrawing::dataChanged()
{
    const QPointF a1 = anchor(0);
    const QPointF a2 = anchor(1);
    const double midX = a1.x() + (a2.x() - a1.x()) / 2;
    const double midY = a1.y() + (a2.y() - a1.y()) / 2;
    // With three anchors slot 2 holds the third one and must not be overwritten.
    if (anchorCount() != 3)
        setHandle(2, a2.x(), a1.y());
    setHandle(3, a1.x(), a2.y());
    setHandle(4, midX, a1.y());
    setHandle(5, midX, a2.y());
    setHandle(6, a1.x(), midY);
    setHandle(7, a2.x(), midY);
    QwtPlotCurve::dataChanged();
}

void AbstractDrawing::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                const QRectF &canvasRect, int from, int to) const
{
    drawGraphic(painter, xMap, yMap, canvasRect, from, to);
}

QPointF AbstractDrawing::anchor(int index) const
{
    return QPointF(m_barIndex[index], m_value[index]);
}

// Writes index, value and time together, so the saved time keeps to the painted place. It does not
// call dataChanged(), which lets moveHandle() set two anchors and update the handles once.
void AbstractDrawing::setAnchor(int index, const QPointF &indexValue, const TACandles &candles)
{
    m_barIndex[index] = indexValue.x();
    m_value[index] = indexValue.y();
    m_anchorTime[index] = candles.timeAt(wholeBar(indexValue.x()));
}

void AbstractDrawing::setHandle(int index, double barIndex, double value)
{
    m_barIndex[index] = barIndex;
    m_value[index] = value;
}

// Puts unused slots on the first anchor, where they cannot stretch boundingRect(). Slot 0 is the
// target itself, hence the start at 1 or later.
void AbstractDrawing::parkHandles(int first)
{
    const QPointF a1 = anchor(0);
    for (int i = qMax(first, 1); i < kHandleCount; ++i)
        setHandle(i, a1.x(), a1.y());
}

void AbstractDrawing::drawCanvasLines(QPainter *painter, const QRectF &, const QVector<QLineF> &canvasLines) const
{
    // The namespace is needed: the bare name would find this member, which takes other arguments.
    drawingobjects::drawCanvasLines(painter, canvasLines);
}

void AbstractDrawing::drawLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, const QLineF &line) const
{
    drawCanvasLines(painter, canvasRect, {clipCanvasLine(canvasRect, mapLine(xMap, yMap, line))});
}

void AbstractDrawing::drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    drawCanvasLines(painter, canvasRect, clipCanvasLines(canvasRect, mapLines(xMap, yMap, lines)));
}

void AbstractDrawing::drawLineExtendedLeft(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                           const QRectF &canvasRect, const QLineF &line) const
{
    drawLinesExtendedLeft(painter, xMap, yMap, canvasRect, {line});
}

void AbstractDrawing::drawLinesExtendedLeft(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                            const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    // Extending comes before clipping: a line that lies wholly outside the canvas may cross it
    // once extended, and clipping first would drop it. The right and both-way forms keep the same
    // order.
    drawCanvasLines(painter, canvasRect,
                    clipCanvasLines(canvasRect, extendLinesLeft(canvasRect, mapLines(xMap, yMap, lines))));
}

void AbstractDrawing::drawLineExtendedRight(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                            const QRectF &canvasRect, const QLineF &line) const
{
    drawLinesExtendedRight(painter, xMap, yMap, canvasRect, {line});
}

void AbstractDrawing::drawLinesExtendedRight(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                             const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    drawCanvasLines(painter, canvasRect,
                    clipCanvasLines(canvasRect, extendLinesRight(canvasRect, mapLines(xMap, yMap, lines))));
}

void AbstractDrawing::drawLineExtendedBoth(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                           const QRectF &canvasRect, const QLineF &line) const
{
    drawLinesExtendedBoth(painter, xMap, yMap, canvasRect, {line});
}

void AbstractDrawing::drawLinesExtendedBoth(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                            const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    drawCanvasLines(painter, canvasRect,
                    clipCanvasLines(canvasRect, extendLinesBoth(canvasRect, mapLines(xMap, yMap, lines))));
}

void AbstractDrawing::drawLinesByOptions(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                         const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    const int options = drawingOptions();
    // Both bits are tested first, or the branch for the right bit would take such a drawing and
    // leave out its left side.
    if ((options & ExtendRight) && (options & ExtendLeft))
        drawLinesExtendedBoth(painter, xMap, yMap, canvasRect, lines);
    else if (options & ExtendRight)
        drawLinesExtendedRight(painter, xMap, yMap, canvasRect, lines);
    else if (options & ExtendLeft)
        drawLinesExtendedLeft(painter, xMap, yMap, canvasRect, lines);
    else
        drawLines(painter, xMap, yMap, canvasRect, lines);
}

// Takes lines already mapped and clipped to the canvas. The painter's state is restored, so the
// dashed pen does not reach what is drawn next.
void AbstractDrawing::drawGuides(QPainter *painter, const QRectF &canvasRect,
                                 const QVector<QLineF> &canvasLines) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(paletteOf(this).color(QPalette::Highlight), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    drawCanvasLines(painter, canvasRect, canvasLines);
    painter->restore();
}

void AbstractDrawing::drawGuideLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                    const QRectF &canvasRect, const QLineF &line) const
{
    drawGuides(painter, canvasRect, {clipCanvasLine(canvasRect, mapLine(xMap, yMap, line))});
}

void AbstractDrawing::drawGuideLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                     const QRectF &canvasRect, const QVector<QLineF> &lines) const
{
    drawGuides(painter, canvasRect, clipCanvasLines(canvasRect, mapLines(xMap, yMap, lines)));
}

void AbstractDrawing::drawAnchorDot(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                    const QRectF &canvasRect, const QPointF &point) const
{
    const QPointF pos = QwtScaleMap::transform(xMap, yMap, point);
    // The test is on the centre, so a dot just outside the canvas is left out even where its edge
    // would show.
    if (!canvasRect.contains(pos))
        return;
    const QPalette palette = paletteOf(this);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette.color(QPalette::HighlightedText));
    painter->setBrush(palette.color(QPalette::Highlight));
    painter->drawEllipse(QRectF(pos.x() - 4, pos.y() - 4, 8, 8));
    painter->restore();
}

void AbstractDrawing::drawPlotPath(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, const QPainterPath &path) const
{
    QPainterPath mapped;
    // The rule decides which parts of a self-crossing path are filled, and a new path starts with
    // Qt's default.
    mapped.setFillRule(path.fillRule());
    auto map = [&](int i) {
        const QPainterPath::Element element = path.elementAt(i);
        return QwtScaleMap::transform(xMap, yMap, QPointF(element.x, element.y));
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAt(i).type) {
        case QPainterPath::MoveToElement:
            mapped.moveTo(map(i));
            break;
        case QPainterPath::LineToElement:
            mapped.lineTo(map(i));
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic curve as three elements, the first control point followed by two
            // data elements. All three are read here and the loop skips the last two.
            if (i + 2 < path.elementCount()) {
                mapped.cubicTo(map(i), map(i + 1), map(i + 2));
                i += 2;
            }
            break;
        default:
            break;
        }
    }
    // Cutting adds edges along the clip rectangle, and the margin keeps their stroke out of sight.
    // With a pen 6 wide they lie 6 pixels outside the canvas and the stroke reaches back only 3.
    const double grow = qMax(painter->pen().widthF(), 1.0);
    QPainterPath canvas;
    canvas.addRect(canvasRect.adjusted(-grow, -grow, grow, grow));
    // Cutting a path to the canvas closes it; an open line keeps its own form when it
    // already lies within the canvas.
    const QPainterPath clipped = canvas.contains(mapped) ? mapped : mapped.intersected(canvas);
    // A shape squeezed to one point (two anchors on one spot) has nothing to fill, and its
    // stroke shows nothing where it would break a printed page.
    if (clipped.isEmpty() || (clipped.boundingRect().size().isNull() && strokesNothingAtAPoint(painter)))
        return;
    painter->save();
    // The outline keeps the pen the caller set on the painter; only the brush comes from the
    // drawing.
    painter->setBrush((m_attributes & Filled) ? brush() : QBrush(Qt::NoBrush));
    QwtPainter::drawPath(painter, clipped);
    painter->restore();
}

} // namespace drawingobjects

// Paints the frame first and the handle squares over it. Frame and handles come from shape() and
// handlePositions(), so a type that overrides these changes its selection mark too.
void drawDrawingSelection(const drawingobjects::AbstractDrawing *drawing, QPainter *painter,
                          const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect, bool hovered)
{
    if (!drawing || !painter)
        return;
    const QPalette palette = drawing->plot() ? drawing->plot()->palette() : QPalette();
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor highlightedText = palette.color(QPalette::HighlightedText);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(highlight, 1));
    painter->setBrush(Qt::NoBrush);
    const QRectF bounds = drawing->shape().boundingRect();
    // isNull() is true only when width and height are both zero, so a flat shape still gets its
    // frame, drawn as a line.
    if (!bounds.isNull())
        painter->drawRect(QwtScaleMap::transform(xMap, yMap, bounds).normalized());
    // Hovering swaps the border and fill colours of the squares; the frame stays as it is.
    painter->setPen(hovered ? highlightedText : highlight);
    painter->setBrush(hovered ? highlight : highlightedText);
    for (const QPointF &pos : drawing->handlePositions(xMap, yMap, canvasRect)) {
        if (canvasRect.contains(pos))
            painter->drawRect(QRectF(pos.x() - 4, pos.y() - 4, 8, 8));
    }
    painter->restore();
}
