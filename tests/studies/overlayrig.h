#pragma once

// A chart window for the overlay tests: its stream is fed by a fake feed (EUR/USD-like
// attributes unless told otherwise, minimum move 0.0001), shown at a fixed size, with bars
// loaded, so an overlay added to it draws on a real price pane.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <qwt_plot_item.h>

#include "chart/qtachartchart.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/plotmarker.h"
#include "support/candlestreamrig.h"

namespace overlaytest {

struct OverlayRig
{
    explicit OverlayRig(const cxdata::marketdata::SymbolAttributes &attributes = streamtest::fxcmAttributes())
        : rig(fx::DataFeed("FXCM"), attributes)
    {
        chart = std::make_unique<QTAChartChart>(nullptr, &rig.mediator, streamtest::CandleStreamRig::barCounts(),
                                                nullptr);
        chart->resize(800, 600);
    }

    // Points the chart at the rig's symbol on the interval and answers its request with bars.
    bool load(const TACandles &bars, const QString &interval = QStringLiteral("m5"))
    {
        chart->setInterval(interval);
        chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, rig.feed.feed()));
        return answer(bars);
    }

    bool answer(const TACandles &bars)
    {
        streamtest::spin();
        const QStringList pending = rig.feed.pendingRequestIds();
        if (pending.isEmpty())
            return false;
        cxdata::PriceHistoryResponse response;
        response.requestId = pending.constLast();
        response.samples = bars;
        rig.feed.finishRequest(response);
        streamtest::spin();
        return true;
    }

    // The overlay's items the price pane shows (attached to it).
    static QList<QwtPlotItem *> shown(IndicatorPlot *overlay, QwtPlot *pane)
    {
        QList<QwtPlotItem *> items;
        for (const QSharedPointer<QwtPlotItem> &item : overlay->indicatorPlotItems()) {
            if (item->plot() == pane)
                items << item.data();
        }
        return items;
    }

    streamtest::CandleStreamRig rig;
    std::unique_ptr<QTAChartChart> chart;
};

// What a line's menu offered, entry by entry (accelerator marks dropped), and whether each
// was enabled.
struct MenuSeen
{
    QStringList texts;
    QList<bool> enabled;
    bool handled = false;
};

// Runs the line's menu handler; while the menu is open the entry named `trigger` (if any) is
// chosen, then the menu is closed.
inline MenuSeen runLineMenu(PlotMarker *line, const QString &trigger = QString())
{
    MenuSeen seen;
    QTimer::singleShot(0, [&seen, trigger] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            const QString text = action->text().remove(QLatin1Char('&'));
            seen.texts << text;
            seen.enabled << action->isEnabled();
            if (text == trigger && action->isEnabled()) // as a click would
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        menu->close();
    });
    const PlotMarker::ContextMenuHandler handler = line->contextMenuHandler();
    seen.handled = handler && handler(line);
    return seen;
}

// Drags the line to the price and drops it there, as the item editor ends a drag.
inline void dropLine(TradePlotMarker *line, double price)
{
    line->setYValue(price);
    const TradePlotMarker::DragFinishedHandler handler = line->dragFinishedHandler();
    if (handler)
        handler(line);
}

} // namespace overlaytest
