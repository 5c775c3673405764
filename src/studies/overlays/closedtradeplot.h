#pragma once

// The account's closed trades of the chart's symbol: a line from each trade's opening (time,
// rate) to its closing, a right-pointing triangle at the opening and a left-pointing one at
// the closing; green and dashed for buys, red and solid for sells. The trades are the rows of
// the session's closed-trades model, read afresh at every calculation; the overlay stays
// disabled (draws nothing) until the session's tables are loaded.

#include <QBrush>
#include <QPen>
#include <QPointer>

#include <qwt_symbol.h>

#include "studies/overlays/indicatorplot2.h"

class ITradingSession;
class QAbstractItemModel;

class ClosedTradePlot : public IndicatorPlot2
{
    Q_OBJECT

public:
    // The session is not owned; null leaves the overlay disabled.
    ClosedTradePlot(ITradingSession *session, QTAChartChart *chart);
    ~ClosedTradePlot() override;

    QString indicatorName() const override;

    // The model's columns and roles read (the value of column i under Qt::UserRole + 1 + i).
    enum Column { BuySellColumn = 6, OpenRateColumn = 10, OpenTimeColumn = 12, CloseRateColumn = 17,
                  CloseTimeColumn = 19, InstrumentColumn = 28 };

public Q_SLOTS:
    void calculate() override;

private Q_SLOTS:
    void setTable();

private:
    void addTriangle(QPointF point, QwtSymbol::Style style, const QBrush &fill);

    QPen m_buyLinePen;
    QPen m_sellLinePen;
    QPen m_buyFillPen;
    QPen m_sellFillPen;
    QPointer<ITradingSession> m_session;
    QPointer<QAbstractItemModel> m_closedTrades;
};
