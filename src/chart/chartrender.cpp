/*
 * Draws the chart by giving each visible pane a target rectangle computed from its widget geometry
 * and letting one Qwt renderer paint it there. The price pane comes first and also takes up the
 * height of the toolbar, handles and window frame; the study panes are moved down by that same
 * height, so they stay below it.
 */
#include "chart/chartrender.h"

#include <QPainter>
#include <QTabWidget>
#include <QToolBar>

#include <qwt_plot_renderer.h>

#include "chart/chartstudies.h"
#include "chart/chartviewrange.h"
#include "plot/candleplot.h"
#include "plot/flatsplitter.h"
#include "plot/indicatorplot.h"
#include "plot/plotdisplayname.h"

namespace chartrender {

void render(QPainter *painter, const QSize &size, const QPoint &offset, const Layout &chart)
{
    const QWidget *frame = chart.window->parentWidget();
    const QSize frameSize = frame ? frame->frameSize() : chart.window->size();
    const QSize d = frame ? frameSize - chart.window->size() : QSize(0, 0);
    const int t = chart.toolBar->isVisible() ? chart.toolBar->height() : 0;
    // With two panes, 4 px handles, a 30 px frame difference and a 26 px toolbar this is 64. At a
    // vertical scale of 2, a 300 px price pane becomes 728 high and a study pane at 304 starts at
    // 736.
    const int h = chart.splitter->count() * chart.splitter->handleWidth() + d.height() + t;
    double sx = 1.0;
    double sy = 1.0;
    if (!size.isEmpty() && frameSize.width() > 0 && frameSize.height() > 0) {
        sx = double(size.width()) / frameSize.width();
        sy = double(size.height()) / frameSize.height();
    }
    auto r = [](double v) { return int(chartview::roundHalfAway(v)); };

    QwtPlotRenderer renderer;
    auto renderPane = [&](QTAChartPlot *pane, const QRectF &rect) {
        PlotDisplayName *name = pane->displayNameItem();
        // The title is shown just for the painting; its earlier visibility is put back so the
        // chart on screen keeps its setting.
        const bool wasVisible = name->isVisible();
        name->setVisible(true);
        pane->renderWithoutCursor(&renderer, painter, rect);
        name->setVisible(wasVisible);
    };

    const QTAChartPlot *price = chart.studies->pricePane();
    renderPane(chart.studies->pricePane(),
               QRectF(offset.x(), offset.y(), r(sx * (price->frameSize().width() + d.width())),
                      r(sy * (price->frameSize().height() + h))));
    if (QTabWidget *tabs = chart.studies->isTabbed() ? chart.studies->tabs() : nullptr) {
        if (auto *pane = qobject_cast<IndicatorPlot *>(tabs->currentWidget())) {
            // Position and height come from the tab widget, since a pane's own geometry is
            // relative to its parent inside the tabs.
            renderPane(pane, QRectF(offset.x(), r(offset.y() + sy * (tabs->frameGeometry().top() + h)),
                                    r(sx * (tabs->frameSize().width() + d.width())),
                                    r(sy * tabs->frameSize().height())));
        }
        // The list of study panes also holds those in tabs, so going on would paint them as if
        // stacked.
        return;
    }
    const QVector<IndicatorPlot *> studyPanes = chart.studies->studyPanes();
    for (IndicatorPlot *pane : studyPanes) {
        renderPane(pane, QRectF(offset.x(), r(offset.y() + sy * (pane->frameGeometry().top() + h)),
                                r(sx * (pane->frameSize().width() + d.width())), r(sy * pane->frameSize().height())));
    }
}

} // namespace chartrender
