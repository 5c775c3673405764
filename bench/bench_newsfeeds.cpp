// The news reader's two lists at sizes a hostile or careless server can send:
//
// - BM_FeedRefresh/<old>/<new>: a refresh of a feed whose list holds <old> items, its document
//   listing <new> new items before the old ones (each new one is looked up among the items
//   already listed), with the feed model over it. The window's filter model and list view
//   over the same model: BM_FeedRefreshInWindowViews. For scale, BM_FeedFirstReading reads
//   the new items' document into an empty list (nothing looked up).
// - BM_ChannelListRead/<lines>: a channel list of <lines> distinct channels (about 42 bytes a
//   line: 50,000 lines are 2.1 MB) merged into an empty list, with the channel model over it.
//
// Items look like a news wire's: title, link, description, date and guid.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTextStream>

#include <memory>

#include "guibenchmarkmain.h"
#include "news/rsschanneldata.h"
#include "news/rsschannelmodel.h"
#include "news/rssfeeddata.h"
#include "news/rssfeedmodel.h"

namespace {

QByteArray item(int n)
{
    const QByteArray id = QByteArray::number(n);
    return "<item><title>Markets close mixed as rates move, report " + id + "</title>"
           "<link>https://news.example/markets/" + id + "</link>"
           "<description>Stocks ended mixed on the day while bond yields rose after the data; "
           "traders weighed the outlook for the central bank's next decision.</description>"
           "<pubDate>Mon, 15 Jan 2018 10:00:00 +0000</pubDate>"
           "<guid>https://news.example/markets/" + id + "</guid></item>\n";
}

// Items first..first+count-1, newest (highest number) first, as feeds list them.
QByteArray feed(int first, int count, int oldCount = 0)
{
    QByteArray body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Wire</title>\n";
    for (int n = first + count - 1; n >= first; --n)
        body += item(n);
    for (int n = oldCount - 1; n >= 0; --n)
        body += item(n);
    return body + "</channel></rss>\n";
}

struct FeedRig
{
    RssFeedData data;
    RssFeedModel model;
    std::unique_ptr<QSortFilterProxyModel> filter;
    std::unique_ptr<QListView> view;

    FeedRig(const QByteArray &first, bool views)
    {
        model.setFeedData(&data);
        if (views) {
            // As the news window has them (the view not shown).
            filter = std::make_unique<QSortFilterProxyModel>();
            filter->setSourceModel(&model);
            filter->setFilterKeyColumn(0);
            filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
            view = std::make_unique<QListView>();
            view->setModel(filter.get());
        }
        data.readDocument(first);
    }
};

void runRefresh(benchmark::State &state, bool views)
{
    const int oldCount = int(state.range(0));
    const int newCount = int(state.range(1));
    const QByteArray first = feed(0, oldCount);
    const QByteArray refresh = feed(oldCount, newCount, oldCount);
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<FeedRig>(first, views);
        state.ResumeTiming();
        rig->data.readDocument(refresh);
        state.PauseTiming();
        if (rig->data.items().size() != oldCount + newCount)
            state.SkipWithError("wrong item count");
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * newCount);
}

void BM_FeedRefresh(benchmark::State &state)
{
    runRefresh(state, false);
}
BENCHMARK(BM_FeedRefresh)
    ->Args({20, 4000})
    ->Args({20, 16000})
    ->Args({16000, 16000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// For scale: the same document read as a first reading, which looks nothing up.
void BM_FeedFirstReading(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray document = feed(0, count);
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<FeedRig>(QByteArray(), false);
        state.ResumeTiming();
        rig->data.readDocument(document);
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FeedFirstReading)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FeedRefreshInWindowViews(benchmark::State &state)
{
    runRefresh(state, true);
}
BENCHMARK(BM_FeedRefreshInWindowViews)->Args({20, 16000})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelListRead(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QByteArray list;
    for (int i = 0; i < lines; ++i)
        list += "Wire " + QByteArray::number(i) + "\thttps://news.example/f/" + QByteArray::number(i) + ".xml\n";
    state.counters["bytes"] = list.size();
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<RssChannelData>();
        auto model = std::make_unique<RssChannelModel>();
        model->setChannelData(data.get());
        QTextStream stream(&list, QIODevice::ReadOnly);
        stream.setCodec("UTF-8");
        state.ResumeTiming();
        data->readChannels(stream);
        state.PauseTiming();
        if (data->items().size() != lines)
            state.SkipWithError("wrong channel count");
        model.reset();
        data.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ChannelListRead)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORVANE_GUI_BENCHMARK_MAIN()
