/*
 * Gives the chart overlays their symbol, bar series, drawn items and the mouse handling of their
 * lines. A symbol or interval change signalled by the chart's stream empties the item list, and
 * updateAll has the subclass calculate its items again while it is enabled. addLineMarker and
 * addTrendLine build items on the series from chartCandles and put them in the list. For lines of
 * trading records, setRecordLineHandlers joins setLineHandlers with runMenu, and a dropped price
 * passes through draggedPrice before it is sent. The chart is held weakly and may be null.
 */
#include "studies/overlays/indicatorplot2.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QVariantMap>

#include <cmath>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "chart/qtachartchart.h"
#include "drawings/trend.h"
#include "marketdata/candlestream.h"
#include "plot/contrasttextcolor.h"

IndicatorPlot2::IndicatorPlot2(QTAChartChart *chart)
    : IndicatorPlot(chart)
    , m_chart(chart)
{
    if (!chart)
        return;
    m_symbol = chart->symbol();
    // The connections are made only here, so the overlay follows later changes only if the chart
    // has its stream by now.
    if (CandleStream *stream = chart->stream()) {
        connect(stream, &CandleStream::chartSymbolChanged, this, &IndicatorPlot2::onSymbolChanged);
        connect(stream, &CandleStream::intervalChanged, this, &IndicatorPlot2::onIntervalChanged);
    }
}

IndicatorPlot2::~IndicatorPlot2() = default;

QTAChartChart *IndicatorPlot2::chart() const
{
    return m_chart.data();
}

void IndicatorPlot2::initOverlay(const QString &title)
{
    setFlag(Overlay);
    setDisplayName(title, true);
}

void IndicatorPlot2::removeLine(LineMap &lines, const QString &id)
{
    // Taking an unknown id gives a null pointer. For a known one the table's reference is gone
    // after this, and the local one keeps the marker alive until it is off the pane.
    const QSharedPointer<TradePlotMarker> line = lines.take(id);
    if (line)
        removeIndicatorPlotItem(line);
}

QString IndicatorPlot2::indicatorType() const
{
    return QStringLiteral("b");
}

cxta::IndicatorParameters IndicatorPlot2::parameters() const
{
    return {};
}

bool IndicatorPlot2::updateAll()
{
    // A disabled overlay keeps the items it has; nothing is cleared here.
    if (isEnabled())
        calculate();
    return true;
}

void IndicatorPlot2::onSymbolChanged(fx::ChartSymbol symbol)
{
    m_symbol = symbol.symbol;
    // This call is virtual, so an override also resets what its subclass keeps, as the bid and ask
    // overlay does with its prices.
    removeAllIndicatorPlotItems();
}

void IndicatorPlot2::onIntervalChanged(QString)
{
    removeAllIndicatorPlotItems();
}

QSharedPointer<TradePlotMarker> IndicatorPlot2::addLineMarker(double price, const QString &text, const QPen &pen,
                                                              const QFont &font)
{
    QSharedPointer<TradePlotMarker> marker(new TradePlotMarker(chartCandles()));
    marker->setYAxis(QwtPlot::yRight);
    marker->setYValue(price);
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);
    marker->setLabel(labelText(text, pen, font));
    marker->setLinePen(pen);
    addIndicatorPlotItem(marker);
    return marker;
}

QSharedPointer<drawingobjects::Trend> IndicatorPlot2::addTrendLine(QPointF p1, QPointF p2, const QPen &pen)
{
    QSharedPointer<drawingobjects::Trend> line(new drawingobjects::Trend);
    line->setDrawingAttribute(drawingobjects::AbstractDrawing::Editable, false);
    line->setDrawingAttribute(drawingobjects::AbstractDrawing::Selectable, false);
    line->setYAxis(QwtPlot::yRight);

    // The in-memory record form (times in milliseconds); everything it does not name stays
    // at the record's defaults: no extension to either side, no symbol, unlocked.
    QVariantMap points;
    points.insert(QStringLiteral("p1"), p1);
    points.insert(QStringLiteral("p2"), p2);
    QVariantMap record;
    record.insert(QStringLiteral("pen"), pen);
    record.insert(QStringLiteral("points"), points);
    record.insert(QStringLiteral("rtti"), 1100);

    const QSharedPointer<TACandles> bars = chartCandles();
    // Without a series an empty one stands in, so the line is still made and added to the list.
    line->fromMap(record, bars ? *bars : TACandles());
    addIndicatorPlotItem(line);
    return line;
}

QSharedPointer<TACandles> IndicatorPlot2::chartCandles() const
{
    // Before the chart hands the overlay its series the chart's own is the same one.
    QSharedPointer<TACandles> bars = candles();
    if (!bars && m_chart)
        bars = m_chart->candles();
    // Still null when neither the overlay nor the chart has a series, which callers must allow
    // for.
    return bars;
}

QwtText IndicatorPlot2::labelText(const QString &text, const QPen &pen, const QFont &font)
{
    // With AutoText, text that looks like markup is drawn as rich text and the rest as plain text.
    QwtText label(text, QwtText::AutoText);
    label.setFont(font);
    label.setBackgroundBrush(QBrush(pen.color(), Qt::SolidPattern));
    // A wide border in the fill's own colour widens the box around the text, and the mitre join
    // keeps its corners sharp.
    QPen border(pen.color(), 4.0, Qt::SolidLine, Qt::SquareCap);
    border.setJoinStyle(Qt::MiterJoin);
    label.setBorderPen(border);
    label.setColor(contrastTextColor(pen.color()));
    return label;
}

double IndicatorPlot2::minimumMove() const
{
    // With this fallback a dragged price is rounded to a whole number.
    if (!m_chart || !m_chart->stream())
        return 1.0;
    return m_chart->stream()->minimumMove();
}

std::optional<double> IndicatorPlot2::roundedPrice(double price, double minimumMove)
{
    if (!std::isfinite(price))
        return std::nullopt;
    // A symbol whose attributes give no usable step keeps the dragged price as it is; a step
    // of 0 would turn every price into NaN.
    if (!std::isfinite(minimumMove) || minimumMove <= 0.0)
        return price;
    // With a step of 0.25, a price of 1.30 is 5.2 steps, rounds to 5 and gives 1.25; 1.375 is 5.5
    // steps, rounds to 6 and gives 1.5.
    const double rounded = std::round(price / minimumMove) * minimumMove;
    // Finite inputs can still overflow: 1e300 divided by a step of 1e-300 is infinite.
    if (!std::isfinite(rounded))
        return std::nullopt;
    return rounded;
}

void IndicatorPlot2::setLineHandlers(const QSharedPointer<TradePlotMarker> &line,
                                     const std::function<bool(TradePlotMarker *)> &menu,
                                     const std::function<void(TradePlotMarker *)> &dropped)
{
    if (!line)
        return;
    // Weak inside the handlers: the marker owns them, so a strong reference would keep it
    // alive for ever.
    const QWeakPointer<TradePlotMarker> weak = line;
    // An empty function leaves the handler the line already has, so a caller can set one of the
    // two without touching the other.
    if (menu) {
        line->setContextMenuHandler([weak, menu](PlotMarker *) {
            const QSharedPointer<TradePlotMarker> held = weak.toStrongRef();
            return held ? menu(held.data()) : false;
        });
    }
    if (dropped) {
        line->setDragFinishedHandler([weak, dropped](TradePlotMarker *) {
            if (const QSharedPointer<TradePlotMarker> held = weak.toStrongRef())
                dropped(held.data());
        });
    }
}

void IndicatorPlot2::execMenu(QMenu *menu)
{
    // The accelerators must be in place before the menu opens. The exec call then blocks until the
    // menu closes, which is why runMenu can keep its menu on the stack.
    AutoAltKeyAccelerator::assign(menu);
    menu->exec(QCursor::pos());
}

bool IndicatorPlot2::runMenu(const QVector<MenuEntry> &entries)
{
    QMenu menu;
    for (const MenuEntry &entry : entries) {
        QAction *action = menu.addAction(entry.text);
        action->setEnabled(entry.enabled);
        // The action gets its own copy of the function and does not depend on the entry; an entry
        // without a function does nothing when chosen.
        const std::function<void()> run = entry.run;
        QObject::connect(action, &QAction::triggered, action, [run] {
            if (run)
                run();
        });
    }
    execMenu(&menu);
    return true;
}

QPen IndicatorPlot2::linePen(const QColor &color, double width, Qt::PenStyle style)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

QFont IndicatorPlot2::labelFont()
{
    QFont font = QApplication::font();
    font.setBold(false);
    font.setPointSize(8);
    return font;
}

void IndicatorPlot2::setRecordLineHandlers(const QSharedPointer<TradePlotMarker> &line,
                                           const std::function<QVector<MenuEntry>()> &entries,
                                           const std::function<void(double)> &send, const LineHome &home)
{
    // The handlers live in the marker, which someone may hold longer than the overlay exists. Once
    // the overlay is gone, the guarded pointer makes the menu handler return false and a drop do
    // nothing.
    QPointer<IndicatorPlot2> self(this);
    setLineHandlers(
        line, [self, entries](TradePlotMarker *) { return self && runMenu(entries()); },
        [self, send, home](TradePlotMarker *marker) {
            if (!self)
                return;
            // The dropped position is read before the line goes home below, and the minimum move
            // is looked up at this moment, so a step that changed since the handlers were set is
            // the one used.
            if (const std::optional<double> price = self->draggedPrice(marker->yValue()))
                send(*price);
            // The home values were copied when the handlers were installed. After a record changes
            // its price or label they must be installed again, or a drop would put the line back
            // at the old ones.
            marker->setYValue(home.price);
            // A null string leaves the marker's label alone, while an empty string that is not
            // null replaces it.
            if (!home.label.isNull())
                marker->setLabel(labelText(home.label, home.pen, labelFont()));
        });
}
