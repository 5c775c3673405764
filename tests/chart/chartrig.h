#pragma once

// One chart window wired to a test rig's mediator and shown at a fixed size, for the chart
// tests that need a real window around what they check. The chart is handed the services its
// test gives (none by default).

#include <QtTest>

#include <memory>

#include "app/facade/appservices.h"
#include "chart/qtachartchart.h"
#include "support/candlestreamrig.h"
#include "support/sessioncapabilities.h"
#include "support/testtime.h"

namespace charttest {

// The services of a chart in the crypto build: its session's rows name their own symbols.
inline AppServices cryptoServices()
{
    AppServices services;
    services.capabilities = sessiontest::cryptoCapabilities();
    return services;
}

struct ChartRig
{
    streamtest::CandleStreamRig rig;
    std::unique_ptr<QTAChartChart> chart;

    explicit ChartRig(const AppServices &services = AppServices())
        : ChartRig(fx::DataFeed("GDAX"), streamtest::exchangeAttributes(), services)
    {
    }

    // A chart of the feed, whose symbol has the attributes.
    ChartRig(const fx::DataFeed &feed, const cxdata::marketdata::SymbolAttributes &attributes,
             const AppServices &services = AppServices())
        : rig(feed, attributes)
    {
        chart = std::make_unique<QTAChartChart>(nullptr, &rig.mediator, streamtest::CandleStreamRig::barCounts(), nullptr,
                                                services);
        chart->resize(800, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    }

    // Points the chart at the rig's symbol and answers its first request with the bars.
    bool load(const TACandles &bars, const QString &interval = QStringLiteral("m5"))
    {
        chart->setInterval(interval);
        chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, rig.feed.feed()));
        if (!answer(bars))
            return false;
        // The time axis spaces its labels a second after the chart was sized, which moves the
        // bars under a given pixel; a test that points at bars wants that done before it starts.
        chart->updateXAxisMaxMajor();
        streamtest::spin();
        return true;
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

// A chart inside a window with a bare strip beside it, driven by pointer moves through the
// window as the platform delivers them: the toolkit derives every enter and leave on the way.
struct HostedChart
{
    ChartRig r;
    QWidget host;
    QWidget *outside = nullptr;

    explicit HostedChart(const AppServices &services = AppServices())
        : r(services)
    {
        host.resize(1000, 600);
        r.chart->setParent(&host);
        r.chart->setGeometry(0, 0, 800, 600);
        r.chart->show();
        outside = new QWidget(&host);
        outside->setGeometry(800, 0, 200, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    }
    ~HostedChart() { r.chart->setParent(nullptr); } // the rig deletes it

    void moveTo(QWidget *widget, QPoint local)
    {
        QTest::mouseMove(host.windowHandle(), widget->mapTo(&host, local));
    }
    void leave() { moveTo(outside, QPoint(100, 100)); }
    // The chart's picture once it stops changing: a chart that has just loaded fades its
    // loading veil out over a quarter of a second, and lays out its time axis after that (later
    // still on a slow build): a picture taken before has another shade of canvas or no time
    // labels.
    QImage settledPicture()
    {
        QImage last = r.chart->grab().toImage();
        // A chart that never settles is compared as it last was, and the comparison says so.
        (void)QTest::qWaitFor([&] {
            QTest::qWait(testsupport::scaledMs(150));
            const QImage now = r.chart->grab().toImage();
            const bool same = now == last;
            last = now;
            return same;
        }, testsupport::scaledMs(5000));
        return last;
    }
    // Enters the canvas from outside and comes to rest right of the data tip, which stands
    // at the canvas' left.
    void restOn(QWidget *canvas)
    {
        leave();
        moveTo(canvas, QPoint(canvas->width() - 120, 100));
        moveTo(canvas, QPoint(canvas->width() - 100, 110));
    }
};

} // namespace charttest
