#pragma once

// The account's open positions of the chart's symbol as labelled price lines: an entry line
// per open trade, a line per working stop ("S") or limit ("L") order that guards a trade, and
// lines for a trade's own stop and limit when its record carries them. Stop and limit lines
// can be dragged to move the stop or limit; every line has a menu to edit it.
//
// Nothing here changes a position: every request goes to the positions mediator, which opens
// the broker's dialog (and sends a dropped price at once). A dropped line therefore returns
// to the record's price until the broker's update moves it.

#include <QFont>
#include <QMap>
#include <QPen>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include "marketdata/tradingrecords.h"
#include "studies/overlays/indicatorplot2.h"

namespace cxdata {
namespace trading {
class OrdersMediator;
class PositionsMediator;
} // namespace trading
} // namespace cxdata

class TradesPlot : public IndicatorPlot2
{
    Q_OBJECT

public:
    // The given mediators (not owned; either may be null, which draws nothing of its kind).
    TradesPlot(QTAChartChart *chart, cxdata::trading::PositionsMediator *positions,
               cxdata::trading::OrdersMediator *orders);
    ~TradesPlot() override;

    QString indicatorName() const override;
    void removeAllIndicatorPlotItems() override;

    QSharedPointer<TradePlotMarker> entryLine(const QString &tradeId) const { return m_entryLines.value(tradeId); }
    QSharedPointer<TradePlotMarker> orderLine(const QString &orderId) const { return m_orderLines.value(orderId); }
    QSharedPointer<TradePlotMarker> stopLine(const QString &tradeId) const { return m_stopLines.value(tradeId); }
    QSharedPointer<TradePlotMarker> limitLine(const QString &tradeId) const { return m_limitLines.value(tradeId); }

public Q_SLOTS:
    void calculate() override;
    void onOrderInserted(cxdata::trading::Order order);
    void onOrderUpdated(cxdata::trading::Order order);
    void onOrderRemoved(cxdata::trading::Order order);
    void onTradeInserted(cxdata::trading::Trade trade);
    void onTradeUpdated(cxdata::trading::Trade trade);
    void onTradeRemoved(cxdata::trading::Trade trade);

private:

    void addEntryLine(const cxdata::trading::Trade &trade);
    void addOrderLine(const cxdata::trading::Order &order);
    void addTradeLevelLine(const cxdata::trading::Trade &trade, bool stop);
    // The menu and drop handlers hold the record the line now stands for; an update of the
    // record installs them again, so a later drop returns the line to the current price.
    void setOrderLineHandlers(const QSharedPointer<TradePlotMarker> &line, const cxdata::trading::Order &order);
    void setTradeLevelHandlers(const QSharedPointer<TradePlotMarker> &line, const cxdata::trading::Trade &trade,
                               bool stop);
    // The stop (or limit) menu and drop of a trade or of an order guarding one.
    template <typename Record>
    void setStopLimitHandlers(const QSharedPointer<TradePlotMarker> &line, const Record &record, bool stop,
                              const QString &text, const LineHome &home);
    static QString levelLabel(const cxdata::trading::Trade &trade, bool stop);
    // Moves the trade's stop (limit) line to the price, adds it when missing, removes it for 0.
    void followTradeLevel(const cxdata::trading::Trade &trade, bool stop);

    QString orderLabel(const cxdata::trading::Order &order) const;
    bool showEntryMenu(const cxdata::trading::Trade &trade);

    QPen m_entryPen;
    QPen m_stopPen;
    QPen m_limitPen;
    QFont m_labelFont;
    LineMap m_entryLines;
    LineMap m_orderLines;
    LineMap m_stopLines;
    LineMap m_limitLines;
    QPointer<cxdata::trading::PositionsMediator> m_positions;
    QPointer<cxdata::trading::OrdersMediator> m_orders;
};
