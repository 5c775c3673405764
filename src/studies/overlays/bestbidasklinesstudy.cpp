/*
 * Shows the latest bid and ask as two horizontal lines that move on a timer rather than with each
 * price. onPriceUpdated drops prices of other symbols or feeds, stores the pair and starts the
 * timer if none runs; timerEvent stops it and moves the markers. The study holds the same two
 * markers for its whole life: a reset takes them off the item list and calculate puts them back.
 */
#include "studies/overlays/bestbidasklinesstudy.h"

#include <QTimerEvent>

#include "chart/qtachartchart.h"
#include "marketdata/candlestream.h"
#include "marketdata/ipricehistorymediator.h"

namespace {

constexpr double kLineZ = 18.0;

QSharedPointer<HorizontalLineMarker> priceLine(QColor color)
{
    color.setAlphaF(0.8);
    QSharedPointer<HorizontalLineMarker> line(new HorizontalLineMarker);
    line->setYAxis(QwtPlot::yRight);
    line->setZ(kLineZ);
    line->setPen(IndicatorPlot2::linePen(color, 1, Qt::SolidLine));
    return line;
}

} // namespace

BestBidAskLinesStudy::BestBidAskLinesStudy(cxdata::IPriceHistoryMediator *mediator, QTAChartChart *chart)
    : IndicatorPlot2(chart)
    , m_mediator(mediator)
    , m_bidLine(priceLine(QColor(76, 175, 80)))
    , m_askLine(priceLine(QColor(244, 67, 54)))
{
    initOverlay(tr("Best Bid/Ask Lines"));
    setAutoReplot(false);
    if (mediator)
        connect(mediator, &cxdata::IPriceHistoryMediator::priceUpdated, this, &BestBidAskLinesStudy::onPriceUpdated);
}

BestBidAskLinesStudy::~BestBidAskLinesStudy() = default;

QString BestBidAskLinesStudy::indicatorName() const
{
    return QStringLiteral("BestBidAskLines");
}

void BestBidAskLinesStudy::calculate()
{
    // Puts the lines back after a reset; they move only with prices.
    addIndicatorPlotItem(m_bidLine);
    addIndicatorPlotItem(m_askLine);
}

void BestBidAskLinesStudy::removeAllIndicatorPlotItems()
{
    IndicatorPlot2::removeAllIndicatorPlotItems();
    // The markers outlive the reset, so their old prices are cleared before calculate adds them
    // again.
    for (const QSharedPointer<HorizontalLineMarker> &line : {m_bidLine, m_askLine}) {
        line->hide();
        line->setValue(0.0);
    }
    // A timer already running still fires; without this it would show the lines again at prices
    // from before the reset.
    m_hasPrice = false;
}

void BestBidAskLinesStudy::onPriceUpdated(fx::DataFeed dataFeed, cxdata::marketdata::PriceUpdate priceUpdate)
{
    const CandleStream *stream = chart() ? chart()->stream() : nullptr;
    if (!priceUpdate.hasBidAsk || priceUpdate.symbol != symbol() || !stream || dataFeed != stream->dataFeed())
        return;
    m_hasPrice = true;
    m_bid = priceUpdate.bid;
    m_ask = priceUpdate.ask;
    // Only the first price after a pause starts the timer. Restarting it for each one would let a
    // busy feed put the refresh off again and again. Bids of 1.10, 1.11 and 1.12 arriving before
    // it fires give one move, to 1.12.
    if (m_refreshTimer == 0)
        m_refreshTimer = startTimer(RefreshMs, Qt::VeryCoarseTimer);
}

void BestBidAskLinesStudy::timerEvent(QTimerEvent *event)
{
    // Timers that are not the refresh timer belong to the base class and are passed on.
    if (event->timerId() != m_refreshTimer || m_refreshTimer == 0) {
        IndicatorPlot2::timerEvent(event);
        return;
    }
    killTimer(m_refreshTimer);
    // The timer runs once per burst; with the id back at 0 the next price can start a new one, and
    // a quiet feed wakes nothing.
    m_refreshTimer = 0;
    if (!m_hasPrice)
        return;
    m_bidLine->setValue(m_bid);
    m_askLine->setValue(m_ask);
    for (const QSharedPointer<HorizontalLineMarker> &line : {m_bidLine, m_askLine}) {
        if (!line->isVisible())
            line->show();
    }
}
