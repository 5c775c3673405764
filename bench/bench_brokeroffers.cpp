// Live offer prices through the broker's table mirror: the broker library's own thread (the
// stand-in session with its scripted backend) reports 10,000 offer changes a second, in
// batches of 100 every 10 ms spread over 50 offers; each report crosses to the GUI thread as a
// queued call, is merged into the offers row store and reaches the facade's offers view model
// as dataChanged runs. Goal: GUI thread busy under 25 % at that rate with ten charts open, and
// every report arrives.
//
// Charts: each broker chart window's toolbar holds a symbol box over the same offers model (a
// case-insensitive sorted proxy, as the chart window's toolbar makes it), so every offer
// change also reaches every open chart's box: its proxy re-sorts and the box repaints the
// shown symbol. The real toolbar is built for each chart, shown on the (offscreen) screen
// with a symbol of the table selected, so its cost is in the figure.
//
// GUI busy: the GUI thread's CPU time (CLOCK_THREAD_CPUTIME_ID) over the wall time from the
// first report pushed to the last one merged.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here). Arguments: measured seconds (10),
// open charts (0; the goal is stated for 10).

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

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
#include "chart/charttoolbar.h"
#include "core/localzone.h"
#include "marketdata/candlestream.h"
#include "marketdata/pricehistorymediator.h"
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

// A broker chart window's share of the offers: its toolbar (with the symbol box on the
// session's offers) on a shown chart widget, the chart's symbol selected in the box.
struct OpenChart
{
    CandleStream stream;
    QWidget chart; // owns the toolbar, and goes before the stream it follows
    ChartToolBar *toolBar;

    OpenChart(ITradingSession *session, cxdata::IPriceHistoryMediator *mediator, int index)
        : stream(mediator),
          toolBar(new ChartToolBar(session, &stream, &chart))
    {
        auto *layout = new QVBoxLayout(&chart);
        layout->addWidget(toolBar->toolBar());
        layout->addStretch();
        chart.resize(1200, 700);
        chart.show();
        toolBar->selectSymbol(QStringLiteral("SYM%1").arg(index % kOffers + 1));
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
        auto made = std::make_unique<ScriptedBackend>();
        QVector<RowData> rows;
        for (int i = 0; i < kOffers; ++i)
            rows << offerRow(i, true, 1.0 + i, 45000.0);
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

    // The broker session's charts, as the chart windows make their toolbars.
    AppCore::setBrokerType(BrokerType::Fxcm);
    cxdata::marketdata::PriceHistoryMediator mediator;
    std::vector<std::unique_ptr<OpenChart>> charts;
    for (int i = 0; i < chartCount; ++i)
        charts.push_back(std::make_unique<OpenChart>(&facade, &mediator, i));
    long boxPaints = 0;
    struct PaintCounter : QObject
    {
        long *paints;
        explicit PaintCounter(long *count) : paints(count) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } paintCounter(&boxPaints);
    for (const auto &chart : charts) {
        if (QWidget *box = chart->chart.findChild<QWidget *>(QStringLiteral("symbolCombo")))
            box->installEventFilter(&paintCounter);
    }
    QApplication::processEvents();
    boxPaints = 0;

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
                              offerRow(offer, false, 1.0 + offer + (pushed % 97) * 1e-5, 45000.0 + pushed * 1e-8)});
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
    driver.join();

    out << "offer reports pushed: " << total << " in " << seconds << " s (" << total / seconds << " a second), "
        << chartCount << " broker charts open (" << boxPaints << " symbol box paints)\n";
    out << "merged into the offers store: " << merged.load() << ", dataChanged runs on the offers model: "
        << changedSignals << "\n";
    out << "GUI thread busy: " << QString::number(100.0 * cpu / wall, 'f', 1) << " % (" << QString::number(cpu, 'f', 2)
        << " s of CPU over " << QString::number(wall, 'f', 2) << " s); goal under 25 %\n";
    out.flush();
    charts.clear();
    facade.logout();
    return merged.load() == total ? 0 : 1;
}
