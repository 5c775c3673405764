// Every live price of every feed passes through the price alert model, whether or not an
// alert watches its symbol, so the model's pass sits on the hot path of the live prices. This
// measures one price through a feed handler and the mediator into a model of 1,000 active
// alerts over 100 symbols (ten per symbol, every side and condition, none firing), alone and
// with the alert table's proxy and view on it as the main window shows it; and one price of
// a symbol no alert watches.
//
// With the table, the view is shown (on the offscreen platform unless a display is set) and
// the event loop gets a turn after every few prices, as the program's loop does between the
// batches a feed hands over: the table's repaints of the changed "Last" cells (the paint
// and the window's backing store) are in the figure, and "repaints" counts them. The
// benchmark's argument is the number of prices per event-loop turn: 1 (a feed that hands
// over every price on its own), 10 and 100.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTableView>

#include <memory>

#include "marketdata/pricehistorymediator.h"
#include "studies/pricealertmodel.h"
#include "studies/pricealertproxymodel.h"
#include "support/fakefeedhandler.h"
#include "guibenchmarkmain.h"

namespace {

constexpr int kSymbols = 100;
constexpr int kAlertsPerSymbol = 10;
constexpr int kUpdatesPerRound = 10000;

QString symbolName(int i)
{
    return QStringLiteral("SYM%1-USD").arg(i);
}

struct Rig
{
    cxdata::marketdata::PriceHistoryMediator mediator;
    FakeFeedHandler gdax{fx::DataFeed("GDAX")};
    FakeFeedHandler binance{fx::DataFeed("BINANCE")};
    PriceAlertModel model{&mediator};

    Rig()
    {
        mediator.registerHandler(&gdax, gdax.feed());
        mediator.registerHandler(&binance, binance.feed());
        // Rows in the order a user adds them: the symbols interleaved.
        for (int n = 0; n < kAlertsPerSymbol; ++n) {
            for (int i = 0; i < kSymbols; ++i) {
                auto *item = new PriceAlertItem;
                item->id = createPriceAlertId();
                item->symbol = symbolName(i);
                item->dataFeed = QStringLiteral("GDAX");
                item->y1 = quint16(3 + n % 4);
                item->condition = n % 4;
                // The prices stay between 100 and 101: Above waits at 1,000, Below at 1,
                // Inside on a band above them, Outside on a band around them.
                const double levels[4][2] = {{1000, 0}, {1, 0}, {500, 600}, {50, 500}};
                item->y2 = levels[n % 4][0];
                item->y3 = levels[n % 4][1];
                item->repeat = 99;
                model.addAlarm(item);
            }
        }
    }
};

// Counts the paint events of the table's viewport.
class PaintCounter : public QObject
{
public:
    long paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// pricesPerTurn 0: no event-loop turns (the model alone, nothing to repaint).
void pushPrices(benchmark::State &state, Rig &rig, FakeFeedHandler &feed, bool watched, int pricesPerTurn = 0)
{
    QVector<cxdata::marketdata::PriceUpdate> updates;
    for (int i = 0; i < kSymbols; ++i) {
        const QString symbol = watched ? symbolName(i) : QStringLiteral("OTHER%1").arg(i);
        updates << (i % 2 ? cxdata::marketdata::PriceUpdate(symbol, 100.0, 100.5, 1.0, 0, cxdata::marketdata::QuoteDelayStatus::None)
                          : cxdata::marketdata::PriceUpdate(symbol, 100.0, 1.0, 0, cxdata::marketdata::QuoteDelayStatus::None));
    }
    qint64 pushed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kUpdatesPerRound; ++i) {
            cxdata::marketdata::PriceUpdate &update = updates[i % kSymbols];
            update.bid = 100.0 + (i & 255) / 256.0;
            update.timestamp = i;
            feed.pushPrice(update);
            if (pricesPerTurn > 0 && (i + 1) % pricesPerTurn == 0)
                QCoreApplication::processEvents();
        }
        pushed += kUpdatesPerRound;
    }
    bool fired = false;
    for (int row = 0; row < rig.model.rowCount(); ++row)
        fired |= rig.model.index(row, PriceAlertModel::StatusColumn).data().toString() == QLatin1String("T");
    if (fired)
        state.SkipWithError("an alert fired; the benchmark measures waiting alerts");
    state.SetItemsProcessed(pushed);
    state.counters["time_per_update"] = benchmark::Counter(double(pushed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AlertModelOnLivePrices(benchmark::State &state)
{
    Rig rig;
    pushPrices(state, rig, rig.gdax, true);
}
BENCHMARK(BM_AlertModelOnLivePrices)->Unit(benchmark::kMillisecond);

void BM_AlertModelWithTheTableOnLivePrices(benchmark::State &state)
{
    Rig rig;
    PriceAlertProxyModel proxy;
    proxy.setSourceModel(&rig.model);
    QTableView view;
    view.setModel(&proxy);
    view.resize(1200, 400);
    view.show();
    QApplication::processEvents();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    pushPrices(state, rig, rig.gdax, true, int(state.range(0)));
    state.counters["repaints"] = double(counter.paints);
    if (counter.paints == 0)
        state.SkipWithError("the table never repainted");
}
BENCHMARK(BM_AlertModelWithTheTableOnLivePrices)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_AlertModelOnUnwatchedPrices(benchmark::State &state)
{
    Rig rig;
    pushPrices(state, rig, rig.binance, false);
}
BENCHMARK(BM_AlertModelOnUnwatchedPrices)->Unit(benchmark::kMillisecond);

} // namespace

ORVANE_GUI_BENCHMARK_MAIN()
