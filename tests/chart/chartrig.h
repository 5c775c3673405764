#pragma once

// One chart window wired to a test rig's mediator and shown at a fixed size, for the chart
// tests that need a real window around what they check.

#include <QtTest>

#include <memory>

#include "chart/qtachartchart.h"
#include "support/candlestreamrig.h"

namespace charttest {

struct ChartRig
{
    streamtest::CandleStreamRig rig;
    std::unique_ptr<QTAChartChart> chart;

    ChartRig()
    {
        chart = std::make_unique<QTAChartChart>(nullptr, &rig.mediator, streamtest::CandleStreamRig::barCounts(), nullptr);
        chart->resize(800, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    }

    // Points the chart at the rig's symbol and answers its first request with the bars.
    bool load(const TACandles &bars, const QString &interval = QStringLiteral("m5"))
    {
        chart->setInterval(interval);
        chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, rig.feed.feed()));
        return answer(bars);
    }

    // Answers the chart's latest pending history request with the bars.
    bool answer(const TACandles &bars)
    {
        streamtest::spin();
        const QStringList pending = rig.feed.pendingRequestIds();
        if (pending.isEmpty())
            return false;
        cxdata::PriceHistoryResponse response;
        response.requestId = pending.constLast();
        response.samples = bars;
        rig.feed.finishRequest(response);
        streamtest::spin();
        return true;
    }
};

} // namespace charttest
