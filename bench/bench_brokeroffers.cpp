// Live offer prices through the broker's table mirror: the broker library's own thread (the
// stand-in session with its scripted backend) reports 10,000 offer changes a second, in
// batches of 100 every 10 ms spread over 50 offers; each report crosses to the GUI thread as a
// queued call, is merged into the offers row store and reaches the facade's offers view model
// as dataChanged runs. Goal: GUI thread busy under 25 % at that rate with ten charts open, and
// every report arrives.
//
// Charts: ten real chart windows of the session's offers (SYM1 to SYM10), made as the program
// makes a broker chart (the chart on the broker session, its stream on a price-history
// mediator with the broker's own history handler registered for "FXCM"), hosted as the
// program hosts them: sub-windows of one workspace area in a 1920 x 1080 window, tiled so
// that every price pane is shown. Each loads 300 one-minute bars of its symbol from the
// broker's history (the backend answers near the offer's price, the last bar at the offers'
// time), then takes its offer's prices as live ticks the way the program does: the session's
// price distributor on its worker thread reads every pushed offer row, publishes the
// subscribed symbols, and the handler and the mediator hand them to the chart's stream, whose
// last bar the price pane redraws. At the bench's rate that is 200 ticks a second a chart.
// Each chart's toolbar also holds a symbol box over the session's offers model, so every
// offer change reaches it too.
//
// GUI busy: the GUI thread's CPU time (CLOCK_THREAD_CPUTIME_ID) over the wall time from the
// first report pushed to the last one merged.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here). Arguments: measured seconds (10),
// open charts (0; the goal is stated for 10).

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cmath>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <time.h>

#include "app/facade/appcore.h"
#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
#include "broker/trading/pricehistoryhandler.h"
#include "chart/qtachartchart.h"
#include "core/localzone.h"
#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "plot/candleplot.h"
#include "platform/forexconnect/scriptedbackend.h"

using namespace o2gstandin;

namespace {

constexpr int kOffers = 50;
constexpr int kBatch = 100;
constexpr int kBatchMs = 10;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

RowData offerRow(int index, bool full, double bid, double oleTime)
{
    RowData row(OffersTable);
    row.set(IO2GOfferRow::OfferID, QByteArray::number(index + 1));
    row.set(IO2GOfferRow::Bid, bid);
    row.set(IO2GOfferRow::Ask, bid + 0.0002);
    row.set(IO2GOfferRow::Time, oleTime);
    row.set(IO2GOfferRow::PipCost, 0.1);
    if (full) {
        row.set(IO2GOfferRow::Instrument, QByteArray("SYM") + QByteArray::number(index + 1));
        row.set(IO2GOfferRow::Digits, 5);
        row.set(IO2GOfferRow::PointSize, 0.0001);
        row.set(IO2GOfferRow::InstrumentType, 1);
        row.set(IO2GOfferRow::SubscriptionStatus, QByteArray("T"));
    }
    return row;
}

constexpr int kHistoryBars = 300;
// The offers' time at the start (OLE days, UTC: a Wednesday); the pushed reports move on
// from it, so the charts' last bar starts here.
constexpr double kOfferTime = 45000.0;

// The bid of offer `index` before the reports move it.
double offerBid(int index)
{
    return 1.0 + index;
}

// The length of a bar of the broker's timeframe code ("m1", "H4", "D1", "W1"), in days; 0 for
// a code this bench does not know.
double timeframeDays(const QByteArray &code)
{
    const int count = code.mid(1).toInt();
    switch (code.isEmpty() ? '\0' : code.at(0)) {
    case 'm': return count / 1440.0;
    case 'H': return count / 24.0;
    case 'D': return count;
    case 'W': return 7.0 * count;
    default: return 0.0;
    }
}

// The scripted session, with a history service that answers every symbol near its own offer:
// bars of the asked timeframe (the charts ask for one-minute bars, the offers table for the
// day's open) whose last one holds the offers' time, gently waving around the offer's bid.
class OfferHistoryBackend : public ScriptedBackend
{
public:
    bool history(const SnapshotParameters &parameters, QVector<SnapshotBar> *bars, QByteArray *error) override
    {
        QVector<SnapshotBar> none;
        ScriptedBackend::history(parameters, &none, error); // keeps the record of the request
        const QByteArray instrument = parameters.instrument;
        const int index = instrument.startsWith("SYM") ? instrument.mid(3).toInt() - 1 : -1;
        const double barDays = timeframeDays(parameters.timeframe);
        if (index < 0 || index >= kOffers || barDays <= 0.0) {
            *error = "No data found for the period";
            return false;
        }
        const int count = parameters.maxRows > 0 ? qMin(parameters.maxRows, kHistoryBars) : kHistoryBars;
        const double base = offerBid(index);
        bars->clear();
        for (int i = 0; i < count; ++i) {
            SnapshotBar bar;
            bar.date = std::floor(kOfferTime / barDays + 1e-9) * barDays - (count - 1 - i) * barDays;
            const double open = base + 0.0005 * std::sin(i / 7.0);
            const double close = base + 0.0005 * std::sin((i + 1) / 7.0);
            bar.bidOpen = open;
            bar.bidClose = close;
            bar.bidHigh = qMax(open, close) + 0.0001;
            bar.bidLow = qMin(open, close) - 0.0001;
            bar.askOpen = bar.bidOpen + 0.0002;
            bar.askClose = bar.bidClose + 0.0002;
            bar.askHigh = bar.bidHigh + 0.0002;
            bar.askLow = bar.bidLow + 0.0002;
            bar.volume = 100 + i % 17;
            bars->append(bar);
        }
        return true;
    }
};

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject
{
    long paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The time zone as the program sets it at start (the offers' times are converted to local
    // time on every change).
    cxdata::pinLocalTimeZone();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 10;
    const int chartCount = argc > 2 ? qMax(0, QByteArray(argv[2]).toInt()) : 0;
    QTextStream out(stdout);

    ScriptedBackend *backend = nullptr;
    setBackendFactory([&backend] {
        auto made = std::make_unique<OfferHistoryBackend>();
        QVector<RowData> rows;
        for (int i = 0; i < kOffers; ++i)
            rows << offerRow(i, true, offerBid(i), kOfferTime);
        made->setTableRows(rows);
        backend = made.get();
        return made;
    });
    QForexConnect facade(nullptr);
    setBackendFactory(nullptr);
    {
        QEventLoop loop;
        QObject::connect(&facade, &QForexConnect::tablesLoaded, &loop, &QEventLoop::quit);
        facade.login();
        loop.exec();
    }

    // The broker's charts, made as the program makes them: on the broker session, their
    // streams on a mediator that asks the broker's history handler for "FXCM".
    AppCore::setBrokerType(BrokerType::Fxcm);
    cxdata::registerMarketDataMetaTypes();
    corvexa::forexconnect::PriceHistoryHandler handler;
    cxdata::marketdata::PriceHistoryMediator mediator;
    handler.setHistoricalOffer(facade.historicalOffer());
    const fx::DataFeed brokerFeed(QStringLiteral("FXCM"));
    mediator.registerHandler(&handler, brokerFeed);

    QMainWindow window;
    auto *area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(1920, 1080);
    window.show();
    QApplication::processEvents();

    std::vector<QTAChartChart *> charts;
    for (int i = 0; i < chartCount; ++i) {
        auto *chart = new QTAChartChart(&facade, &mediator, [](cxdata::marketdata::DataIntervalType) { return kHistoryBars; },
                                        nullptr);
        area->addSubWindow(chart)->show();
        chart->setInterval(QStringLiteral("m1"));
        chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("SYM%1").arg(i % kOffers + 1), brokerFeed));
        charts.push_back(chart);
    }
    area->tileSubWindows();
    {
        QElapsedTimer waited;
        waited.start();
        const auto allLoaded = [&charts] {
            for (QTAChartChart *chart : charts) {
                if (!chart->candles() || chart->candles()->size() != kHistoryBars)
                    return false;
            }
            return true;
        };
        while (!allLoaded() && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!allLoaded()) {
            out << "the charts did not load their " << kHistoryBars << " bars:";
            for (QTAChartChart *chart : charts)
                out << " " << (chart->candles() ? chart->candles()->size() : 0);
            out << "\n";
            return 1;
        }
    }
    PaintCounter boxPaints;
    PaintCounter panePaints;
    for (QTAChartChart *chart : charts) {
        if (QWidget *box = chart->findChild<QWidget *>(QStringLiteral("symbolCombo")))
            box->installEventFilter(&boxPaints);
        chart->pricePlot()->canvas()->installEventFilter(&panePaints);
    }
    QString paneSize;
    if (!charts.empty()) {
        const QWidget *canvas = charts.front()->pricePlot()->canvas();
        paneSize = QStringLiteral("%1x%2").arg(canvas->width()).arg(canvas->height());
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    boxPaints.paints = 0;
    panePaints.paints = 0;
    long chartTicks = 0;
    QObject::connect(&mediator, &cxdata::IPriceHistoryMediator::priceUpdated, [&chartTicks] { ++chartTicks; });

    std::atomic<long> merged{0};
    long changedSignals = 0;
    QObject::connect(facade.client()->tableModel()->offerTableModel(), &OfferTableModel::updated,
                     [&merged](const corvexa::forexconnect::Offer &) { ++merged; });
    QObject::connect(facade.offerModel(), &QAbstractItemModel::dataChanged, [&changedSignals] { ++changedSignals; });

    const long total = long(seconds) * 1000 / kBatchMs * kBatch;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    std::thread driver([&] {
        auto next = std::chrono::steady_clock::now();
        long pushed = 0;
        while (pushed < total) {
            QVector<TableUpdate> batch;
            batch.reserve(kBatch);
            for (int i = 0; i < kBatch; ++i, ++pushed) {
                const int offer = int(pushed % kOffers);
                batch.append({OffersTable, UpdateChange,
                              offerRow(offer, false, offerBid(offer) + (pushed % 97) * 1e-5, kOfferTime + pushed * 1e-8)});
            }
            backend->pushUpdates(batch);
            next += std::chrono::milliseconds(kBatchMs);
            std::this_thread::sleep_until(next);
        }
    });

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (merged.load() >= total)
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot((seconds + 10) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const long measuredPanePaints = panePaints.paints;
    const long measuredBoxPaints = boxPaints.paints;
    driver.join();

    // The charts' last ticks cross from the distributor's thread after the last report is
    // merged (outside the measured time): wait for them, then each chart's last close is its
    // offer's last bid, or the ticks did not reach it.
    const long expectedTicks = long(charts.size()) * (total / kOffers);
    {
        QElapsedTimer waited;
        waited.start();
        while (chartTicks < expectedTicks && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
    }
    int chartsFollowing = 0;
    for (int i = 0; i < int(charts.size()); ++i) {
        const int offer = i % kOffers;
        long lastPush = total - 1;
        while (lastPush >= 0 && lastPush % kOffers != offer)
            --lastPush;
        const double lastBid = offerBid(offer) + (lastPush % 97) * 1e-5;
        QSharedPointer<TACandles> bars = charts[size_t(i)]->candles();
        if (bars && !bars->isEmpty() && qAbs(bars->close.constLast() - lastBid) < 1e-7)
            ++chartsFollowing;
    }

    out << "offer reports pushed: " << total << " in " << seconds << " s (" << total / seconds << " a second), "
        << chartCount << " broker charts open, tiled in 1920x1080 (price pane " << paneSize << ")\n";
    out << "live ticks to the charts: " << chartTicks << " of " << expectedTicks << " ("
        << (seconds > 0 ? chartTicks / seconds : 0) << " a second), price pane paints " << measuredPanePaints
        << ", symbol box paints " << measuredBoxPaints
        << "; charts whose last close is their offer's last bid: " << chartsFollowing << " of " << charts.size() << "\n";
    out << "merged into the offers store: " << merged.load() << ", dataChanged runs on the offers model: "
        << changedSignals << "\n";
    out << "GUI thread busy: " << QString::number(100.0 * cpu / wall, 'f', 1) << " % (" << QString::number(cpu, 'f', 2)
        << " s of CPU over " << QString::number(wall, 'f', 2) << " s); goal under 25 %\n";
    out.flush();
    qDeleteAll(area->subWindowList());
    QApplication::processEvents();
    facade.logout();
    return merged.load() == total && chartTicks == expectedTicks && chartsFollowing == int(charts.size()) ? 0 : 1;
}
