/*
 * Draws a closed trade of the chart's symbol as one line and two triangles in the colour of its
 * side. The model comes from the session, in the constructor if the tables are loaded by then and
 * otherwise in setTable, and having it enables the overlay. The base's updateAll calls calculate
 * only while the overlay is enabled, and calculate rebuilds the items from the model's rows. The
 * model is held weakly, so one that has been destroyed leaves the overlay empty.
 */
#include "studies/overlays/closedtradeplot.h"

#include <QAbstractItemModel>
#include <QDateTime>

#include "marketdata/itradingsession.h"

namespace {

constexpr int kTriangleSize = 8;

QVariant columnValue(const QModelIndex &row, int column)
{
    return row.data(Qt::UserRole + 1 + column);
}

double milliseconds(const QVariant &time)
{
    return double(time.toDateTime().toMSecsSinceEpoch());
}

} // namespace

ClosedTradePlot::ClosedTradePlot(ITradingSession *session, QTAChartChart *chart)
    : IndicatorPlot2(chart)
    , m_buyLinePen(linePen(QColor(QStringLiteral("#00ff00")), 2, Qt::DashLine))
    , m_sellLinePen(linePen(QColor(QStringLiteral("#ff0000")), 2, Qt::SolidLine))
    , m_buyFillPen(linePen(QColor(QStringLiteral("#00ff00")), 2, Qt::DashLine))
    , m_sellFillPen(linePen(QColor(QStringLiteral("#ff0000")), 2, Qt::SolidLine))
    , m_session(session)
{
    initOverlay(tr("Closed Trades"));
    if (session)
        connect(session, &ITradingSession::tablesLoaded, this, &ClosedTradePlot::setTable);
    // The tables may have been loaded before this overlay was made, in which case waiting for the
    // signal alone could leave it disabled.
    if (session && session->isTablesLoaded()) {
        m_closedTrades = session->closedTradesModel();
        setEnabled(true);
    } else {
        setEnabled(false);
    }
}

ClosedTradePlot::~ClosedTradePlot() = default;

QString ClosedTradePlot::indicatorName() const
{
    return QStringLiteral("Closed Trades Plot");
}

void ClosedTradePlot::setTable()
{
    // The next update of the chart draws them.
    m_closedTrades = m_session ? m_session->closedTradesModel() : nullptr;
    setEnabled(true);
}

void ClosedTradePlot::calculate()
{
    // The rows are drawn from scratch each time; without clearing first, every calculation would
    // add a second copy of each trade.
    removeAllIndicatorPlotItems();
    if (!m_closedTrades)
        return;
    const int rows = m_closedTrades->rowCount();
    for (int r = 0; r < rows; ++r) {
        if (m_closedTrades->index(r, InstrumentColumn).data().toString() != symbol())
            continue;
        // One index is enough for the whole row, because the role and not the index's column
        // selects the value in columnValue.
        const QModelIndex row = m_closedTrades->index(r, 0);
        const QPointF open(milliseconds(columnValue(row, OpenTimeColumn)), columnValue(row, OpenRateColumn).toDouble());
        const QPointF close(milliseconds(columnValue(row, CloseTimeColumn)),
                            columnValue(row, CloseRateColumn).toDouble());
        // Only the exact text "B" makes a buy; anything else, empty text included, is drawn as a
        // sell.
        const bool buy = m_closedTrades->index(r, BuySellColumn).data().toString() == QLatin1String("B");
        const QBrush fill(buy ? m_buyFillPen.color() : m_sellFillPen.color(), Qt::SolidPattern);
        addTrendLine(open, close, buy ? m_buyLinePen : m_sellLinePen);
        addTriangle(open, QwtSymbol::RTriangle, fill);
        addTriangle(close, QwtSymbol::LTriangle, fill);
    }
}

void ClosedTradePlot::addTriangle(QPointF point, QwtSymbol::Style style, const QBrush &fill)
{
    // A triangle needs the series to find its bar, so without one it is left out, while
    // addTrendLine still makes its line from an empty series.
    const QSharedPointer<TACandles> bars = chartCandles();
    if (!bars)
        return;
    QSharedPointer<PlotMarker> marker(new PlotMarker(bars));
    marker->setYAxis(QwtPlot::yRight);
    marker->setYValue(point.y());
    // The x value is the index the series gives for the time; the time itself is kept beside it in
    // milliseconds.
    marker->setXValue(bars->indexOf(point.x(), true));
    marker->setTime(point.x());
    // The marker takes ownership of its symbol, so each one needs a symbol of its own and none may
    // be shared.
    marker->setSymbol(new QwtSymbol(style, fill, QPen(), QSize(kTriangleSize, kTriangleSize)));
    addIndicatorPlotItem(marker);
}
