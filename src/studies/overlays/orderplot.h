#pragma once

// The account's pending entry orders of the chart's symbol ("SE", "LE") with the stop and
// limit orders attached to them, as dashed labelled price lines. Every line can be dragged to
// move the order's rate, stop or limit and has a menu to edit the order. A stop or limit
// order that became working belongs to an open trade and leaves this overlay for the trades
// overlay.
//
// As with the trades overlay, every change goes to the orders mediator; a dropped line returns
// to its price until the broker's update arrives.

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
} // namespace trading
} // namespace cxdata

class OrderPlot : public IndicatorPlot2
{
    Q_OBJECT

public:
    // The given mediator (not owned; null draws nothing).
    OrderPlot(QTAChartChart *chart, cxdata::trading::OrdersMediator *orders);
    ~OrderPlot() override;

    QString indicatorName() const override;
    void removeAllIndicatorPlotItems() override;

    QSharedPointer<TradePlotMarker> orderLine(const QString &orderId) const { return m_entryLines.value(orderId); }
    QSharedPointer<TradePlotMarker> stopLine(const QString &orderId) const { return m_stopLines.value(orderId); }
    QSharedPointer<TradePlotMarker> limitLine(const QString &orderId) const { return m_limitLines.value(orderId); }

public Q_SLOTS:
    void calculate() override;
    void onOrderInserted(cxdata::trading::Order order);
    void onOrderUpdated(cxdata::trading::Order order);
    void onOrderRemoved(cxdata::trading::Order order);

private:
    // What a line stands for: the order's rate, or the stop or limit of an entry order.
    enum class Level { Rate, Stop, Limit };
    // What a line edits and moves through the mediator.
    enum class Kind { Entry, Stop, Limit };
    static Kind kindOf(const cxdata::trading::Order &order, Level level);

    QSharedPointer<TradePlotMarker> addLine(const cxdata::trading::Order &order, Level level);
    // The menu and drop handlers of a line, holding the order it now stands for.
    void setHandlers(const QSharedPointer<TradePlotMarker> &line, const cxdata::trading::Order &order, Level level);
    // Moves the entry order's stop (limit) line to its price, adds it when missing, removes it for 0.
    void followLevel(const cxdata::trading::Order &order, Level level);

    // The price, label and pen of a line of the order.
    static double levelPrice(const cxdata::trading::Order &order, Level level);
    QString label(const cxdata::trading::Order &order, Level level) const;
    QPen pen(const cxdata::trading::Order &order, Level level) const;

    QPen m_entryPen;
    QPen m_stopPen;
    QPen m_limitPen;
    QFont m_labelFont;
    LineMap m_entryLines;
    LineMap m_stopLines;
    LineMap m_limitLines;
    QPointer<cxdata::trading::OrdersMediator> m_orders;
};
