/*
 * Turns an overlay key into a new study fed by the session or the shared services, and puts that
 * study on the chart. A null chart or an unmatched key gives null and adds nothing.
 */
#include "studies/overlays/overlaystudies.h"

#include "app/facade/appservices.h"
#include "chart/qtachartchart.h"
#include "marketdata/pricehistorymediator.h"
#include "studies/overlays/bestbidasklinesstudy.h"
#include "studies/overlays/closedtradeplot.h"
#include "studies/overlays/orderplot.h"
#include "studies/overlays/pivotpointindicator.h"
#include "studies/overlays/pricealertstudy.h"
#include "studies/overlays/tradesplot.h"
#include "studies/pricealertmodel.h"

IndicatorPlot *createOverlayStudy(QTAChartChart *chart, const QString &key, ITradingSession *session,
                                  const AppServices &services)
{
    if (!chart)
        return nullptr;
    IndicatorPlot *overlay = nullptr;
    // Keys are compared exactly, including case and spaces, so changing one here would stop stored
    // charts from finding their overlay. For the alert model, qobject_cast gives null when the
    // object is of another type, and the study then draws no alerts.
    if (key == QLatin1String("Trades Plot"))
        overlay = new TradesPlot(chart, services.positions, services.orders);
    else if (key == QLatin1String("Orders Plot"))
        overlay = new OrderPlot(chart, services.orders);
    else if (key == QLatin1String("Closed Trades Plot"))
        overlay = new ClosedTradePlot(session, chart);
    else if (key == QLatin1String("PIVOTS"))
        overlay = new PivotPointIndicator(chart, services.priceHistory);
    else if (key == QLatin1String("BestBidAskLines"))
        overlay = new BestBidAskLinesStudy(services.priceHistory, chart);
    else if (key == QLatin1String("Offer Alarm Plot"))
        overlay = new PriceAlertStudy(chart, qobject_cast<PriceAlertModel *>(services.priceAlerts));
    // The study is already on the chart when it is returned, so the caller must not add it again.
    if (overlay)
        chart->addOverlayIndicator(overlay);
    return overlay;
}
