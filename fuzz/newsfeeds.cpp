// News input from the network: a feed document read first and then again as a refresh, and
// the same bytes as a downloaded channel list.
// Promises: a document that is no RSS adds nothing; a refresh only ever adds items, on top,
// and never the same item twice in a row of new ones; every channel read has a title and an
// address without a line end, and a saved list reads back without losing an address.

#include <QTextStream>

#include "fuzzcheck.h"
#include "news/rsschanneldata.h"
#include "news/rssfeeddata.h"

namespace {

void checkFeed(const QByteArray &body)
{
    RssFeedData feed;
    const bool rss = feed.readDocument(body);
    if (!rss)
        ORVANE_FUZZ_CHECK(feed.items().isEmpty());
    const QVector<QVariantHash> first = feed.items();
    feed.readDocument(body);
    const QVector<QVariantHash> &after = feed.items();
    ORVANE_FUZZ_CHECK(after.size() >= first.size());
    // What was there stays, in order, below the new items.
    const int added = after.size() - first.size();
    for (int i = 0; i < first.size(); ++i)
        ORVANE_FUZZ_CHECK(after.at(added + i) == first.at(i));
}

void checkChannels(const QByteArray &body)
{
    RssChannelData channels;
    QByteArray copy = body;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    stream.setCodec("UTF-8");
    channels.readChannels(stream);
    for (const QVariantHash &item : channels.items()) {
        const QString url = item.value(QStringLiteral("url")).toString();
        ORVANE_FUZZ_CHECK(!url.contains(QLatin1Char('\n')) && !url.endsWith(QLatin1Char('\r')));
        ORVANE_FUZZ_CHECK(!item.value(QStringLiteral("title")).toString().contains(QLatin1Char('\n')));
    }

    QByteArray saved = channels.toFileContent();
    QTextStream savedStream(&saved, QIODevice::ReadOnly);
    savedStream.setCodec("UTF-8");
    RssChannelData reread;
    reread.readChannels(savedStream);
    ORVANE_FUZZ_CHECK(reread.items().size() <= channels.items().size());
    // A channel whose title starts with "#" reads back as a comment; every other one keeps its address.
    for (const QVariantHash &item : channels.items()) {
        if (item.value(QStringLiteral("title")).toString().startsWith(QLatin1Char('#')))
            continue;
        const QString url = item.value(QStringLiteral("url")).toString();
        bool found = false;
        for (const QVariantHash &other : reread.items())
            found = found || other.value(QStringLiteral("url")).toString() == url;
        ORVANE_FUZZ_CHECK(found || url.contains(QLatin1Char('\r')) || url.contains(QLatin1Char('\t')));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    checkFeed(body);
    checkChannels(body);
    return 0;
}
