#pragma once

// A chart window for the overlay tests: its stream is fed by a fake feed (minimum move 0.0001
// unless other attributes are given), shown at a fixed size, so an overlay added to it draws on
// a real price pane; and the two ways a user reaches a line, its menu and a drop.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <qwt_plot_item.h>

#include "chart/chartrig.h"
#include "chart/qtachartchart.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/plotmarker.h"
#include "support/candlestreamrig.h"

namespace overlaytest {

// The chart rig of the chart tests, on the feed "FXCM" with New York's trading days unless
// other attributes are given.
struct OverlayRig : charttest::ChartRig
{
    explicit OverlayRig(const cxdata::marketdata::SymbolAttributes &attributes = streamtest::fxcmAttributes())
        : ChartRig(fx::DataFeed("FXCM"), attributes)
    {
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
