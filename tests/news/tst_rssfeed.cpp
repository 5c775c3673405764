// One feed: reading RSS documents (first reading, refresh, documents that are no RSS) and
// fetching them from a loopback server (errors, redirects, addresses that are not fetched,
// answers too large or too slow, answers of an address left meanwhile), with the model over
// the items.

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "news/feedfetch.h"
#include "news/rssfeeddata.h"
#include "news/rssfeedmodel.h"
#include "support/drivenclock.h"
#include "support/loopbackhttpserver.h"
#include "support/testfiles.h"

namespace {

// QFINDTESTDATA looks the file up relative to the test's source or build folder, so the tests
// don't depend on the directory they are started from.
QByteArray fixture(const char *name)
{
    return readFile(QFINDTESTDATA(QStringLiteral("data/%1").arg(QLatin1String(name))));
}

// Keeps the order of the feed's items. An item without a title still gives an entry, an empty one,
// so positions match those in items().
QStringList titles(const RssFeedData &feed)
{
    QStringList result;
    for (const QVariantHash &item : feed.items())
        result << item.value("title").toString();
    return result;
}

LoopbackHttpServer::Response rss(const QByteArray &body)
{
    return LoopbackHttpServer::Response::text(body).withHeader("Content-Type", "application/rss+xml");
}

// Wraps the given items in the smallest channel the tests need. They are joined without a
// separator, so the document holds no text between them.
QByteArray rssItems(const QStringList &items)
{
    return "<rss><channel><title>T</title>" + items.join(QString()).toUtf8() + "</channel></rss>";
}

// A feed of two items padded to about `size` bytes, larger than what the network layer
// buffers at a time.
QByteArray paddedFeed(int size)
{
    // The filler is an XML comment between the two items, so finding both titles proves that the
    // body was read to its end. The fixed text takes 119 bytes, so a size of 614400 gives a body
    // of 614399. qMax keeps the filler from getting a negative length for small sizes.
    QByteArray body = "<rss><channel><title>Big</title><item><title>one</title></item><!-- ";
    body += QByteArray(qMax(0, size - 120), 'x');
    body += " --><item><title>two</title></item></channel></rss>";
    return body;
}

// Encodes a body for HTTP's chunked transfer: the length of each chunk in hexadecimal on its own
// line, the bytes, a line end, and a chunk of length zero to finish. A body of 614399 bytes
// becomes nine chunks marked "10000" and a last one marked "5fff".
QByteArray chunked(const QByteArray &body)
{
    QByteArray out;
    for (int at = 0; at < body.size(); at += 65536) {
        const QByteArray chunk = body.mid(at, 65536);
        out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace

// The tests above the blank line hand documents straight to readDocument and need no server. Those
// below it go through fetch and a loopback server.
class tst_rssfeed : public QObject
{
    Q_OBJECT

private slots:
    void firstReading();
    void refreshInsertsNewItemsOnTop();
    void refreshComparesWholeItems_data();
    void refreshComparesWholeItems();
    void notRss_data();
    void notRss();
    void brokenAfterChannelKeepsItemsRead();

    void fetchFillsModelAndStartsRefresh();
    void timedRefreshReachesTheServer();
    void failures_data();
    void failures();
    void redirectKeepsItemsAndUrl();
    void answerOfLeftAddressDropped_data();
    void answerOfLeftAddressDropped();
    void bodySizeCapped_data();
    void bodySizeCapped();
    void stalledAnswerTimesOut();
};

void tst_rssfeed::firstReading()
{
    RssFeedData feed;
    QSignalSpy titleChanged(&feed, &RssFeedData::feedTitleChanged);
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    // readDocument works within the call, so the signal can be counted right after it without
    // waiting.
    QVERIFY(feed.readDocument(fixture("channel.xml")));
    QCOMPARE(fetched.size(), 1);
    // The image's title comes after the channel's own and wins.
    QCOMPARE(feed.title(), QStringLiteral("Market Wire Headlines"));
    // The title may be announced more than once while the document is read. Only the last
    // announcement has to match the title that stays.
    QCOMPARE(titleChanged.last().at(0).toString(), QStringLiteral("Market Wire Headlines"));
    QCOMPARE(titles(feed), QStringList({"Second <b>item</b>", "First item"}));

    const QVariantHash item = feed.items().at(0);
    QCOMPARE(item.value("category").toString(), QStringLiteral("rates"));
    QVERIFY(!item.contains("enclosure"));
    QVERIFY(item.value("description").toString().contains("<p>Rates <i>rise</i> again</p>"));

    RssFeedModel model;
    model.setFeedData(&feed);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Fri, 05 Jan 2018 10:15:00 +0000"));
    // The feed's own text is only required to contain the paragraph, but the model has to return
    // exactly the paragraph, with nothing around it.
    QCOMPARE(model.index(0, 0).data(RssFeedModel::DescriptionRole).toString(),
             QStringLiteral("<p>Rates <i>rise</i> again</p>"));
    QCOMPARE(model.index(1, 0).data(RssFeedModel::LinkRole).toString(), QStringLiteral("http://127.0.0.1/1"));
    QCOMPARE(model.index(1, 0).data(RssFeedModel::DescriptionRole).toString(), QString());
}

void tst_rssfeed::refreshInsertsNewItemsOnTop()
{
    RssFeedData feed;
    RssFeedModel model;
    // The model is attached while the feed is still empty, so its rows come from following the
    // feed and not from a list that was already filled.
    model.setFeedData(&feed);
    QVERIFY(feed.readDocument(fixture("channel.xml")));
    // The spies are created after the first reading and so count the refresh alone.
    QSignalSpy inserted(&feed, &RssFeedData::itemInserted);
    QSignalSpy rows(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy titleChanged(&feed, &RssFeedData::feedTitleChanged);
    QVERIFY(feed.readDocument(fixture("refresh.xml")));

    QCOMPARE(inserted.size(), 2);
    // The new items go in at rows 0 and 1 in the order of the document. Inserting both at row 0
    // would put "Third item" above "Fourth item".
    QCOMPARE(inserted.at(0).at(0).toInt(), 0);
    QCOMPARE(inserted.at(1).at(0).toInt(), 1);
    QCOMPARE(rows.size(), 2);
    // Reading stops at the first known item; titles are not read on a refresh.
    QCOMPARE(titles(feed), QStringList({"Fourth item", "Third item", "Second <b>item</b>", "First item"}));
    QVERIFY(titleChanged.isEmpty());
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Fourth item"));
}

void tst_rssfeed::refreshComparesWholeItems_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("refresh");
    QTest::addColumn<QStringList>("titles");
    const QString a = "<item><title>A</title><link>http://127.0.0.1/a</link></item>";
    // The elements are swapped, but names and texts are the same, so the first item already counts
    // as known and nothing is added.
    QTest::newRow("same names and texts in another order")
        << QStringList{a} << QStringList{"<item><link>http://127.0.0.1/a</link><title>A</title></item>", a}
        << QStringList{"A"};
    // Title alone does not identify an item. The A with description 2 is inserted, then the A with
    // description 1 is recognised and ends the reading, which leaves two items of the same title.
    QTest::newRow("changed description is new")
        << QStringList{"<item><title>A</title><description>1</description></item>"}
        << QStringList{"<item><title>A</title><description>2</description></item>",
                       "<item><title>A</title><description>1</description></item>"}
        << QStringList{"A", "A"};
    // The guid makes the set of names differ, so the item is new although title and link agree.
    QTest::newRow("one more element is new")
        << QStringList{a} << QStringList{"<item><title>A</title><link>http://127.0.0.1/a</link><guid>g</guid></item>", a}
        << QStringList{"A", "A"};
    // The first N is inserted at the top. The second N equals it, and items inserted during the
    // same refresh count as known too, so reading stops there and M is never reached.
    QTest::newRow("a new item repeated stops at its copy")
        << QStringList{"<item><title>X</title></item>"}
        << QStringList{"<item><title>N</title></item>", "<item><title>N</title></item>",
                       "<item><title>M</title></item>", "<item><title>X</title></item>"}
        << QStringList{"N", "X"};
}

// Which items a refresh takes as new: equal means the same names with the same texts.
void tst_rssfeed::refreshComparesWholeItems()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, refresh);
    QFETCH(QStringList, titles);
    RssFeedData feed;
    QVERIFY(feed.readDocument(rssItems(first)));
    QVERIFY(feed.readDocument(rssItems(refresh)));
    // The fetched column named titles hides the helper function, so the call needs the global
    // scope.
    QCOMPARE(::titles(feed), titles);
}

void tst_rssfeed::notRss_data()
{
    // Each row must be refused as a whole. Items directly under rss, without a channel around
    // them, don't count, and since XML names are case-sensitive, RSS is not rss.
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("atom") << fixture("atom.xml");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("html error page") << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>");
    QTest::newRow("rss without channel") << QByteArray("<rss><item><title>x</title></item></rss>");
    QTest::newRow("upper case") << QByteArray("<RSS><channel><item><title>x</title></item></channel></RSS>");
}

void tst_rssfeed::notRss()
{
    QFETCH(QByteArray, document);
    RssFeedData feed;
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    // A refusal shows in the return value alone: no item is kept and dataFetched is not emitted,
    // so listeners don't take it for an empty feed.
    QVERIFY(!feed.readDocument(document));
    QVERIFY(feed.items().isEmpty());
    QVERIFY(fetched.isEmpty());
}

void tst_rssfeed::brokenAfterChannelKeepsItemsRead()
{
    RssFeedData feed;
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    // The document ends inside the second title. Once a channel has been found the reading counts
    // as a success, and the complete first item stays. What becomes of the cut item is left open,
    // as only the first title is compared.
    QVERIFY(feed.readDocument("<rss><channel><title>T</title><item><title>kept</title></item><item><title>cut"));
    QCOMPARE(titles(feed).first(), QStringLiteral("kept"));
    QCOMPARE(fetched.size(), 1);
}

void tst_rssfeed::fetchFillsModelAndStartsRefresh()
{
    LoopbackHttpServer server;
    server.setRoute("/feed", rss(fixture("channel.xml")));
    QNetworkAccessManager manager;
    RssFeedData feed;
    RssFeedModel model;
    model.setFeedData(&feed);
    feed.setNetworkAccessManager(&manager);
    QSignalSpy urlChanged(&feed, &RssFeedData::feedUrlChanged);
    // Setting the address announces it but neither asks the server nor starts the timer, as the
    // next checks show.
    feed.setUrl(server.url("/feed").toString());
    QCOMPARE(urlChanged.size(), 1);
    QVERIFY(!feed.refreshTimer()->isActive());
    QCOMPARE(server.requestCount(), 0); // the caller fetches

    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    feed.fetch();
    QVERIFY(fetched.wait());
    QCOMPARE(model.rowCount(), 2);
    // The timer starts with the first fetch, at 60000 ms, one minute.
    QVERIFY(feed.refreshTimer()->isActive());
    QCOMPARE(feed.refreshTimer()->interval(), 60000);

    // A new address empties the list at once.
    feed.setUrl(server.url("/other"));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(feed.title().isEmpty());
}

// The program's network manager keeps a disk cache, and a feed server may call its answer
// fresh for an hour: the minute's refresh must still ask the server, or new items would wait
// until the cached copy grew old.
void tst_rssfeed::timedRefreshReachesTheServer()
{
    // Declared before the manager and so destroyed after it. The cache is a child of the manager
    // and is gone before its folder is deleted.
    QTemporaryDir cacheFolder;
    QVERIFY(cacheFolder.isValid());
    LoopbackHttpServer server;
    // 3600 seconds is far longer than the minute between refreshes, so a cache that followed this
    // header would answer the second request itself and the count would stay at 1.
    server.setRoute("/feed", rss(fixture("channel.xml")).withHeader("Cache-Control", "max-age=3600"));
    QNetworkAccessManager manager;
    auto *cache = new QNetworkDiskCache(&manager);
    cache->setCacheDirectory(cacheFolder.path());
    manager.setCache(cache);
    RssFeedData feed;
    feed.setNetworkAccessManager(&manager);
    feed.setUrl(server.url("/feed"));
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    feed.fetch();
    QVERIFY(fetched.wait());
    QCOMPARE(server.requestCount(), 1);

    // The refresh comes now rather than in a minute (the next one a minute later again); the
    // server changed its feed meanwhile.
    server.setRoute("/feed", rss(rssItems({"<item><title>new</title></item>"})));
    // A zero interval fires on every pass of the event loop: back to the minute right after the
    // first firing (the feed's own slot, connected earlier, runs first), so one request goes.
    connect(feed.refreshTimer(), &QTimer::timeout, &feed,
            [&feed] { feed.refreshTimer()->setInterval(RssFeedData::kRefreshInterval); });
    feed.refreshTimer()->start(0);
    QTRY_COMPARE(server.requestCount(), 2);
    // The refreshed feed has an item not known yet, which goes on top of the old ones. value(0)
    // gives an empty text if the list has no entry, where at(0) would stop the program.
    QTRY_COMPARE(titles(feed).value(0), QStringLiteral("new"));
}

void tst_rssfeed::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url"); // instead of the server's path, when set
    QTest::addColumn<QString>("error");
    QTest::newRow("http 500") << "/500" << QString() << "500";
    QTest::newRow("http 404 with an rss body") << "/404" << QString() << "404";
    QTest::newRow("redirect to a file") << "/to-file" << QString() << "file:///etc/passwd";
    // The two addresses point at each other, so no single redirect looks wrong and only the limit
    // on their number ends the chain.
    QTest::newRow("redirect loop") << "/loop" << QString() << "Too many redirects";
    // A redirect to the same address is reported with its status and not as too many redirects.
    QTest::newRow("redirect to itself") << "/self" << QString() << "302";
    QTest::newRow("file address") << QString() << "file:///etc/passwd" << "Only http and https";
    QTest::newRow("connection dropped") << "/drop" << QString() << "";
}

void tst_rssfeed::failures()
{
    QFETCH(QString, path);
    QFETCH(QString, url);
    QFETCH(QString, error);

    LoopbackHttpServer server;
    server.setRoute("/500", LoopbackHttpServer::Response::withStatus(500, "Internal Server Error"));
    // The body is a feed that could be read, so the item check below fails if the status is
    // ignored.
    server.setRoute("/404", LoopbackHttpServer::Response::withStatus(404, fixture("channel.xml")));
    server.setRoute("/to-file", LoopbackHttpServer::Response::withStatus(301).withHeader("Location", "file:///etc/passwd"));
    server.setRoute("/loop", LoopbackHttpServer::Response::withStatus(302).withHeader("Location", "/loop2"));
    server.setRoute("/loop2", LoopbackHttpServer::Response::withStatus(302).withHeader("Location", "/loop"));
    server.setRoute("/self", LoopbackHttpServer::Response::withStatus(302).withHeader("Location", "/self"));
    server.setRoute("/drop", LoopbackHttpServer::Response::drop());
    QNetworkAccessManager manager;
    RssFeedData feed;
    feed.setNetworkAccessManager(&manager);
    // The row either names a path on the loopback server or gives a whole address that replaces
    // it.
    feed.setUrl(url.isEmpty() ? server.url(path) : QUrl(url));
    QSignalSpy failed(&feed, &RssFeedData::fetchFailed);
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    feed.fetch();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(error), qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(fetched.isEmpty());
    QVERIFY(feed.items().isEmpty());
    // The first request and at most five redirects, which the loop between /loop and /loop2 would
    // otherwise exceed.
    QVERIFY(server.requestCount() <= 6);
}

void tst_rssfeed::redirectKeepsItemsAndUrl()
{
    LoopbackHttpServer server;
    server.setRoute("/old", LoopbackHttpServer::Response::withStatus(301).withHeader("Location", "/new"));
    server.setRoute("/new", rss(fixture("channel.xml")));
    QNetworkAccessManager manager;
    RssFeedData feed;
    feed.setNetworkAccessManager(&manager);
    feed.setUrl(server.url("/old"));
    // Created after setUrl, so it would record only a change made by the redirect.
    QSignalSpy urlChanged(&feed, &RssFeedData::feedUrlChanged);
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    feed.fetch();
    QVERIFY(fetched.wait());
    // The feed takes over the new address, so later refreshes go there directly. It does so
    // without feedUrlChanged, unlike a call of setUrl.
    QCOMPARE(feed.url(), server.url("/new"));
    QVERIFY(urlChanged.isEmpty());
    QCOMPARE(feed.items().size(), 2);
}

void tst_rssfeed::answerOfLeftAddressDropped_data()
{
    // In the first row the old address answers with a feed, in the second with a redirect to that
    // feed. Both answers arrive after the switch.
    QTest::addColumn<QString>("path");
    QTest::newRow("feed") << "/a";
    QTest::newRow("redirect") << "/moved";
}

// The user switched feeds while the old address was still being asked: its answer, or its
// redirect, must not be read into the new feed (nor give it its title, which the news window
// would save as the new channel's name).
void tst_rssfeed::answerOfLeftAddressDropped()
{
    QFETCH(QString, path);
    LoopbackHttpServer server;
    LoopbackHttpServer::Response a = rss(fixture("channel.xml"));
    // The delay leaves time to change the address after the request has come in and before its
    // answer goes out.
    server.setRoute("/a", a.delayedBy(100));
    LoopbackHttpServer::Response moved = LoopbackHttpServer::Response::withStatus(302).withHeader("Location", "/a");
    server.setRoute("/moved", moved.delayedBy(100));
    server.setRoute("/c", rss(fixture("links.xml")));
    QNetworkAccessManager manager;
    // QSignalSpy stores the arguments of a signal as variants, so the pointer type has to be
    // registered before the spy below records it.
    qRegisterMetaType<QNetworkReply *>();
    QSignalSpy replies(&manager, &QNetworkAccessManager::finished);
    RssFeedData feed;
    feed.setNetworkAccessManager(&manager);
    QSignalSpy titleChanged(&feed, &RssFeedData::feedTitleChanged);
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    // The user moves on as soon as the old address has been asked, before it answers.
    connect(&server, &LoopbackHttpServer::requestReceived, &feed, [&](const LoopbackHttpServer::Request &request) {
        // Only the old path triggers the switch. The later request for /c passes through here too
        // and must not set the address again.
        if (request.path == path)
            feed.setUrl(server.url("/c"));
    });
    feed.setUrl(server.url(path));
    feed.fetch();
    // The old request has ended, dropped or answered; a redirect's next step is queued.
    QTRY_COMPARE(replies.size(), 1);
    // Gives a queued redirect step its chance to run. Without this, the checks below could pass
    // just because a wrong step had not happened yet.
    QCoreApplication::processEvents();
    QCOMPARE(feed.url(), server.url("/c"));
    QVERIFY(feed.items().isEmpty());
    QVERIFY(titleChanged.isEmpty());
    QVERIFY(fetched.isEmpty());

    // Switching the address did not fetch by itself, so the new feed is asked for here. It has to
    // work normally after the dropped answer.
    feed.fetch();
    QVERIFY(fetched.wait());
    QCOMPARE(feed.title(), QStringLiteral("Links"));
    QCOMPARE(titles(feed).first(), QStringLiteral("web"));
    // In the redirect row the target must never be asked, which shows that the abandoned redirect
    // was not followed.
    QCOMPARE(server.requestCount("/a"), path == "/a" ? 1 : 0);
}

void tst_rssfeed::bodySizeCapped_data()
{
    QTest::addColumn<bool>("chunkedBody");
    // An excess of 1 puts the cap one byte below the body and 0 puts it level with the body, so
    // the limit itself is still allowed. A declared length is known before the body arrives; a
    // chunked body has to be counted as it comes in.
    QTest::addColumn<int>("excess"); // bytes of the body over the cap
    QTest::newRow("declared length over the cap") << false << 1;
    QTest::newRow("chunked body over the cap") << true << 1;
    QTest::newRow("declared length at the cap") << false << 0;
    QTest::newRow("chunked body at the cap") << true << 0;
}

void tst_rssfeed::bodySizeCapped()
{
    QFETCH(bool, chunkedBody);
    QFETCH(int, excess);
    const QByteArray body = paddedFeed(600 * 1024);
    LoopbackHttpServer server;
    server.setRoute("/feed", chunkedBody ? rss(chunked(body)).withHeader("Transfer-Encoding", "chunked") : rss(body));
    QNetworkAccessManager manager;
    RssFeedData feed;
    QCOMPARE(feed.fetcher()->maxBodySize(), news::FeedFetcher::kMaxBodySize);
    // The cap follows from the real length of the body, not from the size asked for. With 614399
    // bytes it is 614398 in the failing rows and 614399 in the others. For the chunked rows it
    // counts the decoded body, without the chunk lengths around it.
    feed.fetcher()->setMaxBodySize(body.size() - excess);
    feed.setNetworkAccessManager(&manager);
    feed.setUrl(server.url("/feed"));
    QSignalSpy failed(&feed, &RssFeedData::fetchFailed);
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    feed.fetch();
    if (excess > 0) {
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().contains("larger than"), qPrintable(failed.at(0).at(0).toString()));
        QVERIFY(feed.items().isEmpty());
        QVERIFY(fetched.isEmpty());
        // The next refresh still comes.
        QVERIFY(feed.refreshTimer()->isActive());
    } else {
        QTRY_COMPARE(fetched.size(), 1);
        // The titles stand on both sides of the filler, so a body cut off on the way would lose
        // the second.
        QCOMPARE(titles(feed), QStringList({"one", "two"}));
        QVERIFY(failed.isEmpty());
    }
}

void tst_rssfeed::stalledAnswerTimesOut()
{
    DrivenClock clock;
    LoopbackHttpServer server;
    LoopbackHttpServer::Response slow = rss(fixture("channel.xml"));
    // Ten minutes is far beyond the timeout set below, so the answer can't come first.
    server.setRoute("/stall", slow.delayedBy(10 * 60 * 1000));
    QNetworkAccessManager manager;
    RssFeedData feed;
    QCOMPARE(feed.fetcher()->transferTimeout(), news::FeedFetcher::kTransferTimeoutMs);
    // The timeout is in milliseconds, but the error message gives it in seconds: 5000 becomes
    // "within 5 seconds".
    feed.fetcher()->setTransferTimeout(5000);
    feed.setNetworkAccessManager(&manager);
    feed.setUrl(server.url("/stall"));
    QSignalSpy failed(&feed, &RssFeedData::fetchFailed);
    feed.fetch();
    // The clock may move only after the request has reached the server, so that the time counted
    // is spent waiting for the answer.
    QTRY_COMPARE(server.requestCount("/stall"), 1);
    // One millisecond short of the timeout nothing may fail. The next one completes the 5000, and
    // the failure has to arrive within that advance, since it is compared without waiting.
    clock.advance(4999);
    QVERIFY(failed.isEmpty());
    clock.advance(1);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains("within 5 seconds"), qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(feed.items().isEmpty());
    // A timeout does not end the refreshing, so a server that stalls once is asked again.
    QVERIFY(feed.refreshTimer()->isActive());
}

// Creates the application object before the tests run; the timers and network requests used here
// need its event handling.
QTEST_MAIN(tst_rssfeed)
#include "tst_rssfeed.moc"
