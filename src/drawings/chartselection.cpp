#include "drawings/chartselection.h"

#include <qwt_plot.h>
#include <qwt_plot_picker.h>

#include <algorithm>
#include <initializer_list>

#include "plot/snaptobarprice.h"

ChartSelection::ChartSelection(QObject *parent)
    : QObject(parent)
{
}

void ChartSelection::connectPicker(QObject *picker)
{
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

bool supportsExtendLeft(int type)
{
    return oneOf(type, {0, 9, 23, 24, 30});
}

bool supportsExtendRight(int type)
{
    return oneOf(type, {0, 3, 9, 12, 13, 14, 17, 23, 24, 27});
}

bool supportsFill(int type)
{
    return oneOf(type, {4, 5, 10, 15, 19, 32, 33, 34, 35, 38, 39});
}

bool supportsLevels(int type)
{
    return oneOf(type, {3, 12, 13, 16, 17});
}

bool isSymbolMarkerTool(int type)
{
    return type == 8;
}

} // namespace drawingobjects
