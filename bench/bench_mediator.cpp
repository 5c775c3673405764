// Live prices are the hot path of the market-data core: every trade of every subscribed
// symbol goes from its feed handler through the mediator to each listener. This measures
// the mediator's share: one handler emit, the feed lookup and the re-emission to one slot.

#include <benchmark/benchmark.h>

#include <QObject>

#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakefeedhandler.h"

namespace {

constexpr int kUpdatesPerRound = 1000000;

class PriceSink : public QObject
{
    Q_OBJECT

public:
    qint64 count = 0;
    double sum = 0.0;

public slots:
    void onPriceUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::PriceUpdate &priceUpdate)
    {
        ++count;
        sum += priceUpdate.bid + dataFeed.name().size();
    }
};

// A few registered feeds so the handler lookup is not a one-entry map.
struct Rig
{
    cxdata::marketdata::PriceHistoryMediator mediator;
    FakeFeedHandler binance{fx::DataFeed("BINANCE")};
    FakeFeedHandler gdax{fx::DataFeed("GDAX")};
    FakeFeedHandler okex{fx::DataFeed("OKEX")};
    FakeFeedHandler huobi{fx::DataFeed("HUOBI")};
    PriceSink sink;

    Rig()
    {
        mediator.registerHandler(&binance, binance.feed());
        mediator.registerHandler(&gdax, gdax.feed());
        mediator.registerHandler(&okex, okex.feed());
        mediator.registerHandler(&huobi, huobi.feed());
        QObject::connect(&mediator, &cxdata::IPriceHistoryMediator::priceUpdated, &sink, &PriceSink::onPriceUpdated);
    }
};

void BM_MediatorReemitsPriceUpdates(benchmark::State &state)
{
    Rig rig;
    cxdata::marketdata::PriceUpdate update(QStringLiteral("BTC-USD"), 6500.0, 0.01, 1500000000000,
                                           cxdata::marketdata::QuoteDelayStatus::RealTime);
    for (auto _ : state) {
        for (int i = 0; i < kUpdatesPerRound; ++i) {
            update.bid = 6500.0 + (i & 255);
            update.timestamp = 1500000000000 + i;
            rig.gdax.pushPrice(update);
        }
    }
    if (rig.sink.count != qint64(state.iterations()) * kUpdatesPerRound)
        state.SkipWithError("updates were lost");
    benchmark::DoNotOptimize(rig.sink.sum);
    state.SetItemsProcessed(rig.sink.count);
    state.counters["time_per_update"] = benchmark::Counter(
        double(rig.sink.count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MediatorReemitsPriceUpdates)->Unit(benchmark::kMillisecond);

// The same stream without the mediator: the handler's signal straight to a slot. The
// difference is the mediator's cost per update.
class DirectSink : public QObject
{
    Q_OBJECT

public:
    qint64 count = 0;
    double sum = 0.0;

public slots:
    void onHandlerPrice(cxdata::IPriceHistoryHandler *, const cxdata::marketdata::PriceUpdate &priceUpdate)
    {
        ++count;
        sum += priceUpdate.bid;
    }
};

void BM_HandlerSignalAlone(benchmark::State &state)
{
    FakeFeedHandler gdax(fx::DataFeed("GDAX"));
    DirectSink sink;
    QObject::connect(&gdax, &cxdata::IPriceHistoryHandler::priceUpdated, &sink, &DirectSink::onHandlerPrice);
    cxdata::marketdata::PriceUpdate update(QStringLiteral("BTC-USD"), 6500.0, 0.01, 1500000000000,
                                           cxdata::marketdata::QuoteDelayStatus::RealTime);
    for (auto _ : state) {
        for (int i = 0; i < kUpdatesPerRound; ++i) {
            update.bid = 6500.0 + (i & 255);
            update.timestamp = 1500000000000 + i;
            gdax.pushPrice(update);
        }
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(sink.count);
    state.counters["time_per_update"] = benchmark::Counter(
        double(sink.count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandlerSignalAlone)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench_mediator.moc"
