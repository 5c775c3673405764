// The shared channel list: reading and writing "feeds.tab", the table model over it, and the
// download of the default list from a loopback server (redirects, errors, CR LF lists).

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include "news/feedfetch.h"
#include "news/rsschanneldata.h"
#include "news/rsschanneldownloader.h"
#include "news/rsschannelmodel.h"
#include "support/loopbackhttpserver.h"
#include "support/testfiles.h"

#include <QNetworkAccessManager>

namespace {

// Flattens every channel to "title|url" in list order, so one comparison checks titles, addresses
// and order together.
QStringList pairs(const RssChannelData &data)
{
    QStringList result;
    for (const QVariantHash &item : data.items())
        result << item.value("title").toString() + QLatin1Char('|') + item.value("url").toString();
    return result;
}

// The location goes out exactly as given, so a bare path such as "/hop1" has to be resolved
// against the address that was asked.
LoopbackHttpServer::Response redirectTo(const QByteArray &location)
{
    return LoopbackHttpServer::Response::withStatus(302).withHeader("Location", location);
}

} // namespace

// QtTest runs the private slots in the order declared. A slot ending in _data is no test of its
// own: it fills the rows for the test of the same name, which then runs once for each row.
class tst_rsschannels : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fileLinesMerged();
    void saveWritesExactLinesAndKeepsFields();
    void modelFollowsData();

    void downloadMergesListWithoutCr();
    void networkAnswerMergesAfterListedChannels();
    void redirects_data();
    void redirects();
    void errorStatusNotMerged();
    void oversizedListNotMerged();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

// Runs before every test function and before each data row. Assigning the new directory deletes
// the previous one with its files, so a test starts without a "feeds.tab" and can't see what an
// earlier one saved.
void tst_rsschannels::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(QStringLiteral("feeds.tab"));
}

void tst_rsschannels::fileLinesMerged()
{
    QVERIFY(writeFile(m_file, "# comment\tline\n"
                              "A\thttp://a/1\n"
                              "no tab here\n"
                              "A\thttp://a/1\n"
                              "B \thttp://b/2\textra field\n"
                              "\n"
                              "A\thttp://a/2\r\n"
                              "C\thttp://c/3 \r\tnote\n"));
    RssChannelData data;
    // The spy has to exist before the file name is set, as it records only what is emitted after
    // its creation. The four signals match the four channels, so the dropped duplicate announces
    // nothing.
    QSignalSpy added(&data, &RssChannelData::itemAdded);
    data.setFileName(m_file);
    QVERIFY(data.items().isEmpty()); // read from the event loop
    QTRY_COMPARE(data.items().size(), 4);
    QCOMPARE(pairs(data), QStringList({"A|http://a/1", "B |http://b/2", "A|http://a/2", "C|http://c/3"}));
    QCOMPARE(added.size(), 4);
}

void tst_rsschannels::saveWritesExactLinesAndKeepsFields()
{
    RssChannelData data;
    QSignalSpy loaded(&data, &RssChannelData::reset);
    data.setFileName(m_file);
    // There is no file in the fresh directory, yet reset still comes once. Waiting for it keeps
    // the pending first read from running after the channels are added below.
    QTRY_COMPARE(loaded.size(), 1);
    data.addItem(QUrl("u1"));
    data.addItem(QUrl("u2"));
    data.setItemTitle(0, "a");
    data.setItemTitle(1, "b");
    data.save();
    // The bytes are title, tab, address, with a line feed between the channels and none after the
    // last one.
    QCOMPARE(readFile(m_file), QByteArray("a\tu1\nb\tu2"));

    // A trailing blank stays; a tab or line break in a title cannot cost the address.
    data.setItemTitle(0, "trailing ");
    data.setItemTitle(1, QString::fromUtf8("x\ty\nz \xc3\xa9"));
    data.save();
    // A second object reads the file, so the comparison covers writing and reading and not what
    // the first object still holds in memory.
    RssChannelData reread;
    reread.setFileName(m_file);
    QTRY_COMPARE(reread.items().size(), 2);
    QCOMPARE(pairs(reread), QStringList({"trailing |u1", QString::fromUtf8("x y z \xc3\xa9|u2")}));

    // Removing a row that does not exist does nothing.
    QSignalSpy removed(&reread, &RssChannelData::itemRemoved);
    reread.removeItem(5);
    QCOMPARE(reread.items().size(), 2);
    QVERIFY(removed.isEmpty());
}

void tst_rsschannels::modelFollowsData()
{
    RssChannelData data;
    RssChannelModel model;
    model.setChannelData(&data);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // addItem returns the row of the new channel, and the same number indexes the model. The
    // signal is counted without waiting, so the model has to follow the data within the call.
    const int row = data.addItem(QUrl("http://127.0.0.1/pasted"));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.rowCount(), 1);
    // A pasted channel is titled with its address until renamed.
    QCOMPARE(model.index(row, 0).data().toString(), QStringLiteral("http://127.0.0.1/pasted"));
    // Qt::UserRole is 256, so these are the first two roles after it. Views that bind by name
    // depend on the names, and code that passes the numbers depends on the values.
    QCOMPARE(model.roleNames().value(257), QByteArray("title"));
    QCOMPARE(model.roleNames().value(258), QByteArray("url"));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(row, 0), "Wire", RssChannelModel::TitleRole));
    QCOMPARE(model.index(row, 0).data(RssChannelModel::TitleRole).toString(), QStringLiteral("Wire"));
    // The address is edited through column 1 with the plain edit role, the title above through its
    // own role. A role that can't be edited, like the tooltip below, has to return false.
    QVERIFY(model.setData(model.index(row, 1), "http://127.0.0.1/moved", Qt::EditRole));
    QCOMPARE(model.index(row, 1).data().toString(), QStringLiteral("http://127.0.0.1/moved"));
    QVERIFY(!model.setData(model.index(row, 0), "x", Qt::ToolTipRole));
    QVERIFY(!changed.isEmpty());

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    data.removeItem(row);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(model.rowCount(), 0);
}

void tst_rsschannels::downloadMergesListWithoutCr()
{
    LoopbackHttpServer server;
    QByteArray list = "A\thttp://a/1\r\n"
                      "# comment\r\n"
                      "C\thttp://c/3\r\n";
    // The handler holds the list by reference and builds its answer at each request, so the line
    // appended at the end of the first pass is served in the second.
    server.setRoute("/feeds.tab", [&list](const LoopbackHttpServer::Request &) {
        return LoopbackHttpServer::Response::text(list);
    });
    QVERIFY(writeFile(m_file, "A\thttp://a/1"));
    QNetworkAccessManager manager;
    QStringList expected{"A|http://a/1", "C|http://c/3"};
    // Each pass stands for one program start. The first reads A from the file and gets C from the
    // server, making two channels. The second reads the saved A and C and gets only D as new,
    // making three. Nothing calls fetch here: setting the file name leads to the download, so the
    // manager and the address are set before it.
    for (int start = 0; start < 2; ++start) {
        RssChannelData data;
        data.downloader()->setNetworkAccessManager(&manager);
        data.downloader()->setUrl(server.url("/feeds.tab"));
        data.setFileName(m_file);
        QTRY_COMPARE(data.items().size(), expected.size());
        QCOMPARE(pairs(data), expected);
        // What reaches the file comes back as the same channels at the next start, and
        // the list merged again adds only what is new.
        data.save();
        list += "D\thttp://d/4\r\n";
        expected << "D|http://d/4";
    }
    QCOMPARE(server.requestCount("/feeds.tab"), 2);
}

void tst_rsschannels::networkAnswerMergesAfterListedChannels()
{
    LoopbackHttpServer server;
    server.setRoute("/feeds.tab", LoopbackHttpServer::Response::text("N\thttp://n/1\n"));
    QNetworkAccessManager manager;
    RssChannelData data;
    // This channel comes from no file, and the fetch is started directly. The downloaded one has
    // to land at index 1, behind it.
    data.addItem(QUrl("http://listed/"));
    data.downloader()->setNetworkAccessManager(&manager);
    data.downloader()->setUrl(server.url("/feeds.tab"));
    data.downloader()->fetch();
    QTRY_COMPARE(data.items().size(), 2);
    QCOMPARE(data.items().at(1).value("url").toString(), QStringLiteral("http://n/1"));
}

void tst_rsschannels::redirects_data()
{
    QTest::addColumn<int>("hops");           // redirects before the list is served
    QTest::addColumn<QByteArray>("foreign"); // a last redirect elsewhere, empty for none
    QTest::addColumn<bool>("merged");
    QTest::newRow("one hop") << 1 << QByteArray() << true;
    QTest::newRow("five hops") << 5 << QByteArray() << true;
    // With six hops, /hop0 to /hop5 all redirect. The request for /hop5 is the sixth, the first
    // one plus five redirects, and its answer would need one redirect more than is allowed.
    QTest::newRow("beyond the cap") << 6 << QByteArray() << false;
    QTest::newRow("to a local file") << 1 << QByteArray("file:///etc/passwd") << false;
    QTest::newRow("to another scheme") << 0 << QByteArray("ftp://127.0.0.1/feeds.tab") << false;
}

void tst_rsschannels::redirects()
{
    QFETCH(int, hops);
    QFETCH(QByteArray, foreign);
    QFETCH(bool, merged);

    LoopbackHttpServer server;
    // Builds a chain in which /hop0 leads to /hop1 and so on. The route after the last hop serves
    // the list or makes the foreign redirect; with no hops that is /hop0 itself.
    for (int hop = 0; hop < hops; ++hop)
        server.setRoute(QStringLiteral("/hop%1").arg(hop), redirectTo(QByteArray("/hop") + QByteArray::number(hop + 1)));
    server.setRoute(QStringLiteral("/hop%1").arg(hops), foreign.isEmpty()
                                                           ? LoopbackHttpServer::Response::text("R\thttp://r/1\n")
                                                           : redirectTo(foreign));
    QNetworkAccessManager manager;
    RssChannelData data;
    RssChannelDownloader *downloader = data.downloader();
    QSignalSpy failed(downloader, &RssChannelDownloader::failed);
    downloader->setNetworkAccessManager(&manager);
    downloader->setUrl(server.url("/hop0"));
    downloader->fetch();
    if (merged) {
        QTRY_COMPARE(data.items().size(), 1);
        // The new address serves the later downloads.
        QCOMPARE(downloader->url(), server.url(QStringLiteral("/hop%1").arg(hops)));
    } else {
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(data.items().isEmpty());
        QVERIFY(server.requestCount() <= 1 + 5);
    }
}

void tst_rsschannels::errorStatusNotMerged()
{
    LoopbackHttpServer server;
    // The body is a valid channel line, so only the status can keep it out of the list.
    server.setRoute("/feeds.tab", LoopbackHttpServer::Response::withStatus(500, "E\thttp://error/page\n"));
    QNetworkAccessManager manager;
    RssChannelData data;
    QSignalSpy failed(data.downloader(), &RssChannelDownloader::failed);
    data.downloader()->setNetworkAccessManager(&manager);
    data.downloader()->setUrl(server.url("/feeds.tab"));
    data.downloader()->fetch();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains("500"));
    QVERIFY(data.items().isEmpty());
}

void tst_rsschannels::oversizedListNotMerged()
{
    LoopbackHttpServer server;
    QByteArray list;
    // Lines are added until the list passes 1000 bytes. Ten lines of 14 bytes and 54 of 16 make
    // 1004, just above the cap set below.
    for (int i = 0; list.size() <= 1000; ++i)
        list += "C" + QByteArray::number(i) + "\thttp://c/" + QByteArray::number(i) + "\n";
    server.setRoute("/feeds.tab", LoopbackHttpServer::Response::text(list));
    QNetworkAccessManager manager;
    RssChannelData data;
    QSignalSpy failed(data.downloader(), &RssChannelDownloader::failed);
    // The default cap is checked before it is lowered, as the rest of the test runs with the small
    // one.
    QCOMPARE(data.downloader()->fetcher()->maxBodySize(), news::FeedFetcher::kMaxBodySize);
    data.downloader()->fetcher()->setMaxBodySize(1000);
    data.downloader()->setNetworkAccessManager(&manager);
    data.downloader()->setUrl(server.url("/feeds.tab"));
    data.downloader()->fetch();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains("larger than"), qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(data.items().isEmpty());
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here as well, or the program does not link.
QTEST_MAIN(tst_rsschannels)
#include "tst_rsschannels.moc"
