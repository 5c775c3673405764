/*
 * Receives what plot pickers select, snaps every point through snapToBarPrice() and keeps the
 * result until the next selection replaces it. Each saveSelection() slot first records which pane
 * sent the signal, then hands its points to store(), which snaps against that pane and announces
 * the selection only when there is one. The functions in drawingobjects are plain membership tests
 * on drawing type numbers.
 */
#include "drawings/chartselection.h"

#include <qwt_plot.h>
#include <qwt_plot_picker.h>

#include <algorithm>
#include <initializer_list>

#include "plot/snaptobarprice.h"
#include "plot/drawingtypes.h"

ChartSelection::ChartSelection(QObject *parent)
    : QObject(parent)
{
}

void ChartSelection::connectPicker(QObject *picker)
{
    // The cast gives null for a null pointer or any other kind of object, so such a picker is
    // ignored.
    auto *plotPicker = qobject_cast<QwtPlotPicker *>(picker);
    if (!plotPicker)
        return;
    connect(plotPicker, qOverload<const QPointF &>(&QwtPlotPicker::selected), this,
            qOverload<const QPointF &>(&ChartSelection::saveSelection));
    connect(plotPicker, qOverload<const QRectF &>(&QwtPlotPicker::selected), this,
            qOverload<const QRectF &>(&ChartSelection::saveSelection));
    connect(plotPicker, qOverload<const QVector<QPointF> &>(&QwtPlotPicker::selected), this,
            qOverload<const QVector<QPointF> &>(&ChartSelection::saveSelection));
}

// Numbering starts at 1. The map sorts its keys as text, so with ten points "p10" comes before
// "p2": look points up by key rather than by iterating.
QVariantMap ChartSelection::toVariantMap() const
{
    QVariantMap map;
    for (int i = 0; i < m_points.size(); ++i)
        map.insert(QStringLiteral("p%1").arg(i + 1), m_points.at(i));
    return map;
}

void ChartSelection::saveSelection(const QPointF &pos)
{
    updatePlot();
    store({pos});
}

void ChartSelection::saveSelection(const QRectF &rect)
{
    updatePlot();
    store({rect.topLeft(), rect.bottomRight()});
}

void ChartSelection::saveSelection(const QVector<QPointF> &points)
{
    updatePlot();
    store(points);
}

// sender() is known only while a signal is being delivered, so a direct call to a slot leaves
// m_plot null. This has to run before store(), which uses m_plot.
void ChartSelection::updatePlot()
{
    auto *picker = qobject_cast<QwtPlotPicker *>(sender());
    m_plot = picker ? picker->plot() : nullptr;
}

void ChartSelection::store(const QVector<QPointF> &points)
{
    m_points.clear();
    m_points.reserve(points.size());
    for (const QPointF &point : points)
        m_points << snapToBarPrice(point, m_plot.data());
    // A selection from anything but a pane's picker is kept without a word: nobody could
    // tell which pane the new drawing belongs on.
    if (m_plot)
        emit selectionMade();
}

namespace drawingobjects {

namespace {
bool oneOf(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}
} // namespace

// The two directions are separate lists: Fib extends only to the right, CycleLines only to the
// left, Trend both ways.
bool supportsExtendLeft(int type)
{
    return oneOf(type, {drawingtype::Trend, drawingtype::Channel, drawingtype::Arrow, drawingtype::HeadAndShouldersPattern, drawingtype::CycleLines});
}

bool supportsExtendRight(int type)
{
    return oneOf(type, {drawingtype::Trend, drawingtype::Fib, drawingtype::Channel, drawingtype::Pitchfork, drawingtype::SpeedResistanceLines, drawingtype::Regression, drawingtype::FibExtension, drawingtype::Arrow, drawingtype::HeadAndShouldersPattern, drawingtype::GannRetracement});
}

bool supportsFill(int type)
{
    return oneOf(type, {drawingtype::Rectangle, drawingtype::Ellipse, drawingtype::Triangle, drawingtype::Polygon, drawingtype::Arc, drawingtype::RightPriceTag, drawingtype::LeftPriceTag, drawingtype::ArrowUp, drawingtype::ArrowDown, drawingtype::HZone, drawingtype::VZone});
}

bool supportsLevels(int type)
{
    return oneOf(type, {drawingtype::Fib, drawingtype::Pitchfork, drawingtype::SpeedResistanceLines, drawingtype::FibCircle, drawingtype::FibExtension});
}

bool isSymbolMarkerTool(int type)
{
    return type == drawingtype::SymbolMarker;
}

} // namespace drawingobjects
