#include "studies/overlays/overlaystudies.h"

#include "app/facade/appcore.h"
#include "chart/qtachartchart.h"
#include "marketdata/pricehistorymediator.h"
#include "studies/overlays/bestbidasklinesstudy.h"
#include "studies/overlays/closedtradeplot.h"
#include "studies/overlays/orderplot.h"
#include "studies/overlays/pivotpointindicator.h"
#include "studies/overlays/pricealertstudy.h"
#include "studies/overlays/tradesplot.h"

IndicatorPlot *createOverlayStudy(QTAChartChart *chart, const QString &key, ITradingSession *session)
{
    if (!chart)
        return nullptr;
    IndicatorPlot *overlay = nullptr;
    if (key == QLatin1String("Trades Plot"))
        overlay = new TradesPlot(chart);
    else if (key == QLatin1String("Orders Plot"))
        overlay = new OrderPlot(chart);
    else if (key == QLatin1String("Closed Trades Plot"))
        overlay = new ClosedTradePlot(session, chart);
    else if (key == QLatin1String("PIVOTS"))
        overlay = new PivotPointIndicator(chart);
    else if (key == QLatin1String("BestBidAskLines"))
        overlay = new BestBidAskLinesStudy(AppCore::priceHistoryMediator(), chart);
    else if (key == QLatin1String("Offer Alarm Plot"))
        overlay = new PriceAlertStudy(chart);
    if (overlay)
        chart->addOverlayIndicator(overlay);
    return overlay;
}
