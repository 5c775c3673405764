#pragma once

// The common base of the chart overlays that draw trading and market information rather than
// indicator curves: open trades, pending orders, closed trades, daily pivots, the best bid and
// ask and the price alerts. An overlay belongs to one chart window (its QObject parent) and
// has no pane of its own: every item it makes goes into the overlay item list, which the
// chart's price pane shows.
//
// The base keeps the chart's symbol current, drops every item when the chart changes symbol
// or interval (calculate brings them back for the new bars), and makes the two kinds of item
// the overlays draw: labelled horizontal price lines and plain trend lines that the user can
// neither pick up nor select.

#include <QFont>
#include <QMap>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

#include <qwt_text.h>

#include "marketdata/chartsymbol.h"
#include "plot/indicatorplot.h"
#include "plot/plotmarker.h"

class QMenu;
class QTAChartChart;

namespace drawingobjects {
class Trend;
}

class IndicatorPlot2 : public IndicatorPlot
{
    Q_OBJECT

public:
    explicit IndicatorPlot2(QTAChartChart *chart);
    ~IndicatorPlot2() override;

    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;

    // The chart's symbol without its feed; trading records and live prices are matched
    // against it exactly.
    QString symbol() const { return m_symbol; }
    QTAChartChart *chart() const;

    // A labelled horizontal line across the pane at a price, already in the overlay item list.
    // It is neither movable nor selectable and has no handlers; callers add those.
    QSharedPointer<TradePlotMarker> addLineMarker(double price, const QString &text, const QPen &pen,
                                                  const QFont &font);
    // A line between two (time in ms, price) points that cannot be dragged, selected or
    // edited, already in the overlay item list.
    QSharedPointer<drawingobjects::Trend> addTrendLine(QPointF p1, QPointF p2, const QPen &pen);
    // The look of every line label: a box in the pen's colour with readable text on it.
    static QwtText labelText(const QString &text, const QPen &pen, const QFont &font);

    // The minimum price move of the chart's symbol; 1.0 until the stream has its attributes.
    double minimumMove() const;
    // Where a price dragged to `price` lands: on the nearest multiple of the minimum move
    // (halves away from zero) when that move is a finite number above 0, else unchanged.
    // Nothing (no price to send) when the price or the rounded one is not finite.
    static std::optional<double> roundedPrice(double price, double minimumMove);
    std::optional<double> draggedPrice(double price) const { return roundedPrice(price, minimumMove()); }

    // Installs a line's context-menu and drop handlers. Each runs with the line held, so a
    // handler that makes the overlay drop the line (the record went away meanwhile, or the
    // user removed it from the menu) never frees the marker under the running call.
    static void setLineHandlers(const QSharedPointer<TradePlotMarker> &line,
                                const std::function<bool(TradePlotMarker *)> &menu,
                                const std::function<void(TradePlotMarker *)> &dropped);
    // Gives the menu's entries Alt-key accelerators and runs it at the pointer; the menu
    // handlers of the overlays end here.
    static void execMenu(QMenu *menu);
    // One entry of a line's context menu.
    struct MenuEntry
    {
        QString text;
        std::function<void()> run;
        bool enabled = true;
    };
    // A menu without parent of the entries, run at the pointer; true (the menu was shown).
    static bool runMenu(const QVector<MenuEntry> &entries);

    // Where a dropped line of a trading record goes back to: the record's price, with its
    // label given again (none when the label is null).
    struct LineHome
    {
        double price = 0.0;
        QString label;
        QPen pen;
    };
    // The handlers of a draggable line of a trading record: the menu of `entries` (made when
    // it opens), and a drop that hands the dropped price, rounded to the minimum move, to
    // `send` (not called when the price is not finite) and puts the line back home until the
    // broker's update moves it.
    void setRecordLineHandlers(const QSharedPointer<TradePlotMarker> &line,
                               const std::function<QVector<MenuEntry>()> &entries,
                               const std::function<void(double price)> &send, const LineHome &home);

    // The pen of the overlays' lines: square cap, bevel join.
    static QPen linePen(const QColor &color, double width, Qt::PenStyle style);
    // The label font of the trading lines: the application's font, not bold, 8 points.
    static QFont labelFont();

public Q_SLOTS:
    // Calculates while the overlay is enabled; true in every case.
    bool updateAll() override;
    void onSymbolChanged(fx::ChartSymbol symbol);
    void onIntervalChanged(QString interval);

protected:
    // What every overlay constructor does after the base: the overlay flag and the pane title.
    void initOverlay(const QString &title);

    // The chart's bar series: the pane's own once the chart handed it over, the chart's before.
    QSharedPointer<TACandles> chartCandles() const;

    // The overlays' tables of lines by record id.
    using LineMap = QMap<QString, QSharedPointer<TradePlotMarker>>;
    // Takes the line of the id out of the table and off the pane; nothing for an unknown id.
    void removeLine(LineMap &lines, const QString &id);

private:
    QString m_symbol;
    QPointer<QTAChartChart> m_chart;
};
