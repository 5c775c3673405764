/*
 * Ties a plot marker to a bar of a candle series by keeping the bar's time beside the x value of
 * the toolkit's marker. Moving the marker derives the time from x; setting a time, changing the
 * series or calling updatePosition derives x from the time, and a time that cannot be placed
 * leaves x alone. The selected state lives in the marker and each change is reported to the item
 * editor of the pane it is on. Hit testing and the selection frame share one rectangle, so a click
 * lands on what is drawn.
 */
#include "plot/plotmarker.h"

#include <cmath>

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <qwt_plot.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include "marketdata/tacandles.h"
#include "plot/chartpane.h"
#include "plot/clampedround.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotitemtypes.h"

namespace {

// TACandles answers -1 both for bar -1 and for a time it cannot place (too few bars, no
// usable spacing). Only a time before the first bar of a series that can extrapolate may
// really land on -1; otherwise -1 means "unknown" and the marker keeps its place rather than
// jumping to the left of the chart.
bool indexOfTime(const TACandles &candles, double time, double *index)
{
    const int i = candles.indexOf(time, true);
    if (i == -1) {
        // The size test also has to come before first(), which must not be called on an empty
        // container. A NaN time fails the comparison below and so counts as unknown too.
        const bool canExtrapolate = candles.size() >= 4 && candles.timestamp.size() >= 4;
        if (!canExtrapolate || !(time < candles.timestamp.first()))
            return false;
    }
    *index = i;
    // The index is written only on success, so callers leave x untouched when false comes back.
    return true;
}

// Pixels around a line or a symbol within which a click still hits it.
constexpr double kHitTolerance = 4.0;

PanePlotItemEditor *editorOf(const QwtPlotItem *item)
{
    // qobject_cast also keeps a plot that is being destroyed (no longer a pane) out.
    const ChartPane *pane = ChartPane::of(item->plot());
    return pane ? pane->plotItemEditor() : nullptr;
}

} // namespace

// Without a series the setters store x alone and the time stays 0 until setTime is called.
PlotMarker::PlotMarker()
    : QwtPlotMarker(QwtText())
    , m_attributes(new Attributes)
{
}

PlotMarker::PlotMarker(const QSharedPointer<TACandles> &candles)
    : QwtPlotMarker(QwtText())
    , m_attributes(new Attributes)
    , m_candles(candles)
{
}

PlotMarker::~PlotMarker()
{
    // The editor's selection set must not keep a pointer to a deleted marker.
    if (m_attributes->selected) {
        // This runs before the base class destructor detaches the item, so plot() can still lead
        // to the pane's editor.
        if (PanePlotItemEditor *editor = editorOf(this))
            editor->itemSelectionChanged(this, false);
    }
}

int PlotMarker::rtti() const
{
    // TradePlotMarker does not override this, so the number alone cannot tell the two classes
    // apart.
    return PlotItemType::Marker;
}

void PlotMarker::setVisible(bool on)
{
    // setSelected refuses a hidden marker, and this keeps the same rule from the other side: the
    // selection is dropped, and the editor told, before the marker disappears.
    if (!on && isSelected())
        setSelected(false);
    QwtPlotItem::setVisible(on);
}

void PlotMarker::setValue(const QPointF &pos)
{
    // The toolkit's setter is not virtual. A move made through a QwtPlotMarker pointer bypasses
    // this method and leaves the old time, to which the next updatePosition returns the marker.
    // Here x keeps its fraction while the time is that of the rounded bar: x = 12.4 stores the
    // time of bar 12.
    QwtPlotMarker::setValue(pos);
    if (m_candles)
        m_time = m_candles->timeAt(clampedRound(pos.x()));
}

void PlotMarker::setXValue(double x)
{
    QwtPlotMarker::setXValue(x);
    if (m_candles)
        m_time = m_candles->timeAt(clampedRound(x));
}

void PlotMarker::setTime(double time)
{
    // The time is kept even when there is no series or the lookup fails, so a later updatePosition
    // can still place the marker. The base class setter is used below because this class's own
    // would overwrite the given time with that of the bar found.
    m_time = time;
    double index = 0.0;
    if (m_candles && indexOfTime(*m_candles, time, &index))
        QwtPlotMarker::setXValue(index);
}

void PlotMarker::updatePosition()
{
    // A time of 0 stands for "none set", and such a marker stays at its x. The price is not
    // touched in either case.
    double index = 0.0;
    if (m_candles && m_time != 0.0 && indexOfTime(*m_candles, m_time, &index))
        QwtPlotMarker::setXValue(index);
}

void PlotMarker::setCandles(const QSharedPointer<TACandles> &candles)
{
    // The new series must be in place first, since updatePosition looks the time up in it.
    m_candles = candles;
    updatePosition();
}

void PlotMarker::setSelected(bool on)
{
    // Selecting a marker that is hidden or lacks Selectable works out as false, so
    // setSelected(true) can even deselect one that has lost the flag.
    const bool state = on && (m_attributes->flags & Selectable) && isVisible();
    if (state == m_attributes->selected)
        return;
    // The state is stored before the editor hears of it, so a call back into setSelected with the
    // same value returns at once instead of looping.
    m_attributes->selected = state;
    if (PanePlotItemEditor *editor = editorOf(this))
        editor->itemSelectionChanged(this, state);
    itemChanged();
}

bool PlotMarker::isSelected() const
{
    return m_attributes->selected;
}

int PlotMarker::flags() const
{
    return m_attributes->flags;
}

void PlotMarker::setFlag(int flag, bool on)
{
    // Only the flag changes here. Clearing Selectable leaves a selected marker selected until
    // setSelected is called again.
    if (on)
        m_attributes->flags |= flag;
    else
        m_attributes->flags &= ~flag;
}

int PlotMarker::drawingTool() const
{
    return m_attributes->drawingTool;
}

void PlotMarker::setDrawingTool(int tool)
{
    m_attributes->drawingTool = tool;
}

bool PlotMarker::hitTest(const QPointF &pos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    // A line is hit anywhere along its length: a horizontal one at pixel 200 takes clicks from 196
    // to 204 at any x. A miss falls through to the box of the symbol or label.
    const QPointF p(xMap.transform(xValue()), yMap.transform(yValue()));
    const bool onHLine = std::fabs(pos.y() - p.y()) <= kHitTolerance;
    const bool onVLine = std::fabs(pos.x() - p.x()) <= kHitTolerance;
    switch (lineStyle()) {
    case HLine:
        if (onHLine)
            return true;
        break;
    case VLine:
        if (onVLine)
            return true;
        break;
    case Cross:
        if (onHLine || onVLine)
            return true;
        break;
    default:
        break;
    }
    const QWidget *canvas = plot() ? plot()->canvas() : nullptr;
    if (!canvas)
        return false;
    QRectF box = selectionRect(xMap, yMap, canvas->contentsRect(), canvas->font());
    // With neither symbol nor label text the rectangle has no size, so a square of 8 pixels around
    // the point stands in. The tolerance on both sides makes it 16 pixels wide.
    if (box.isEmpty()) {
        box = QRectF(0, 0, 8, 8);
        box.moveCenter(p);
    }
    return box.adjusted(-kHitTolerance, -kHitTolerance, kHitTolerance, kHitTolerance).contains(pos);
}

void PlotMarker::syncToSamples(const QSharedPointer<TACandles> &candles)
{
    // Markers made without a series (price lines) stay unbound.
    if (candles && m_candles && m_candles != candles)
        setCandles(candles);
    else
        updatePosition();
}

QVariantMap PlotMarker::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("chartSymbol"), m_chartSymbol);
    return map;
}

void PlotMarker::fromMap(const QVariantMap &map)
{
    // A map without the key gives an empty string, which replaces the present symbol.
    m_chartSymbol = map.value(QStringLiteral("chartSymbol")).toString();
}

QRectF PlotMarker::labelRect(const QRectF &canvasRect, const QPointF &pos, const QFont &font) const
{
    const QwtText text = label();
    // A rectangle without size at the point tells hitTest and the selection frame that there is no
    // label to enclose.
    if (text.isEmpty())
        return QRectF(pos, QSizeF());
    const QSizeF size = text.textSize(font);
    const Qt::Alignment alignment = labelAlignment();
    // The label sits where the toolkit draws it: lines carry their label at the canvas
    // edge named by the alignment, other markers beside their point.
    QPointF anchor = pos;
    Qt::Alignment align = alignment;
    // On a line the alignment names a canvas edge, and the label must extend from there into the
    // canvas. That is why the side is flipped: AlignLeft anchors at the left edge and then places
    // the text to the right of the anchor.
    if (lineStyle() == HLine) {
        if (alignment & Qt::AlignLeft) {
            anchor.setX(canvasRect.left());
            align = (align & ~Qt::AlignLeft) | Qt::AlignRight;
        } else if (alignment & Qt::AlignRight) {
            anchor.setX(canvasRect.right() - 1);
            align = (align & ~Qt::AlignRight) | Qt::AlignLeft;
        } else {
            anchor.setX(canvasRect.center().x());
        }
    } else if (lineStyle() == VLine) {
        if (alignment & Qt::AlignTop) {
            anchor.setY(canvasRect.top());
            align = (align & ~Qt::AlignTop) | Qt::AlignBottom;
        } else if (alignment & Qt::AlignBottom) {
            anchor.setY(canvasRect.bottom() - 1);
            align = (align & ~Qt::AlignBottom) | Qt::AlignTop;
        } else {
            anchor.setY(canvasRect.center().y());
        }
    }
    // The gap is half the pen's width, at least half a pixel, plus the spacing. With a pen of 3
    // and a spacing of 2 it is 3.5, so a label 40 wide, left of an anchor at 100, starts at 56.5
    // and ends at 96.5.
    const double offset = std::max(0.5, linePen().widthF() / 2.0) + spacing();
    double x = anchor.x();
    double y = anchor.y();
    if (align & Qt::AlignLeft)
        x -= offset + size.width();
    else if (align & Qt::AlignRight)
        x += offset;
    else
        x -= size.width() / 2.0;
    if (align & Qt::AlignTop)
        y -= offset + size.height();
    else if (align & Qt::AlignBottom)
        y += offset;
    else
        y -= size.height() / 2.0;
    return QRectF(QPointF(x, y), size);
}

QRectF PlotMarker::selectionRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                 const QRectF &canvasRect, const QFont &font) const
{
    const QPointF p(xMap.transform(xValue()), yMap.transform(yValue()));
    if (const QwtSymbol *sym = symbol()) {
        // Only the size of the symbol's rectangle counts, as its centre is moved to the point. A
        // label shown beside a symbol is not enclosed.
        QRectF rect = sym->boundingRect();
        rect.moveCenter(p);
        return rect;
    }
    return labelRect(canvasRect, p, font);
}

void PlotMarker::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect) const
{
    QwtPlotMarker::draw(painter, xMap, yMap, canvasRect);
    if (isSelected())
        drawSelectionFrame(painter, xMap, yMap, canvasRect);
}

void PlotMarker::drawSelectionFrame(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                    const QRectF &canvasRect) const
{
    const QPointF p(xMap.transform(xValue()), yMap.transform(yValue()));
    // The margin of one symbol size keeps the frame for a marker whose point lies just outside the
    // canvas but whose symbol still reaches into it.
    const QSizeF s = symbol() ? QSizeF(symbol()->size()) : QSizeF(8, 8);
    if (!canvasRect.adjusted(-s.width(), -s.height(), s.width(), s.height()).contains(p))
        return;

    const QPalette palette = plot() ? plot()->palette() : QPalette();
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor highlightedText = palette.color(QPalette::HighlightedText);
    const QRectF frame = selectionRect(xMap, yMap, canvasRect, painter->font());

    painter->save();
    painter->setPen(QPen(highlight, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame);

    auto handle = [painter](const QPointF &centre, const QColor &outline, const QColor &fill) {
        QRectF square(0, 0, 8, 8);
        square.moveCenter(centre);
        painter->setPen(QPen(outline, 1));
        painter->setBrush(fill);
        painter->drawRect(square);
    };
    // An empty frame has all corners on one spot, so only the centre handle is drawn then.
    if (!frame.isEmpty()) {
        for (const QPointF &corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(),
                                      frame.bottomRight()}) {
            if (canvasRect.contains(corner))
                handle(corner, highlight, highlightedText);
        }
    }
    // The centre handle swaps the colours of the corner handles and, unlike them, is drawn without
    // a test against the canvas.
    handle(frame.center(), highlightedText, highlight);
    painter->restore();
}

TradePlotMarker::TradePlotMarker(const QSharedPointer<TACandles> &candles)
    : PlotMarker(candles)
{
}
