#pragma once

// Two lines across the price pane at the latest bid (green) and ask (red) of the chart's
// symbol and feed. It listens to every live price the mediator re-emits (the chart's stream
// has already subscribed the symbol) and moves the lines at most once per refresh period:
// prices arriving in between only replace the values to be shown, so a busy feed costs one
// repaint a period.

#include <QPointer>
#include <QSharedPointer>

#include "marketdata/chartsymbol.h"
#include "marketdata/priceupdate.h"
#include "plot/horizontallinemarker.h"
#include "studies/overlays/indicatorplot2.h"

namespace cxdata {
class IPriceHistoryMediator;
}

class BestBidAskLinesStudy : public IndicatorPlot2
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 200;

    // The mediator is not owned; null shows two idle lines.
    BestBidAskLinesStudy(cxdata::IPriceHistoryMediator *mediator, QTAChartChart *chart);
    ~BestBidAskLinesStudy() override;

    QString indicatorName() const override;
    void removeAllIndicatorPlotItems() override;

    QSharedPointer<HorizontalLineMarker> bidLine() const { return m_bidLine; }
    QSharedPointer<HorizontalLineMarker> askLine() const { return m_askLine; }
    // The running refresh timer's id; 0 when none runs.
    int refreshTimer() const { return m_refreshTimer; }

public Q_SLOTS:
    void calculate() override;

private Q_SLOTS:
    void onPriceUpdated(fx::DataFeed dataFeed, cxdata::marketdata::PriceUpdate priceUpdate);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QPointer<cxdata::IPriceHistoryMediator> m_mediator;
    QSharedPointer<HorizontalLineMarker> m_bidLine;
    QSharedPointer<HorizontalLineMarker> m_askLine;
    double m_bid = 0.0;
    double m_ask = 0.0;
    int m_refreshTimer = 0;
    bool m_hasPrice = false;
};
