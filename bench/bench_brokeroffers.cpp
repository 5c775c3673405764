// Live offer prices through the broker's table mirror: the broker library's own thread (the
// stand-in session with its scripted backend) reports 10,000 offer changes a second, in
// batches of 100 every 10 ms spread over 50 offers; each report crosses to the GUI thread as a
// queued call, is merged into the offers row store and reaches the facade's offers view model
// as dataChanged runs. Goal: GUI thread busy under 25 % at that rate, and every report arrives.
//
// GUI busy: the GUI thread's CPU time (CLOCK_THREAD_CPUTIME_ID) over the wall time from the
// first report pushed to the last one merged.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here). Arguments: measured seconds (10).

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 10;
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

    out << "offer reports pushed: " << total << " in " << seconds << " s (" << total / seconds << " a second)\n";
    out << "merged into the offers store: " << merged.load() << ", dataChanged runs on the offers model: "
        << changedSignals << "\n";
    out << "GUI thread busy: " << QString::number(100.0 * cpu / wall, 'f', 1) << " % (" << QString::number(cpu, 'f', 2)
        << " s of CPU over " << QString::number(wall, 'f', 2) << " s); goal under 25 %\n";
    out.flush();
    facade.logout();
    return merged.load() == total ? 0 : 1;
}
