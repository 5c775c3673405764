// The GDAX stream at full speed: how many ticker frames per second the feed's parser worker
// turns into records. A busy market sends a few hundred a second across all products, so
// the figure says how much head-room the worker thread has.
//
// - BM_GdaxTickerParse: the worker's parse and minute-volume step alone, on this thread.
// - BM_GdaxTickerFramesOnWorkerThread: frames queued to the worker on its own thread as the
//   socket does, its batches queued back and delivered here, as on the GUI thread (tickers
//   come back only in batches; parsed messages only for the answers to the feed's requests).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QVector>

#include "exchanges/clients/gdax/gdaxjsondocumentparserworker.h"
#include "core/clock.h"
#include "gdaxtickerframes.h"

namespace {

constexpr int kFramesPerRound = 10000;

QVector<QString> tickerFrames()
{
    return gdaxTickerFrames(kFramesPerRound);
}

class Sink : public QObject
{
    Q_OBJECT

public:
    qint64 tickers = 0;
    qint64 messages = 0;

public slots:
    void onTickers(const QVector<gdax::TickerEvent> &batch) { tickers += batch.size(); }
    void onMessage(const QString &, const QJsonObject &) { ++messages; }
};

// Lets the worker flush on demand: the flush is what hands a batch over.
class BenchWorker : public gdax::GdaxJsonDocumentParserWorker
{
public:
    using gdax::GdaxJsonDocumentParserWorker::flushBatches;
};

void BM_GdaxTickerParse(benchmark::State &state)
{
    const QVector<QString> frames = tickerFrames();
    BenchWorker worker;
    Sink sink;
    QObject::connect(&worker, &gdax::GdaxJsonDocumentParserWorker::tickerEvents, &sink, &Sink::onTickers);
    for (auto _ : state) {
        for (const QString &frame : frames)
            worker.enqueueTextMessage(frame);
        worker.flushBatches();
    }
    if (sink.tickers != qint64(state.iterations()) * kFramesPerRound)
        state.SkipWithError("tickers were lost");
    state.SetItemsProcessed(sink.tickers);
}
BENCHMARK(BM_GdaxTickerParse)->Unit(benchmark::kMillisecond);

void BM_GdaxTickerFramesOnWorkerThread(benchmark::State &state)
{
    const QVector<QString> frames = tickerFrames();
    QThread thread;
    auto *worker = new gdax::GdaxJsonDocumentParserWorker(cxdata::Clock::systemClock());
    Sink sink;
    QObject::connect(worker, &gdax::GdaxJsonDocumentParserWorker::tickerEvents, &sink, &Sink::onTickers);
    QObject::connect(worker, &gdax::GdaxJsonDocumentParserWorker::parsedMessage, &sink, &Sink::onMessage);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(worker, "startOrStop", Qt::BlockingQueuedConnection, Q_ARG(bool, true));

    for (auto _ : state) {
        for (const QString &frame : frames)
            QMetaObject::invokeMethod(worker, "enqueueTextMessage", Qt::QueuedConnection, Q_ARG(QString, frame));
        // Everything queued so far has been parsed once this returns.
        QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
    }
    const qint64 expected = qint64(state.iterations()) * kFramesPerRound;
    // The last batch leaves with the next 250 ms flush; a worker kept busy by the queued
    // frames may fire its timer late, and a large last batch takes a while to cross.
    for (int i = 0; i < 500 && sink.tickers < expected; ++i) {
        QThread::msleep(10);
        QCoreApplication::sendPostedEvents();
    }
    thread.quit();
    thread.wait();
    if (sink.tickers != expected)
        state.SkipWithError("tickers were lost");
    state.SetItemsProcessed(expected);
}
BENCHMARK(BM_GdaxTickerFramesOnWorkerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_gdaxparser.moc"
