// One feed: reading RSS documents (first reading, refresh, documents that are no RSS) and
// fetching them from a loopback server (errors, redirects, addresses that are not fetched),
// with the model over the items.

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "news/rssfeeddata.h"
#include "news/rssfeedmodel.h"
#include "support/loopbackhttpserver.h"
#include "support/testfiles.h"

namespace {

QByteArray fixture(const char *name)
{
    return readFile(QFINDTESTDATA(QStringLiteral("data/%1").arg(QLatin1String(name))));
}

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

} // namespace

class tst_rssfeed : public QObject
{
    Q_OBJECT

private slots:
    void firstReading();
    void refreshInsertsNewItemsOnTop();
    void notRss_data();
    void notRss();
    void brokenAfterChannelKeepsItemsRead();

    void fetchFillsModelAndStartsRefresh();
    void failures_data();
    void failures();
    void redirectKeepsItemsAndUrl();
};

void tst_rssfeed::firstReading()
{
    RssFeedData feed;
    QSignalSpy titleChanged(&feed, &RssFeedData::feedTitleChanged);
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    QVERIFY(feed.readDocument(fixture("channel.xml")));
    QCOMPARE(fetched.size(), 1);
    // The image's title comes after the channel's own and wins.
    QCOMPARE(feed.title(), QStringLiteral("Market Wire Headlines"));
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
    QCOMPARE(model.index(0, 0).data(RssFeedModel::DescriptionRole).toString(),
             QStringLiteral("<p>Rates <i>rise</i> again</p>"));
    QCOMPARE(model.index(1, 0).data(RssFeedModel::LinkRole).toString(), QStringLiteral("http://127.0.0.1/1"));
    QCOMPARE(model.index(1, 0).data(RssFeedModel::DescriptionRole).toString(), QString());
}

void tst_rssfeed::refreshInsertsNewItemsOnTop()
{
    RssFeedData feed;
    RssFeedModel model;
    model.setFeedData(&feed);
    QVERIFY(feed.readDocument(fixture("channel.xml")));
    QSignalSpy inserted(&feed, &RssFeedData::itemInserted);
    QSignalSpy rows(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy titleChanged(&feed, &RssFeedData::feedTitleChanged);
    QVERIFY(feed.readDocument(fixture("refresh.xml")));

    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.at(0).at(0).toInt(), 0);
    QCOMPARE(inserted.at(1).at(0).toInt(), 1);
    QCOMPARE(rows.size(), 2);
    // Reading stops at the first known item; titles are not read on a refresh.
    QCOMPARE(titles(feed), QStringList({"Fourth item", "Third item", "Second <b>item</b>", "First item"}));
    QVERIFY(titleChanged.isEmpty());
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Fourth item"));
}

void tst_rssfeed::notRss_data()
{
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
    QVERIFY(!feed.readDocument(document));
    QVERIFY(feed.items().isEmpty());
    QVERIFY(fetched.isEmpty());
}

void tst_rssfeed::brokenAfterChannelKeepsItemsRead()
{
    RssFeedData feed;
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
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
    feed.setUrl(server.url("/feed").toString());
    QCOMPARE(urlChanged.size(), 1);
    QVERIFY(!feed.refreshTimer()->isActive());
    QCOMPARE(server.requestCount(), 0); // the caller fetches

    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    feed.fetch();
    QVERIFY(fetched.wait());
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(feed.refreshTimer()->isActive());
    QCOMPARE(feed.refreshTimer()->interval(), 60000);

    // A new address empties the list at once.
    feed.setUrl(server.url("/other"));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(feed.title().isEmpty());
}

void tst_rssfeed::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url"); // instead of the server's path, when set
    QTest::addColumn<QString>("error");
    QTest::newRow("http 500") << "/500" << QString() << "500";
    QTest::newRow("http 404 with an rss body") << "/404" << QString() << "404";
    QTest::newRow("redirect to a file") << "/to-file" << QString() << "file:///etc/passwd";
    QTest::newRow("redirect loop") << "/loop" << QString() << "Too many redirects";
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
    server.setRoute("/404", LoopbackHttpServer::Response::withStatus(404, fixture("channel.xml")));
    server.setRoute("/to-file", LoopbackHttpServer::Response::withStatus(301).withHeader("Location", "file:///etc/passwd"));
    server.setRoute("/loop", LoopbackHttpServer::Response::withStatus(302).withHeader("Location", "/loop2"));
    server.setRoute("/loop2", LoopbackHttpServer::Response::withStatus(302).withHeader("Location", "/loop"));
    server.setRoute("/self", LoopbackHttpServer::Response::withStatus(302).withHeader("Location", "/self"));
    server.setRoute("/drop", LoopbackHttpServer::Response::drop());
    QNetworkAccessManager manager;
    RssFeedData feed;
    feed.setNetworkAccessManager(&manager);
    feed.setUrl(url.isEmpty() ? server.url(path) : QUrl(url));
    QSignalSpy failed(&feed, &RssFeedData::fetchFailed);
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    feed.fetch();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(error), qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(fetched.isEmpty());
    QVERIFY(feed.items().isEmpty());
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
    QSignalSpy urlChanged(&feed, &RssFeedData::feedUrlChanged);
    QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
    feed.fetch();
    QVERIFY(fetched.wait());
    QCOMPARE(feed.url(), server.url("/new"));
    QVERIFY(urlChanged.isEmpty());
    QCOMPARE(feed.items().size(), 2);
}

QTEST_MAIN(tst_rssfeed)
#include "tst_rssfeed.moc"
