#pragma once

// Classic daily floor pivots over a chart of any interval: from the high, low and close of a
// completed trading day, the pivot P, three resistances, three supports and the six
// mid-points between neighbouring levels, each drawn as a segment over the following trading
// day. The daily bars come from a "D1" request of their own through the price-history
// mediator: the last 3 completed days before the trading day of the chart's last bar.

#include <QPen>
#include <QPointer>
#include <QString>
#include <QVector>

#include "marketdata/pricehistoryrequest.h"
#include "marketdata/tacandles.h"
#include "marketdata/timeframes.h"
#include "studies/overlays/indicatorplot2.h"

namespace cxdata {
class IPriceHistoryMediator;
namespace marketdata {
class TradingSchedule;
}
} // namespace cxdata

class PivotPointIndicator : public IndicatorPlot2
{
    Q_OBJECT

public:
    // The levels of one day, in drawing order: P, S1, S2, S3, R1, R2, R3, M1 ... M6.
    static QVector<double> levels(double high, double low, double close);
    // A segment's end is pushed on a day at a time at most this often (charts of long bars).
    static constexpr int MaximumExtensionSteps = 400;

    // The given mediator (not owned; null asks for nothing).
    PivotPointIndicator(QTAChartChart *chart, cxdata::IPriceHistoryMediator *mediator);
    ~PivotPointIndicator() override;

    QString indicatorName() const override;

    TACandles dailyBars() const { return m_dailyBars; }
    QString pendingRequestId() const { return m_pendingRequestId; }
    int dayCount() const { return m_dayCount; }

public Q_SLOTS:
    void calculate() override;
    bool updateAll() override;

private Q_SLOTS:
    void getHistory();
    void onRequestFinished(cxdata::PriceHistoryResponse response);
    void onRequestFailed(QString requestId, QString error);

private:
    // The [start, end) of the trading day that holds the UTC time, in UTC milliseconds.
    cxdata::marketdata::BarPeriod tradingDay(qint64 time) const;
    void drawDay(const TACandle &bar, const QSharedPointer<TACandles> &bars);

    TACandles m_dailyBars;
    QPen m_pivotPen;
    QPen m_supportPen;
    QPen m_resistancePen;
    QPen m_midPointPen;
    int m_dayCount = 3;
    QString m_pendingRequestId;
    QPointer<cxdata::IPriceHistoryMediator> m_mediator;
};
