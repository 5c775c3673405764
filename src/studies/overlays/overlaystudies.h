#pragma once

// The chart overlays of trading and market information by the keys under which the main
// window offers them and the chart file stores them: "Trades Plot", "Orders Plot",
// "Closed Trades Plot", "PIVOTS", "BestBidAskLines" and "Offer Alarm Plot". They sit above
// the chart library, so the chart's own maker of built-in studies cannot make them; the main
// window asks here after it.

#include <QString>

struct AppServices;
class IndicatorPlot;
class ITradingSession;
class QTAChartChart;

// Makes the overlay of the key for the chart and adds it to the chart's price pane; null for
// a key that is not an overlay of this kind. The session gives the closed trades; the
// services' mediators and alert model the others.
IndicatorPlot *createOverlayStudy(QTAChartChart *chart, const QString &key, ITradingSession *session,
                                  const AppServices &services);
