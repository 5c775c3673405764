// The news window over the shared channel list: its ".feed" file, restoring a feed that is
// not listed, the keyword filter, which links it opens, and how items are written as HTML.

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/facade/appservices.h"
#include "app/network/networkaccessmanager.h"
#include "news/rsschanneldata.h"
#include "news/rsschannelmodel.h"
#include "news/rssfeeddata.h"
#include "news/rssfeedmodel.h"
#include "news/rssfeedreaderwindow.h"
#include "news/rssitemdelegate.h"
#include "support/loopbackhttpserver.h"
#include "support/testfiles.h"

namespace {

QByteArray fixture(const char *name)
{
    return readFile(QFINDTESTDATA(QStringLiteral("data/%1").arg(QLatin1String(name))));
}

QToolBar *toolBar(QMainWindow *window, const char *name)
{
    return window->findChild<QToolBar *>(QLatin1String(name));
}

// Rows whose rectangle in the view reaches into the next row's: the next title would lie
// under the item above it.
QStringList overlappingRows(QListView *view)
{
    QStringList overlaps;
    QAbstractItemModel *model = view->model();
    for (int row = 0; row + 1 < model->rowCount(); ++row) {
        const QRect item = view->visualRect(model->index(row, 0));
        const QRect next = view->visualRect(model->index(row + 1, 0));
        if (item.bottom() >= next.top())
            overlaps << QStringLiteral("row %1 %2-%3 over row %4 at %5")
                            .arg(row)
                            .arg(item.top())
                            .arg(item.bottom())
                            .arg(row + 1)
                            .arg(next.top());
    }
    return overlaps;
}

} // namespace

class tst_rssfeedreaderwindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workspaceFileRoundTrip();
    void restoredUrlNotListedIsAddedAndSelected();
    void filterAndEscape();
    void activationOpensOnlyWebLinks();
    void itemHtmlEscapesTitleAndDate();
    void leftFeedsAnswerDoesNotRenameChannel();
    void expandedItemLeavesTheNextTitleClear_data();
    void expandedItemLeavesTheNextTitleClear();
    void keysTypedInChannelBoxStayInNewsWindow_data();
    void keysTypedInChannelBoxStayInNewsWindow();

private:
    // What the windows are handed: a configuration folder of this run and a network manager.
    QTemporaryDir m_config;
    NetworkAccessManager m_network;
    AppServices m_services;
    QList<QUrl> m_opened;
};

void tst_rssfeedreaderwindow::initTestCase()
{
    m_services.settingsFolder = m_config.path();
    m_services.network = &m_network;
    // The list of an earlier run would hold the channels this run adds.
    QVERIFY(writeFile(m_services.settingsFile(QStringLiteral("feeds.tab")), QByteArray()));
    // Channels without a server behind them: fetches fail on the loopback port 9.
    RssChannelData *channels = RssFeedReaderWindow::sharedChannelData(m_services);
    QSignalSpy loaded(channels, &RssChannelData::reset);
    QTRY_COMPARE(loaded.size(), 1);
    channels->addItem(QUrl("http://127.0.0.1:9/first"));
    channels->setItemTitle(0, "First channel");
    RssFeedReaderWindow::setUrlOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void tst_rssfeedreaderwindow::workspaceFileRoundTrip()
{
    QTemporaryDir dir;
    RssFeedReaderWindow window(m_services);
    window.feedData()->setUrl(QUrl("http://127.0.0.1:9/saved"));
    for (QAction *action : window.actions())
        if (action->text() == QLatin1String("Show Toolbar"))
            action->setChecked(false);
    window.resize(320, 240);
    window.writeToWorkspace(dir.path());
    const QString file = dir.filePath(QStringLiteral(".feed"));
    QVERIFY(QFile::exists(file));

    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value("feed/url").toString(), QStringLiteral("http://127.0.0.1:9/saved"));
    QCOMPARE(settings.value("window/size").toSize(), QSize(320, 240));
    RssFeedReaderWindow restored(m_services);
    restored.readSettings(settings);
    restored.readWindowSettings(settings);
    QCOMPARE(restored.feedData()->url(), QUrl("http://127.0.0.1:9/saved"));
    QCOMPARE(restored.size(), QSize(320, 240));
    QVERIFY(toolBar(&restored, "News")->isHidden());
}

void tst_rssfeedreaderwindow::restoredUrlNotListedIsAddedAndSelected()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("news.feed"), QSettings::IniFormat);
    settings.setValue("feed/url", "http://127.0.0.1:9/restored");
    RssChannelModel *channels = RssFeedReaderWindow::sharedChannelModel(m_services);
    const int before = channels->rowCount();

    RssFeedReaderWindow other(m_services);
    RssFeedReaderWindow window(m_services);
    window.readSettings(settings);
    QTRY_COMPARE(channels->rowCount(), before + 1);
    QTRY_COMPARE(window.channelBox()->currentIndex(), before);
    QCOMPARE(window.channelBox()->currentText(), QStringLiteral("http://127.0.0.1:9/restored"));
    QCOMPARE(window.feedData()->url(), QUrl("http://127.0.0.1:9/restored"));
    // The other window sees the new channel too but stays on its own.
    QCOMPARE(other.channelBox()->count(), before + 1);
    QCOMPARE(other.channelBox()->currentIndex(), 0);
    QCOMPARE(other.feedData()->url(), QUrl("http://127.0.0.1:9/first"));

    // The feed's title renames the pasted channel.
    QVERIFY(window.feedData()->readDocument(fixture("links.xml")));
    QCOMPARE(window.channelBox()->currentText(), QStringLiteral("Links"));
    RssFeedReaderWindow::sharedChannelData(m_services)->removeItem(before);
}

void tst_rssfeedreaderwindow::filterAndEscape()
{
    RssFeedReaderWindow window(m_services);
    window.show();
    QVERIFY(window.feedData()->readDocument(fixture("links.xml")));
    QAbstractItemModel *shown = window.listView()->model();
    QCOMPARE(shown->rowCount(), 5);

    QToolBar *filterBar = toolBar(&window, "Filter");
    QVERIFY(filterBar->isHidden());
    for (QAction *action : window.actions())
        if (action->text() == QLatin1String("Filter"))
            action->trigger();
    QVERIFY(!filterBar->isHidden());
    auto *edit = filterBar->findChild<QLineEdit *>();
    QVERIFY(edit->placeholderText().startsWith("Keyword filter ("));

    edit->setText("WEB");
    QCOMPARE(shown->rowCount(), 1);
    // An invalid pattern matches nothing.
    edit->setText("(");
    QCOMPARE(shown->rowCount(), 0);

    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(filterBar->isHidden());
    QCOMPARE(edit->text(), QStringLiteral("("));
    QCOMPARE(shown->rowCount(), 0);

    // Qt fades the line edit's clear button in with an animation it gives no owner and
    // deletes only when the fade ends; a window closed sooner leaves it behind (Qt's own
    // leak, not the window's). So the test lets the fade end before the window goes.
    const QList<QToolButton *> sideButtons = edit->findChildren<QToolButton *>();
    QVERIFY(!sideButtons.isEmpty());
    for (QToolButton *button : sideButtons)
        QTRY_COMPARE(button->property("opacity").toReal(), 1.0);
}

void tst_rssfeedreaderwindow::activationOpensOnlyWebLinks()
{
    RssFeedReaderWindow window(m_services);
    QVERIFY(window.feedData()->readDocument(fixture("links.xml")));
    m_opened.clear();
    QAbstractItemModel *shown = window.listView()->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        emit window.listView()->activated(shown->index(row, 0));
    QCOMPARE(m_opened, QList<QUrl>{QUrl("https://127.0.0.1/news/1")});
}

void tst_rssfeedreaderwindow::itemHtmlEscapesTitleAndDate()
{
    RssFeedData feed;
    RssFeedModel model;
    model.setFeedData(&feed);
    QVERIFY(feed.readDocument(fixture("channel.xml")));
    const QModelIndex item = model.index(0, 0);
    const QString plain = RssItemDelegate::itemHtml(item, false);
    QVERIFY(plain.contains("Second &lt;b&gt;item&lt;/b&gt;"));
    QVERIFY(!plain.contains("<b>item"));
    QVERIFY(!plain.contains("Rates"));
    // The selected item shows its description as HTML.
    const QString active = RssItemDelegate::itemHtml(item, true);
    QVERIFY(active.contains("<p>Rates <i>rise</i> again</p>"));
    QVERIFY(active.contains("Second &lt;b&gt;item&lt;/b&gt;"));
    // Without a description the selected item keeps the plain form.
    QCOMPARE(RssItemDelegate::itemHtml(model.index(1, 0), true), RssItemDelegate::itemHtml(model.index(1, 0), false));
}

// The user picks channel A, then channel C before A has answered. A's answer must not be read
// as C's feed, whose title would then be saved as C's name in "feeds.tab".
void tst_rssfeedreaderwindow::leftFeedsAnswerDoesNotRenameChannel()
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Response a = LoopbackHttpServer::Response::text(fixture("channel.xml"));
    server.setRoute("/a", a.delayedBy(100));
    LoopbackHttpServer::Response c = LoopbackHttpServer::Response::text(fixture("links.xml"));
    server.setRoute("/c", c.delayedBy(300));
    RssChannelData *channels = RssFeedReaderWindow::sharedChannelData(m_services);
    const int rowA = channels->addItem(server.url("/a"));
    channels->setItemTitle(rowA, "A");
    const int rowC = channels->addItem(server.url("/c"));
    channels->setItemTitle(rowC, "C");

    RssFeedReaderWindow window(m_services);
    QTRY_COMPARE(window.channelBox()->count(), channels->items().size());
    connect(&server, &LoopbackHttpServer::requestReceived, &window, [&](const LoopbackHttpServer::Request &request) {
        if (request.path == QLatin1String("/a"))
            window.channelBox()->setCurrentIndex(rowC);
    });
    window.channelBox()->setCurrentIndex(rowA);
    QTRY_COMPARE(window.feedData()->title(), QString("Links"));
    QCOMPARE(window.feedData()->url(), server.url("/c"));
    QCOMPARE(window.feedData()->items().size(), 5);
    const QByteArray saved = readFile(m_services.settingsFile(QStringLiteral("feeds.tab")));
    QVERIFY2(saved.contains("Links\t" + server.url("/c").toString().toUtf8()), saved.constData());
    QVERIFY(!saved.contains("Market Wire"));
    QCOMPARE(channels->items().at(rowA).value("title").toString(), QStringLiteral("A"));

    channels->removeItem(rowC);
    channels->removeItem(rowA);
    channels->save();
}

void tst_rssfeedreaderwindow::expandedItemLeavesTheNextTitleClear_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("then");
    // Long text, images with and without a size, a table and large type, a block wider than
    // the window, the last but one item.
    for (int row : {0, 1, 2, 4, 5, 6}) {
        for (const char *then : {"", "narrower", "wider", "refresh"})
            QTest::addRow("row %d%s%s", row, *then ? ", then " : "", then) << row << QString::fromLatin1(then);
    }
}

// The selected item grows to show its description; the items below move down with it, so
// that no title lies under the item above, whatever the description holds and whatever
// happens to the window or the feed afterwards.
void tst_rssfeedreaderwindow::expandedItemLeavesTheNextTitleClear()
{
    QFETCH(int, row);
    QFETCH(QString, then);
    RssFeedReaderWindow window(m_services);
    window.resize(420, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.feedData()->readDocument(fixture("expanding.xml")));
    QListView *view = window.listView();
    auto *delegate = qobject_cast<RssItemDelegate *>(view->itemDelegateForColumn(0));
    QVERIFY(delegate);
    QCOMPARE(view->model()->rowCount(), 8);
    QTRY_VERIFY(view->visualRect(view->model()->index(7, 0)).isValid());
    QVERIFY2(overlappingRows(view).isEmpty(), qPrintable(overlappingRows(view).join(QLatin1String("; "))));

    const QPersistentModelIndex chosen = view->model()->index(row, 0);
    const int plainHeight = view->visualRect(chosen).height();
    view->setCurrentIndex(chosen);
    QTRY_COMPARE(QModelIndex(delegate->activeIndex()), QModelIndex(chosen));
    QTRY_VERIFY(view->visualRect(chosen).height() > plainHeight);

    if (then == QLatin1String("narrower")) {
        window.resize(260, 600);
    } else if (then == QLatin1String("wider")) {
        window.resize(700, 600);
    } else if (then == QLatin1String("refresh")) {
        QVERIFY(window.feedData()->readDocument(fixture("expanding-refresh.xml")));
        QCOMPARE(view->model()->rowCount(), 10);
        QCOMPARE(chosen.row(), row + 2);
    }
    // Laid out again from the event loop: the view as it settles counts.
    QTRY_VERIFY2(overlappingRows(view).isEmpty(), qPrintable(overlappingRows(view).join(QLatin1String("; "))));
    QCOMPARE(QModelIndex(delegate->activeIndex()), QModelIndex(chosen));
}

void tst_rssfeedreaderwindow::keysTypedInChannelBoxStayInNewsWindow_data()
{
    QTest::addColumn<bool>("channelBoxFocused");
    QTest::newRow("channel box") << true;
    QTest::newRow("item list") << false;
}

// The news window lives in a pane of the main window, whose single-key tool shortcuts and
// chart Paste are window-wide. Inside the news window its own controls and its own Paste Feed
// Link get the keys.
void tst_rssfeedreaderwindow::keysTypedInChannelBoxStayInNewsWindow()
{
    QFETCH(bool, channelBoxFocused);
    QMainWindow host;
    auto *area = new QMdiArea(&host);
    host.setCentralWidget(area);
    int hostKeys = 0;
    for (const QKeySequence &key : {QKeySequence(Qt::Key_F), QKeySequence(Qt::Key_L), QKeySequence(QKeySequence::Paste)}) {
        auto *action = new QAction(&host);
        action->setShortcut(key);
        host.addAction(action);
        connect(action, &QAction::triggered, &host, [&hostKeys] { ++hostKeys; });
    }
    auto *window = new RssFeedReaderWindow(m_services);
    area->addSubWindow(window)->show();
    host.resize(600, 400);
    host.show();
    QApplication::setActiveWindow(&host);
    QVERIFY(QTest::qWaitForWindowActive(&host));
    RssChannelData *channels = RssFeedReaderWindow::sharedChannelData(m_services);
    QTRY_COMPARE(window->channelBox()->count(), channels->items().size());
    QWidget *target = channelBoxFocused ? static_cast<QWidget *>(window->channelBox()) : window->listView();
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // The test's own clipboard of the offscreen platform, never a desktop's.
    const int before = channels->items().size();
    QApplication::clipboard()->setText(QStringLiteral("  http://127.0.0.1:9/pasted\n"));
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(hostKeys, 0);
    QCOMPARE(channels->items().size(), before + 1);
    QCOMPARE(window->channelBox()->currentIndex(), before);
    QCOMPARE(window->feedData()->url(), QUrl("http://127.0.0.1:9/pasted"));

    QTest::keyClick(target, Qt::Key_F);
    QTest::keyClick(target, Qt::Key_L);
    QTest::keyClick(target, Qt::Key_F, Qt::ShiftModifier);
    QCOMPARE(hostKeys, 0);
    channels->removeItem(before);
    channels->save();
}

QTEST_MAIN(tst_rssfeedreaderwindow)
#include "tst_rssfeedreaderwindow.moc"
