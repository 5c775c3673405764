// The window's workspaces on disk: the first start's default workspace, a save and restart
// that bring the same charts back, saves that fail or stop at any step without losing the
// previous documents, names that never become paths, the choice of the workspace opened at
// start, revert and switching, and a workspace carried to a fresh home by the exchange file.

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "app/settings/orvanesettings.h"
#include "app/workspace/autosaver.h"
#include "app/workspace/workspacearchive.h"
#include "app/workspace/workspacemanagerdialog.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacesavedialog.h"
#include "app/workspace/workspacewidget.h"
#include "chart/chartstudyrestore.h"
#include "chart/qtachartchart.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindow/workspacestore.h"
#include "news/rssfeeddata.h"
#include "news/rssfeedreaderwindow.h"
#include "broker/session/qforexconnect.h"
#include "trading_gui/watchlistwidget.h"
#include "trading_gui/miniorderticket.h"
#include "mainwindowrig.h"
#include "plot/candleplot.h"
#include "scripting/scriptindicatorplot.h"
#include "support/testtime.h"
#include "support/recordinglog.h"
#include "widgets/linksymbol.h"

namespace {

// Keeps the order of panes(), so a fresh default workspace gives its H1 chart at 0, m5 at 1 and
// m15 at 2. Panes with another widget, such as a news window or a ticket, fail the cast and are
// skipped. The pointers are a snapshot: take the list again after a revert or a switch, which
// replace the charts.
QList<QTAChartChart *> charts(OrvaneMainWindow *window)
{
    QList<QTAChartChart *> result;
    for (WorkspacePane *pane : window->workspaceWidget()->panes()) {
        if (auto *chart = qobject_cast<QTAChartChart *>(pane->widget()))
            result << chart;
    }
    return result;
}

// A short fingerprint of which charts are open and in which order, such as H1, m5, m15. A lost,
// added or reordered chart changes it.
QStringList intervals(OrvaneMainWindow *window)
{
    QStringList result;
    for (QTAChartChart *chart : charts(window))
        result << chart->interval();
    return result;
}


// The chart files of a folder with their contents.
QMap<QString, QByteArray> chartFiles(const QString &folder)
{
    // The map sorts by file name and compares keys and bytes together, so two generations are
    // equal only when both names and contents match.
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    // The listing does not descend, so charts in "backup" and ".tmp" are not counted with the
    // folder's own. A missing folder gives an empty map, which lets callers poll before the first
    // save.
    for (const QString &name : dir.entryList({QStringLiteral("*.chart")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is left out and shows up as a missing key in the
        // comparisons.
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

// Overwrites files of the same name and leaves everything else in the folder, so tests can damage
// one document or add another beside the saved ones.
void writeFiles(const QString &folder, const QMap<QString, QByteArray> &files)
{
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        // QVERIFY returns from this helper only: the test is marked as failed, but its caller runs
        // on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
}

// Removes files, hidden ones included, but no subfolders. Emptying a workspace therefore leaves
// "backup" and ".tmp", which the caller has to clear itself.
void removeFiles(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

// Reaches the slot by its name. The window lives in the calling thread, so the call has finished
// on return and its effects can be checked at once. The check covers only that such a slot exists,
// not that the command succeeded.
void invoke(OrvaneMainWindow *window, const char *slot, const QString &argument)
{
    QVERIFY(QMetaObject::invokeMethod(window, slot, Q_ARG(QString, argument)));
}

// Counts the file operations of a save and fails the n-th; a stopping instance fails every
// one after it as well, as a save killed at that step would leave the disk.
class FailingFileOps : public WorkspaceFileOps
{
public:
    // Counted from 1, because step() increments before it compares.
    int failAt = 0; // 0: never
    bool stop = false;
    // Goes on counting through failed steps and across saves, so a test sets it to 0 before each
    // save whose steps it numbers.
    int count = 0;

    // The && keeps a refused operation from touching the disk at all: the caller just gets false,
    // as from a real failure. The other overrides work the same way.
    bool removeFile(const QString &path) override { return step() && WorkspaceFileOps::removeFile(path); }
    bool makeDir(const QString &path) override { return step() && WorkspaceFileOps::makeDir(path); }
    bool copyFile(const QString &from, const QString &to) override
    {
        return step() && WorkspaceFileOps::copyFile(from, to);
    }
    bool renameFile(const QString &from, const QString &to) override
    {
        return step() && WorkspaceFileOps::renameFile(from, to);
    }
    bool removeDir(const QString &path) override { return step() && WorkspaceFileOps::removeDir(path); }

private:
    // Decides for the overrides whether the operation now asked for may run, and counts it either
    // way.
    bool step()
    {
        ++count;
        if (failAt == 0)
            return true;
        // With failAt 3 and five operations, a stopping instance lets 1 and 2 through and refuses
        // 3, 4 and 5; otherwise only 3 is refused and 4 and 5 run, so the save can still clean up
        // or undo.
        return stop ? count < failAt : count != failAt;
    }
};

} // namespace

// QtTest calls init() and cleanup() around each test and each data row, so every row has a rig of
// its own and no saved workspace reaches the next one.
class tst_WorkspaceStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_rig.reset(new mainwindowtest::MainWindowRig);
        m_rig->useFeed();
    }
    // Runs after a failed test as well, so a check that returns early still gets its rig taken
    // down.
    void cleanup() { m_rig.reset(); }

    void names_data();
    void names();
    void firstStartSavesTheDefaultWorkspace();
    void restartRestoresTheSavedCharts();
    void newsWindowsSavedAndRestored();
    void watchListsSavedAndRestored();
    void ticketsSavedAndRestored();
    void failedDocumentWriteKeepsThePreviousFiles();
    void interruptedSaveLeavesACompleteGeneration_data();
    void interruptedSaveLeavesACompleteGeneration();
    void badNamesAreRefused_data();
    void badNamesAreRefused();
    void initialWorkspace_data();
    void initialWorkspace();
    void revertRereadsTheSavedState();
    void damagedChartFileIsLeftOut();
    void switchingSavesTheOldWorkspaceFirst();
    void saveAsMakesTheNewWorkspaceActive();
    void maximisedPaneIsSavedWithItsNormalGeometry_data();
    void maximisedPaneIsSavedWithItsNormalGeometry();
    void switchKeepsMaximisedPaneAndSizes();
    void studiesThisBuildCannotMakeAreWrittenBack();
    void scriptStudiesLoadAfterTheWindowShows();
    void nextAndPreviousWrapAround();
    void dialogsReachTheWorkspaceCommands();
    void exportedWorkspaceOpensOnAFreshHome();

private:
    QString workspacesRoot() const { return m_rig->folders().settingsPath(QStringLiteral("workspaces")); }
    // Joins the name as it is, without checking or sanitising it, so callers must pass the name
    // the folder really has on disk.
    QString workspaceFolder(const QString &name) const { return workspacesRoot() + QLatin1Char('/') + name; }

    // A window on the default workspace, its three charts written once.
    OrvaneMainWindow *savedDefaultWindow()
    {
        // Returns null when the window is not shown or the three files do not appear in time, so
        // each caller checks the result before using it.
        OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
        window->resize(1000, 700);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        const QString folder = workspaceFolder(QStringLiteral("Wistle"));
        // qWaitFor keeps the event loop running while it polls, so a save that is still queued can
        // happen. Tests that go on from here have a complete first generation on disk.
        if (!QTest::qWaitFor([&] { return chartFiles(folder).size() == 3; }))
            return nullptr;
        return window;
    }

    // The folders depend on the current rig: once it is replaced, workspaceFolder() points into
    // the new home.
    std::unique_ptr<mainwindowtest::MainWindowRig> m_rig;
};

// The two results are independent. A name can be valid and still be changed by sanitising, and
// sanitising does not turn each refused name into a valid one.
void tst_WorkspaceStore::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sanitized");
    QTest::newRow("plain") << "Daily" << true << "Daily";
    // Colon and slash become one underscore each, while the space between them stays.
    QTest::newRow("colon and slash") << "Daily: EUR/USD" << false << "Daily_ EUR_USD";
    QTest::newRow("runs") << "a..b??c" << true << "a_b_c";
    // The opening bracket gives the first underscore, and the closing bracket with the five
    // characters after it forms one run and gives the second.
    QTest::newRow("brackets and quotes") << "x[1]\"<>|*" << true << "x_1_";
    // Dots and slash form a single run here, so "../x" becomes "_x" and no longer climbs out of
    // the folder.
    QTest::newRow("parent") << "../x" << false << "_x";
    QTest::newRow("dot dot") << ".." << false << "_";
    QTest::newRow("backslash") << "a\\b" << false << "a_b";
    // The line break makes the name invalid, yet sanitising leaves it in place.
    QTest::newRow("control") << QStringLiteral("a\nb") << false << QStringLiteral("a\nb");
    QTest::newRow("empty") << "" << false << "";
}

void tst_WorkspaceStore::names()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(QString, sanitized);
    QCOMPARE(WorkspaceStore::isValidName(name), valid);
    QCOMPARE(WorkspaceStore::sanitizeName(name), sanitized);
}

void tst_WorkspaceStore::firstStartSavesTheDefaultWorkspace()
{
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    const QString folder = workspaceFolder(QStringLiteral("Wistle"));
    // A name is built from a three-digit counter, the symbol in lower case and the interval. The
    // padded counter comes first, so sorting by name gives the order of the panes.
    QCOMPARE(chartFiles(folder).keys(),
             (QStringList{"001btc-usd-H1.chart", "002btc-usd-m5.chart", "003btc-usd-m15.chart"}));
    QVERIFY(QFileInfo(folder + "/screenshot.png").isFile());
    QVERIFY(QFileInfo(folder + "/backup").isDir());
    // A save writes its documents to ".tmp" first, and the folder must be gone once the save has
    // completed.
    QVERIFY(!QFileInfo::exists(folder + "/.tmp"));
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Wistle"));
}

// Changes each of the three charts in a different way, lets closing the window save them, then
// opens a second window on the same home and compares what it loads.
void tst_WorkspaceStore::restartRestoresTheSavedCharts()
{
    OrvaneMainWindow *first = savedDefaultWindow();
    QVERIFY(first);
    const QString folder = workspaceFolder(QStringLiteral("Wistle"));
    // Files that are no documents stay where they are; a watch list's file is a document,
    // replaced with the others (this window, without the broker, writes none).
    writeFiles(folder, {{"004.watchlist", "[watchlist]\n"}, {"notes.txt", "mine"}});
    QList<QTAChartChart *> opened = charts(first);
    QVERIFY(createBuiltInStudy(opened.at(0), QStringLiteral("Volume"), nullptr));
    QVERIFY(createBuiltInStudy(opened.at(1), QStringLiteral("MA"), nullptr));
    // Off the shared channel, so the other two keep their symbol.
    opened.at(2)->linkSymbol()->setChannel(2);
    opened.at(2)->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), fx::DataFeed("GDAX")));
    // Only the three charts are open, so pane 2 holds chart 2, the one just set to ETH-USD.
    WorkspacePane *moved = first->workspaceWidget()->panes().at(2);
    moved->setGeometry(QRect(30, 40, 320, 240));
    // Read before the close, because the save on closing moves this generation to "backup", where
    // it is compared below.
    const QMap<QString, QByteArray> firstGeneration = chartFiles(folder);
    QVERIFY(first->close());

    // The third file follows its chart's new symbol from btc-usd to eth-usd. The file with the old
    // name must not remain, or a restart would open four charts.
    QCOMPARE(chartFiles(folder).keys(),
             (QStringList{"001btc-usd-H1.chart", "002btc-usd-m5.chart", "003eth-usd-m15.chart"}));
    QCOMPARE(chartFiles(folder + "/backup"), firstGeneration);
    QVERIFY(QFileInfo(folder + "/backup/004.watchlist").isFile());
    QVERIFY(QFileInfo(folder + "/notes.txt").isFile());
    QVERIFY(!QFileInfo::exists(folder + "/.tmp"));
    // The start below depends on this entry, which names the workspace to open.
    QCOMPARE(QSettings(m_rig->folders().settingsFile(), QSettings::IniFormat).value("workspace/last").toString(),
             QStringLiteral("Wistle"));

    OrvaneMainWindow *second = m_rig->createWindow(BrokerType::Crypto);
    // Connected before the window is shown, so the load that follows cannot be missed.
    QSignalSpy loaded(second, &OrvaneMainWindow::workspaceLoaded);
    // As read from the file, before the area fits the panes to its size.
    QRect restoredGeometry;
    connect(second, &OrvaneMainWindow::workspaceLoaded, this,
            [&] {
                // value() gives null when fewer than three panes came back, so a short restore
                // fails the comparisons below instead of reading past the end of the list.
                if (WorkspacePane *pane = second->workspaceWidget()->panes().value(2))
                    restoredGeometry = pane->geometry();
            });
    second->resize(1000, 700);
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second));
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().first().toString(), QStringLiteral("Wistle"));
    // Also guards the indexing below: three intervals mean three charts, so positions 0 to 2
    // exist.
    QCOMPARE(intervals(second), (QStringList{"H1", "m5", "m15"}));
    const QList<QTAChartChart *> restored = charts(second);
    QCOMPARE(restored.at(0)->symbol(), QStringLiteral("BTC-USD"));
    QCOMPARE(restored.at(2)->symbol(), QStringLiteral("ETH-USD"));
    QCOMPARE(restored.at(2)->dataFeed().name(), QStringLiteral("GDAX"));
    QCOMPARE(restored.at(0)->linkSymbol()->channel(), 1);
    QCOMPARE(restored.at(1)->linkSymbol()->channel(), 1);
    QCOMPARE(restored.at(2)->linkSymbol()->channel(), 2);
    // studyPlots() holds the studies with a pane of their own. Volume on the first chart counts as
    // one, while the MA added to the second chart does not appear there.
    QCOMPARE(restored.at(0)->studyPlots().size(), 1);
    QCOMPARE(restored.at(1)->studyPlots().size(), 0);
    QCOMPARE(restoredGeometry, QRect(30, 40, 320, 240));
}

void tst_WorkspaceStore::newsWindowsSavedAndRestored()
{
    OrvaneMainWindow *first = savedDefaultWindow();
    QVERIFY(first);
    const QString folder = workspaceFolder(QStringLiteral("Wistle"));
    // The result of the call is not checked; if the slot is missing, no news window is found and
    // the check below fails.
    QMetaObject::invokeMethod(first, "on_actionNewNewsFeed_triggered");
    RssFeedReaderWindow *news = nullptr;
    // Keeps the first match and passes over the rest, so the charts opened earlier do not matter.
    for (WorkspacePane *pane : first->workspaceWidget()->panes())
        news = news ? news : qobject_cast<RssFeedReaderWindow *>(pane->widget());
    QVERIFY(news);
    // The URL points at this machine, so nothing outside it is needed. The test only cares that
    // the same URL comes back.
    news->feedData()->setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/saved")));
    QVERIFY(first->close());
    // One counter for every document: the news window follows the three charts.
    QVERIFY(QFileInfo(folder + "/004.feed").isFile());
    // Reads the file directly, so a mistake in writing is told apart from one in reading, which
    // the second window checks.
    QCOMPARE(QSettings(folder + "/004.feed", QSettings::IniFormat).value("feed/url").toString(),
             QStringLiteral("http://127.0.0.1:9/saved"));

    OrvaneMainWindow *second = m_rig->createWindow(BrokerType::Crypto);
    QSignalSpy loaded(second, &OrvaneMainWindow::workspaceLoaded);
    second->show();
    QTRY_COMPARE(loaded.count(), 1);
    RssFeedReaderWindow *restored = nullptr;
    for (WorkspacePane *pane : second->workspaceWidget()->panes())
        restored = restored ? restored : qobject_cast<RssFeedReaderWindow *>(pane->widget());
    QVERIFY(restored);
    QCOMPARE(restored->feedData()->url(), QUrl(QStringLiteral("http://127.0.0.1:9/saved")));
    // The news window comes back in addition to the charts and takes the place of none of them.
    QCOMPARE(charts(second).size(), 3);
}

void tst_WorkspaceStore::watchListsSavedAndRestored()
{
    // Not logged in: the documents need the facade, not its session.
    QForexConnect broker{QSharedPointer<kestal::Log>()};
    // Set before the first window is created, because a window without the broker writes no
    // watch-list file.
    m_rig->broker = &broker;
    // A stored list is a plain text file with one symbol per line, and its file name is the name
    // of the list.
    writeFiles(m_rig->folders().settingsPath(QStringLiteral("watchlists")), {{"Majors", "EUR/USD\nGBP/USD"}});
    OrvaneMainWindow *first = savedDefaultWindow();
    QVERIFY(first);
    const QString folder = workspaceFolder(QStringLiteral("Wistle"));
    QMetaObject::invokeMethod(first, "on_actionNew_Watch_List_triggered");
    WatchListWidget *watchList = nullptr;
    for (WorkspacePane *pane : first->workspaceWidget()->panes())
        watchList = watchList ? watchList : qobject_cast<WatchListWidget *>(pane->widget());
    QVERIFY(watchList);
    // The list name is awaited because it need not be set yet when the slot returns.
    QTRY_COMPARE(watchList->fileName(), QStringLiteral("Majors"));
    watchList->linkSymbol()->setChannel(2);
    QVERIFY(first->close());
    // One counter for every document: the watch list follows the three charts.
    const QSettings saved(folder + "/004.watchlist", QSettings::IniFormat);
    // The document stores the name of the list, not its symbols, so reopening it depends on
    // "Majors" still being in the watchlists folder.
    QCOMPARE(saved.value("watchlist/filename").toString(), QStringLiteral("Majors"));
    QCOMPARE(saved.value("watchlist/symbolLink").toInt(), 2);
    // A damaged watch-list file is left out; the other documents open.
    writeFiles(folder, {{"005.watchlist", "[watchlist]\nfilename=Majors\ncolumns=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n"}});

    OrvaneMainWindow *second = m_rig->createWindow(BrokerType::Crypto);
    QSignalSpy loaded(second, &OrvaneMainWindow::workspaceLoaded);
    second->show();
    QTRY_COMPARE(loaded.count(), 1);
    QList<WatchListWidget *> restored;
    for (WorkspacePane *pane : second->workspaceWidget()->panes()) {
        if (auto *found = qobject_cast<WatchListWidget *>(pane->widget()))
            restored << found;
    }
    // Only 004.watchlist gives a window. The damaged 005 must not leave an empty watch list behind
    // either.
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored.first()->fileName(), QStringLiteral("Majors"));
    QCOMPARE(restored.first()->linkSymbol()->channel(), 2);
    QCOMPARE(charts(second).size(), 3);
    // The windows go before the facade they hold.
    m_rig.reset();
}

void tst_WorkspaceStore::ticketsSavedAndRestored()
{
    OrvaneMainWindow *first = savedDefaultWindow();
    QVERIFY(first);
    const QString folder = workspaceFolder(QStringLiteral("Wistle"));
    // The slot takes a list of symbols; with one entry it opens one ticket.
    QVERIFY(QMetaObject::invokeMethod(first, "slotNewTicketSubWindow", Q_ARG(QStringList, QStringList{"EUR/USD"})));
    QList<WorkspacePane *> panes = first->workspaceWidget()->panes();
    // Three charts and the ticket. The check also makes last() safe to call and shows that the
    // ticket is the newest pane.
    QCOMPARE(panes.size(), 4);
    auto *ticket = qobject_cast<MiniOrderTicket *>(panes.last()->widget());
    QVERIFY(ticket);
    // A ticket's pane cannot be maximised and stays above the charts, unlike an ordinary
    // document's pane.
    QVERIFY(!(panes.last()->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(panes.last()->windowFlags() & Qt::WindowStaysOnTopHint);
    ticket->linkSymbol()->setChannel(3);
    // Placed only after the pane exists and with a size of its own, so the restored rectangle
    // cannot match by chance.
    panes.last()->setGeometry(QRect(50, 60, 310, 190));
    QVERIFY(first->close());
    // One counter for every document: the ticket follows the three charts.
    QVERIFY(QFileInfo(folder + "/004.ticket").isFile());
    // A damaged ticket file someone put beside it is left out; the other documents open.
    QFile damaged(QFINDTESTDATA("../../fuzz/corpus/fuzz_chart_files/variant-list-count.chart"));
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    // Written after the first window has closed, so no save can replace the file before the second
    // window reads the folder.
    writeFiles(folder, {{"009.ticket", damaged.readAll()}});
    QCOMPARE(QSettings(folder + "/004.ticket", QSettings::IniFormat).value("ticket/symbolLink").toInt(), 3);

    OrvaneMainWindow *second = m_rig->createWindow(BrokerType::Crypto);
    QSignalSpy loaded(second, &OrvaneMainWindow::workspaceLoaded);
    QRect restoredGeometry;
    // Records the ticket's rectangle at the moment of the signal. The ticket is the fourth
    // document, so its pane has index 3, and value() gives null if it is missing.
    connect(second, &OrvaneMainWindow::workspaceLoaded, this, [&] {
        if (WorkspacePane *pane = second->workspaceWidget()->panes().value(3))
            restoredGeometry = pane->geometry();
    });
    second->resize(1000, 700);
    second->show();
    QTRY_COMPARE(loaded.count(), 1);
    panes = second->workspaceWidget()->panes();
    // Four panes and not five: 009.ticket was left out entirely.
    QCOMPARE(panes.size(), 4);
    auto *restored = qobject_cast<MiniOrderTicket *>(panes.last()->widget());
    QVERIFY(restored);
    QCOMPARE(restored->linkSymbol()->channel(), 3);
    QCOMPARE(restoredGeometry, QRect(50, 60, 310, 190));
    QVERIFY(panes.last()->property("DontAutoScale").toBool());
}

// Makes one chart's write fail, checks that neither the workspace nor its backup has changed, then
// removes the obstacle and saves again.
void tst_WorkspaceStore::failedDocumentWriteKeepsThePreviousFiles()
{
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    QSharedPointer<RecordingLogHandler> records;
    // Installed after the first save, so the records hold only what the failing save reports.
    window->setLog(recordingLog(&records));
    const QString folder = workspaceFolder(QStringLiteral("Wistle"));
    const QMap<QString, QByteArray> previous = chartFiles(folder);
    const QMap<QString, QByteArray> previousBackup = chartFiles(folder + "/backup");

    // A folder where the first chart's file must go: the chart cannot write it.
    charts(window).at(0)->setInterval(QStringLiteral("H4"));
    // The H4 interval makes the first chart's file "001btc-usd-H4.chart". A folder of that name in
    // ".tmp" cannot be opened for writing, and the save has to leave it there for the failure to
    // occur.
    QVERIFY(QDir().mkpath(folder + "/.tmp/001btc-usd-H4.chart"));
    QString error;
    // An empty name stands for the active workspace, and false keeps the charts open after the
    // save.
    QCOMPARE(window->saveWorkspaceTo(QString(), false, &error), WorkspaceSaveResult::Failed);
    QVERIFY2(error.contains(QLatin1String("001btc-usd-H4.chart")), qPrintable(error));
    // The documents are written before any file of the old generation is moved, so a failure at
    // this point has nothing to undo.
    QCOMPARE(chartFiles(folder), previous);
    QCOMPARE(chartFiles(folder + "/backup"), previousBackup);
    QVERIFY(QFileInfo(folder + "/screenshot.png").isFile());
    // One failed save gives one record, at error level and with the name of the workspace.
    QCOMPARE(records->records.size(), 1);
    QCOMPARE(records->records.first().first, kestal::LogLevel::Error);
    QVERIFY(records->messages().first().contains(QLatin1String("Wistle")));

    // Once the obstacle is gone the next save completes.
    QVERIFY(QDir(folder + "/.tmp/001btc-usd-H4.chart").removeRecursively());
    QCOMPARE(window->saveWorkspaceTo(QString(), false), WorkspaceSaveResult::Saved);
    QVERIFY(chartFiles(folder).contains(QStringLiteral("001btc-usd-H4.chart")));
    // The backup is the H1 generation. The failed save in between did not take a turn in the
    // rotation, or the backup would hold something else.
    QCOMPARE(chartFiles(folder + "/backup"), previous);
}

void tst_WorkspaceStore::interruptedSaveLeavesACompleteGeneration_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("one step fails") << false;
    QTest::newRow("killed at a step") << true;
}

// One save without failures counts the file operations and gives the expected result. The same
// save is then repeated once per operation with that operation failing, and the disk is inspected
// after each round.
void tst_WorkspaceStore::interruptedSaveLeavesACompleteGeneration()
{
    QFETCH(bool, stop);
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    const QString folder = workspaceFolder(QStringLiteral("Wistle"));
    const QString backup = folder + "/backup";
    const QMap<QString, QByteArray> old = chartFiles(folder);
    // Differs from the old generation on purpose: when the backup equals "old" after a round, this
    // save must have put it there.
    const QMap<QString, QByteArray> older{{"001btc-usd-D1.chart", "[chart]\nsymbol=BTC-USD\n"}};
    // Restores the same disk before each round, ".tmp" included, so operation n is the same one as
    // in the counted save. Leftovers from the round before could add or drop operations.
    const auto resetToOld = [&] {
        removeFiles(folder);
        removeFiles(backup);
        QDir(folder + "/.tmp").removeRecursively();
        writeFiles(folder, old);
        writeFiles(backup, older);
    };

    // The new generation differs from the old one in names and contents.
    charts(window).at(1)->setInterval(QStringLiteral("H4"));
    QVERIFY(createBuiltInStudy(charts(window).at(0), QStringLiteral("Volume"), nullptr));
    // The window keeps using this local object until it is given another, so it has to be taken
    // out again before the function ends.
    FailingFileOps ops;
    window->setWorkspaceFileOps(&ops);
    // The counted save starts from the same disk as the rounds below, otherwise its number of
    // steps would not fit them.
    resetToOld();
    QCOMPARE(window->saveWorkspaceTo(QString(), false), WorkspaceSaveResult::Saved);
    const QMap<QString, QByteArray> fresh = chartFiles(folder);
    // If both generations were equal, the checks in the loop would hold for a save that did
    // nothing.
    QVERIFY(fresh != old);
    const int steps = ops.count;
    // Guards the loop: a save that bypassed the instance would count no steps, and the loop would
    // pass without testing anything.
    QVERIFY(steps > 5);

    for (int n = 1; n <= steps; ++n) {
        resetToOld();
        // The count still holds the operations of the previous save; without the reset, step n
        // would already be behind.
        ops.count = 0;
        ops.failAt = n;
        ops.stop = stop;
        // The result is not looked at, as it may depend on which step failed. What counts is the
        // state of the disk.
        window->saveWorkspaceTo(QString(), false);
        const QMap<QString, QByteArray> inFolder = chartFiles(folder);
        // The files must be the old set or the new set as a whole. A mix, such as
        // 002btc-usd-m5.chart beside 002btc-usd-H4.chart, equals neither.
        const bool complete = inFolder == old || inFolder == fresh;
        // After a kill nothing can be undone, so the folder may be half changed as long as the
        // backup holds the whole old generation. When a single step fails, the later ones still
        // work and the folder itself must end up complete.
        if (stop)
            QVERIFY2(complete || chartFiles(backup) == old, qPrintable(QStringLiteral("step %1").arg(n)));
        else
            QVERIFY2(complete, qPrintable(QStringLiteral("step %1: %2").arg(n).arg(inFolder.keys().join(' '))));
    }

    // Whatever a failed save left behind, the next one completes.
    ops.failAt = 0;
    // Starts without resetToOld(), directly on what the last round left behind.
    QCOMPARE(window->saveWorkspaceTo(QString(), false), WorkspaceSaveResult::Saved);
    QCOMPARE(chartFiles(folder), fresh);
    // The window outlives this function and "ops" does not, so the pointer is cleared before the
    // object goes.
    window->setWorkspaceFileOps(nullptr);
}

void tst_WorkspaceStore::badNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../x";
    QTest::newRow("nested") << "a/b";
    QTest::newRow("dot dot") << "..";
    // The backslash is refused on every platform, including those where it is an ordinary
    // character in file names.
    QTest::newRow("backslash") << "..\\x";
}

// Passes the same bad name to every way into a workspace: save, save as, switch and open.
// Afterwards the folders, the active workspace and the charts must be as they were.
void tst_WorkspaceStore::badNamesAreRefused()
{
    QFETCH(QString, name);
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    QSharedPointer<RecordingLogHandler> records;
    window->setLog(recordingLog(&records));
    // With "a" in place, "a/b" has an existing parent and could be created, so only the check of
    // the name can refuse it.
    QVERIFY(QDir().mkpath(workspaceFolder("a")));
    // "../x" would land in the folder above the workspaces, so that folder's entries are recorded
    // as well.
    const QStringList before = QDir(workspacesRoot() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList workspacesBefore = QDir(workspacesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    QCOMPARE(window->saveWorkspaceTo(name, false), WorkspaceSaveResult::Failed);
    // A valid name without a folder is a different case: there is nothing to save to, and the save
    // does not create the folder.
    QCOMPARE(window->saveWorkspaceTo(QStringLiteral("Missing"), false), WorkspaceSaveResult::NoTarget);
    invoke(window, "saveWorkspaceAs", name);
    // This slot takes a path and not a name, so the bad name is joined to the root to test the
    // check made on that side.
    invoke(window, "switchToWorkspace", workspacesRoot() + QLatin1Char('/') + name);
    QString error;
    QVERIFY(!window->openWorkspaceNamed(name, &error));
    QVERIFY(!error.isEmpty());

    QCOMPARE(QDir(workspacesRoot() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(QDir(workspacesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), workspacesBefore);
    QVERIFY(chartFiles(workspaceFolder("a")).isEmpty());
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Wistle"));
    QCOMPARE(charts(window).size(), 3);
    // Five calls above turn a name down but four records are expected, so a refusal does not have
    // to be logged.
    QCOMPARE(records->records.size(), 4);
    for (const auto &record : qAsConst(records->records))
        QCOMPARE(record.first, kestal::LogLevel::Error);
}

// The folders made for a row are empty, so opening one of them gives 0 charts. A count of 3 means
// that the workspace did not exist and was created with the default charts.
void tst_WorkspaceStore::initialWorkspace_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("autoload");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("chartCount");
    // "Beta" is second in the list, so it can only have been chosen through the stored name.
    QTest::newRow("last workspace") << QStringList{"Alpha", "Beta"} << "Beta" << true << "Beta" << 0;
    // The list ignores case: comparing character codes would put "Beta" before "alpha" and open
    // the wrong one.
    QTest::newRow("first listed without autoload")
        << QStringList{"Beta", "alpha"} << "Beta" << false << "alpha" << 0;
    QTest::newRow("first listed without last") << QStringList{"Beta", "Gamma"} << "" << true << "Beta" << 0;
    QTest::newRow("missing last is created sanitised")
        << QStringList{"Alpha"} << "Daily: EUR/USD" << true << "Daily_ EUR_USD" << 3;
    // The stored name is sanitised before the folder is looked up, so the existing folder is
    // opened and not filled with default charts.
    QTest::newRow("sanitised last exists")
        << QStringList{"Alpha", "Daily_ EUR_USD"} << "Daily: EUR/USD" << true << "Daily_ EUR_USD" << 0;
    // The name becomes "_x", a folder under the workspaces, and nothing may appear beside their
    // root.
    QTest::newRow("parent in last") << QStringList{"Alpha"} << "../x" << true << "_x" << 3;
}

void tst_WorkspaceStore::initialWorkspace()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, last);
    QFETCH(bool, autoload);
    QFETCH(QString, opened);
    QFETCH(int, chartCount);
    OrvaneSettings settings;
    settings.setAutoloadWorkspace(autoload);
    // The rig gets a pointer to this local object, so the window must be gone and the pointer
    // cleared before the function returns.
    m_rig->settings = &settings;
    for (const QString &folder : folders)
        QVERIFY(QDir().mkpath(workspaceFolder(folder)));
    // The temporary QSettings writes its file when it is destroyed at the end of the statement,
    // before the window is created and reads it.
    QSettings(m_rig->folders().settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("workspace/last"), last);
    // The window lists the user's templates, study and script folders for its menus, which
    // makes those folders.
    for (const char *kind : {"templates", "indicators", "scripts"})
        m_rig->folders().contentFolders(QString::fromLatin1(kind));
    // Taken once the expected folders exist, so any later difference comes from opening the
    // workspace.
    const QStringList outside = QDir(workspacesRoot() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QTRY_COMPARE(window->workspaceModel()->activeWorkspaceName(), opened);
    QTRY_COMPARE(charts(window).size(), chartCount);
    QCOMPARE(window->windowTitle(), QStringLiteral("%1 - %2").arg(opened, OrvaneMainWindow::applicationTitle()));
    // A newly created workspace is saved by itself; waiting for its files makes the comparison
    // below include whatever that save creates.
    if (chartCount > 0)
        QTRY_COMPARE(chartFiles(workspaceFolder(opened)).size(), chartCount);
    QCOMPARE(QDir(workspacesRoot() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outside);
    // Deleted here and not left to cleanup(), which runs only after "settings" has been destroyed.
    delete window;
    m_rig->settings = nullptr;
}

// Moves one pane and closes another without saving; Revert must bring both back from the files of
// the first save.
void tst_WorkspaceStore::revertRereadsTheSavedState()
{
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    QSignalSpy loaded(window, &OrvaneMainWindow::workspaceLoaded);
    const QRect saved = window->workspaceWidget()->panes().at(0)->geometry();
    window->workspaceWidget()->panes().at(0)->setGeometry(QRect(5, 5, 200, 150));
    window->workspaceWidget()->panes().at(2)->close();
    // The closed pane does not have to be gone when close() returns, so the count is awaited.
    QTRY_COMPARE(charts(window).size(), 2);
    QCOMPARE(window->form()->actionWorkspaceRevert->text(), QStringLiteral("Revert \"Wistle\""));

    window->form()->actionWorkspaceRevert->trigger();
    // The load has finished when trigger() returns, so no waiting is needed here or below.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(intervals(window), (QStringList{"H1", "m5", "m15"}));
    QCOMPARE(window->workspaceWidget()->panes().at(0)->geometry(), saved);
}

void tst_WorkspaceStore::damagedChartFileIsLeftOut()
{
    // Found by fuzzing: a chart file that makes Qt's INI reader ask for nearly 2^64 bytes.
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    QSharedPointer<RecordingLogHandler> records;
    window->setLog(recordingLog(&records));
    const QString folder = workspaceFolder(QStringLiteral("Wistle"));
    QFile damaged(QFINDTESTDATA("../../fuzz/corpus/fuzz_chart_files/variant-list-count.chart"));
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    // Takes the place of a good file under the same name, so the loader meets the damage between
    // two documents that it can read.
    writeFiles(folder, {{"002btc-usd-m5.chart", damaged.readAll()}});

    QSignalSpy loaded(window, &OrvaneMainWindow::workspaceLoaded);
    // Revert reads the folder without saving first. A switch or a close would write the charts
    // again and replace the damaged file.
    window->form()->actionWorkspaceRevert->trigger();
    QCOMPARE(loaded.count(), 1);
    // Only the m5 chart is missing; the chart after it in the folder is still loaded.
    QCOMPARE(intervals(window), (QStringList{"H1", "m15"}));
    QVERIFY2(records->messages().join('\n').contains(QLatin1String("002btc-usd-m5.chart is damaged")),
             qPrintable(records->messages().join('\n')));
}

void tst_WorkspaceStore::switchingSavesTheOldWorkspaceFirst()
{
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    // An empty folder is already a workspace, one without charts.
    QVERIFY(QDir().mkpath(workspaceFolder("Second")));
    QSignalSpy loaded(window, &OrvaneMainWindow::workspaceLoaded);
    // Left unsaved, so the H4 file found below can only come from the switch.
    charts(window).at(0)->setInterval(QStringLiteral("H4"));

    // The active workspace itself: saved, not read again.
    const QList<QTAChartChart *> before = charts(window);
    invoke(window, "switchToWorkspace", workspaceFolder("Wistle"));
    QCOMPARE(loaded.count(), 0);
    // Compares the pointers: the same chart objects are still open, not new ones read from the
    // files.
    QCOMPARE(charts(window), before);
    QVERIFY(chartFiles(workspaceFolder("Wistle")).contains("001btc-usd-H4.chart"));

    charts(window).at(1)->setInterval(QStringLiteral("D1"));
    invoke(window, "switchToWorkspace", workspaceFolder("Second"));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.last().first().toString(), QStringLiteral("Second"));
    // The new workspace is reported as loaded at once, but the old panes may take another turn of
    // the event loop to go.
    QTRY_VERIFY(charts(window).isEmpty());
    QVERIFY(chartFiles(workspaceFolder("Wistle")).contains("002btc-usd-D1.chart"));

    // Through the Workspaces menu, back to the first.
    // The model lists the folders in the background; the menu shows what it has.
    QMenu *menu = window->form()->menuWorkspaces;
    QAction *entry = nullptr;
    // QTRY_VERIFY evaluates the whole lambda again on each try, so the menu is refilled through
    // aboutToShow() until the background listing has reached it.
    QTRY_VERIFY([&] {
        emit menu->aboutToShow();
        for (QAction *action : menu->actions()) {
            // Entries are found by the folder path in their data, so the test does not depend on
            // the text shown.
            if (action->data().toString() == workspaceFolder("Wistle"))
                entry = action;
        }
        return entry != nullptr;
    }());
    // "entry" comes from the last refill of the menu. Nothing refills it between the match and
    // this call, so the pointer is still valid.
    entry->trigger();
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Wistle"));
    // H4 was saved by the switch to the active workspace itself, D1 by the switch to "Second", and
    // m15 was never changed.
    QCOMPARE(intervals(window), (QStringList{"H4", "D1", "m15"}));
    // "Second" was saved on the way out: its folder holds no chart and lost nothing.
    QVERIFY(chartFiles(workspaceFolder("Second")).isEmpty());
}

void tst_WorkspaceStore::saveAsMakesTheNewWorkspaceActive()
{
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    QSignalSpy loaded(window, &OrvaneMainWindow::workspaceLoaded);
    invoke(window, "saveWorkspaceAs", QStringLiteral("My Charts"));
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("My Charts"));
    // Saving under a new name also loads the workspace, so the signal comes once even though the
    // same charts are shown.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(chartFiles(workspaceFolder("My Charts")).size(), 3);
    QCOMPARE(intervals(window), (QStringList{"H1", "m5", "m15"}));
}

void tst_WorkspaceStore::maximisedPaneIsSavedWithItsNormalGeometry_data()
{
    QTest::addColumn<bool>("saveAndClose");
    QTest::newRow("save") << false;
    QTest::newRow("save and close") << true;
}

void tst_WorkspaceStore::maximisedPaneIsSavedWithItsNormalGeometry()
{
    QFETCH(bool, saveAndClose);
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    auto *autosaver = window->findChild<Autosaver *>();
    QVERIFY(autosaver);
    // Clears the time set by earlier saves, so a valid time below shows that this save was
    // counted.
    autosaver->setLastSaved(QDateTime());
    WorkspacePane *pane = window->workspaceWidget()->panes().at(1);
    // Set before maximising: this becomes the normal geometry, which must reach the file in place
    // of the size of the whole area.
    pane->setGeometry(QRect(20, 30, 300, 200));
    pane->showMaximized();
    QVERIFY(pane->isMaximized());

    QCOMPARE(window->saveWorkspaceTo(QString(), saveAndClose), WorkspaceSaveResult::Saved);
    // Every save counts for the autosaver, whoever asked for it.
    QVERIFY(autosaver->lastSaved().isValid());
    QSettings file(workspaceFolder("Wistle") + "/002btc-usd-m5.chart", QSettings::IniFormat);
    // Position and size are stored under separate keys, here (20, 30) and 300 by 200.
    QCOMPARE(file.value("window/pos").toPoint(), QPoint(20, 30));
    QCOMPARE(file.value("window/size").toSize(), QSize(300, 200));
    if (saveAndClose) {
        QTRY_VERIFY(charts(window).isEmpty());
    } else {
        QCOMPARE(charts(window).size(), 3);
        // A plain save must read the normal geometry without restoring the pane, or the user would
        // see it shrink at every save.
        QVERIFY(pane->isMaximized());
    }
}

// Away and back again, each workspace looks as it was left: its maximised pane maximised,
// and its panes where they were (the panes fill the area, so fitting them changes nothing).
void tst_WorkspaceStore::switchKeepsMaximisedPaneAndSizes()
{
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    WorkspaceWidget *area = window->workspaceWidget();
    // Copies the three charts to "Second" and makes it active, so there are two workspaces with
    // the same charts but layouts of their own.
    invoke(window, "saveWorkspaceAs", QStringLiteral("Second"));
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Second"));
    QTRY_COMPARE(area->panes().size(), 3);
    // Sizes of the viewport's own: after the queued fit, set them all.
    QTest::qWait(50);
    const QSize view = area->findChild<QMdiArea *>()->viewport()->size();
    // The left half, then the right half split at one third of the height. Widths and heights are
    // taken as remainders so that rounding leaves no gap: for 801 by 601 the columns are 400 and
    // 401 wide and the right panes 200 and 401 high.
    const QList<QRect> second{QRect(0, 0, view.width() / 2, view.height()),
                              QRect(view.width() / 2, 0, view.width() - view.width() / 2, view.height() / 3),
                              QRect(view.width() / 2, view.height() / 3, view.width() - view.width() / 2,
                                    view.height() - view.height() / 3)};
    for (int i = 0; i < 3; ++i)
        area->panes().at(i)->setGeometry(second.at(i));

    // Leaving "Second" saves the three rectangles just set, which are compared after the way back.
    invoke(window, "switchToWorkspace", workspaceFolder("Wistle"));
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Wistle"));
    QTRY_COMPARE(area->panes().size(), 3);
    // Lets the queued fit finish first, so that it does not act on the pane maximised next.
    QTest::qWait(50);
    area->panes().at(1)->showMaximized();
    QVERIFY(area->panes().at(1)->isMaximized());

    invoke(window, "switchToWorkspace", workspaceFolder("Second"));
    QTRY_COMPARE(area->panes().size(), 3);
    QTest::qWait(50);
    // Exact equality is possible because the panes fill the viewport, which has the same size as
    // when they were saved.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(area->panes().at(i)->geometry(), second.at(i));

    invoke(window, "switchToWorkspace", workspaceFolder("Wistle"));
    QTRY_COMPARE(area->panes().size(), 3);
    QTest::qWait(50);
    QVERIFY(area->panes().at(1)->isMaximized());
    // The state belongs to the one pane and does not spread to the others when the workspace is
    // loaded.
    QVERIFY(!area->panes().at(0)->isMaximized());
}

// A study this build cannot make stays in the chart file, key for key, save after save.
void tst_WorkspaceStore::studiesThisBuildCannotMakeAreWrittenBack()
{
    // Created before the window, so the start finds this workspace and does not create the default
    // one.
    const QString folder = workspaceFolder(QStringLiteral("Kept"));
    QVERIFY(QDir().mkpath(folder));
    {
        // The inner block ends the life of this QSettings, which writes the file before the window
        // reads it.
        QSettings file(folder + QStringLiteral("/001btc-usd-H1.chart"), QSettings::IniFormat);
        file.setValue("chart/symbol", "BTC-USD");
        file.setValue("chart/dataFeed", "GDAX");
        file.setValue("chart/interval", "H1");
        // Two scripts that are not in the rig's folders and a name that no study has cover both
        // study groups and both types, with a parameter and a pen to be kept.
        file.setValue("indicators/000/name", "oscillator.js");
        file.setValue("indicators/000/type", "js");
        file.setValue("indicators/000/parameters/0/value", 14);
        file.setValue("indicators/000/pens/0/color", "#ff0000");
        file.setValue("overlays/000/name", "trend.js");
        file.setValue("overlays/000/type", "js");
        file.setValue("overlays/001/name", "NoSuchStudy");
        file.setValue("overlays/001/type", "b");
    }
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QTRY_COMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Kept"));
    QTRY_COMPARE(charts(window).size(), 1);

    // Opens the file anew on each call, so the values come from what the save wrote.
    const auto studyGroups = [&folder] {
        QSettings file(folder + QStringLiteral("/001btc-usd-H1.chart"), QSettings::IniFormat);
        QMap<QString, QVariant> values;
        for (const QString &key : file.allKeys()) {
            // Other groups are left out because a save may write keys there that the handmade file
            // did not have.
            if (key.startsWith(QLatin1String("indicators/")) || key.startsWith(QLatin1String("overlays/")))
                values.insert(key, file.value(key));
        }
        return values;
    };
    const QMap<QString, QVariant> before = studyGroups();
    for (int save = 0; save < 2; ++save) { // the second save finds them kept as well
        QCOMPARE(window->saveWorkspaceTo(QString(), false), WorkspaceSaveResult::Saved);
        const QMap<QString, QVariant> after = studyGroups();
        QCOMPARE(after.value("indicators/000/name").toString(), QStringLiteral("oscillator.js"));
        QCOMPARE(after.value("indicators/000/parameters/0/value").toInt(), 14);
        QCOMPARE(after.value("indicators/000/pens/0/color").toString(), QStringLiteral("#ff0000"));
        // No key may be lost or added, which also catches a study written twice by the second
        // save.
        QCOMPARE(after.keys().size(), before.keys().size());
        QStringList overlayNames{after.value("overlays/000/name").toString(), after.value("overlays/001/name").toString()};
        // Sorted because the two overlays may change numbers when written back; only their
        // presence counts.
        overlayNames.sort();
        QCOMPARE(overlayNames, (QStringList{"NoSuchStudy", "trend.js"}));
    }
}

// A workspace whose chart holds script studies with slow top levels: the window comes up with
// the chart and every study placed where its group says (one in a pane, one over the prices,
// whatever each file says), each saying that it loads; the window never waited for a load.
void tst_WorkspaceStore::scriptStudiesLoadAfterTheWindowShows()
{
    const QString indicators = m_rig->folders().settingsPath(QStringLiteral("indicators"));
    QVERIFY(QDir().mkpath(indicators));
    // The loop at the top level keeps the script busy for two seconds before "obj" exists, so the
    // study is placed while its file's own "overlay" value is still unknown.
    const QByteArray slow = "var t = Date.now(); while (Date.now() - t < 2000) {}\n"
                            "var obj = { name: 'Slow', overlay: %1, curves: [{}], exec: function () { return [[1]]; } };";
    // Each file claims the opposite of the group it is saved in: pane.js says overlay but stands
    // under "indicators", and over.js says the reverse. Only the group can give the expected
    // places.
    const QList<QPair<QString, QString>> files{{QStringLiteral("/pane.js"), QStringLiteral("true")},
                                               {QStringLiteral("/over.js"), QStringLiteral("false")}};
    for (const auto &file : files) {
        QFile out(indicators + file.first);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(QString::fromLatin1(slow).arg(file.second).toUtf8()) > 0);
    }
    const QString folder = workspaceFolder(QStringLiteral("Slow"));
    QVERIFY(QDir().mkpath(folder));
    {
        QSettings file(folder + QStringLiteral("/001btc-usd-H1.chart"), QSettings::IniFormat);
        file.setValue("chart/symbol", "BTC-USD");
        file.setValue("chart/dataFeed", "GDAX");
        file.setValue("chart/interval", "H1");
        file.setValue("indicators/000/name", "pane.js");
        file.setValue("indicators/000/type", "js");
        file.setValue("overlays/000/name", "over.js");
        file.setValue("overlays/000/type", "js");
    }
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Slow"));
    QTRY_COMPARE(charts(window).size(), 1);
    QTAChartChart *chart = charts(window).constFirst();
    // Collects the panes first and the overlays on the prices second, so pane.js is at 0 and
    // over.js at 1 whichever loads first.
    const auto scriptStudies = [chart] {
        QVector<ScriptIndicatorPlot *> found;
        for (IndicatorPlot *pane : chart->studyPlots())
            found << qobject_cast<ScriptIndicatorPlot *>(pane);
        for (IndicatorPlot *overlay : chart->pricePlot()->overlayIndicators())
            found << qobject_cast<ScriptIndicatorPlot *>(overlay);
        // Studies that are not scripts fail the cast above and are dropped here, so they do not
        // count towards the two expected.
        found.removeAll(nullptr);
        return found;
    };
    QTRY_COMPARE(scriptStudies().size(), 2);
    const QVector<ScriptIndicatorPlot *> studies = scriptStudies();
    QCOMPARE(studies.at(0)->indicatorName(), QStringLiteral("pane.js"));
    QVERIFY(!studies.at(0)->testFlag(IndicatorPlot::Overlay));
    QCOMPARE(studies.at(1)->indicatorName(), QStringLiteral("over.js"));
    QVERIFY(studies.at(1)->testFlag(IndicatorPlot::Overlay));
    // Two top levels of 2 s each, one after the other in the charts' host: the second is still
    // loading when the window is up with both placed.
    QVERIFY(studies.at(1)->isLoading());
    QVERIFY2(studies.at(1)->notice().startsWith(QStringLiteral("over.js is loading")), qPrintable(studies.at(1)->notice()));
    // Loading takes at least four seconds for the two scripts together, so the limit is far longer
    // than the usual one and scales with the machine.
    for (ScriptIndicatorPlot *study : studies)
        QTRY_VERIFY_WITH_TIMEOUT(!study->isLoading() && study->notice().isEmpty(), testsupport::scaledMs(30000));
    // Now the files' own "overlay" values are known, and they must not move the studies either.
    QVERIFY(!studies.at(0)->testFlag(IndicatorPlot::Overlay));
    QVERIFY(studies.at(1)->testFlag(IndicatorPlot::Overlay));
}

// The list is Alpha, Wistle, Zulu with Wistle active, so two steps forward and two back cross the
// end of the list in both directions.
void tst_WorkspaceStore::nextAndPreviousWrapAround()
{
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    for (const char *name : {"Alpha", "Zulu"})
        QVERIFY(QDir().mkpath(workspaceFolder(name)));
    WorkspaceModel *model = window->workspaceModel();
    // The folders were made behind the model's back. Stepping before it has listed them would have
    // no other workspace to go to.
    QTRY_COMPARE(model->rowCount(model->rootIndex()), 3);
    QTRY_COMPARE(model->index(0, 0, model->rootIndex()).data().toString(), QStringLiteral("Alpha"));
    charts(window).at(0)->setInterval(QStringLiteral("H4"));

    Ui_OrvaneMainWindow *ui = window->form();
    ui->actionWorkspaceNext->trigger();
    QCOMPARE(model->activeWorkspaceName(), QStringLiteral("Zulu"));
    QVERIFY(chartFiles(workspaceFolder("Wistle")).contains("001btc-usd-H4.chart"));
    // Zulu is the last row, so Next goes on at row 0; Previous below goes from row 0 back to the
    // last.
    ui->actionWorkspaceNext->trigger();
    QCOMPARE(model->activeWorkspaceName(), QStringLiteral("Alpha"));
    ui->actionWorkspacePrevious->trigger();
    QCOMPARE(model->activeWorkspaceName(), QStringLiteral("Zulu"));
    ui->actionWorkspacePrevious->trigger();
    QCOMPARE(model->activeWorkspaceName(), QStringLiteral("Wistle"));
    // The H4 change was saved by the first step and read again on the return.
    QCOMPARE(intervals(window), (QStringList{"H4", "m5", "m15"}));
}

void tst_WorkspaceStore::dialogsReachTheWorkspaceCommands()
{
    OrvaneMainWindow *window = savedDefaultWindow();
    QVERIFY(window);
    window->form()->actionWorkspaceNew->trigger();
    // The dialog does not block: trigger() returns while it is open, so it can be found and filled
    // in here.
    auto *save = window->findChild<WorkspaceSaveDialog *>();
    QVERIFY(save);
    QVERIFY(save->isVisible());
    save->nameEdit()->setText(QStringLiteral("Evening"));
    // Accepting saves the open charts under the new name and makes that workspace active, as
    // saveWorkspaceAs does.
    save->accept();
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Evening"));
    QCOMPARE(chartFiles(workspaceFolder("Evening")).size(), 3);

    window->form()->actionManageWorkspaces->trigger();
    auto *manager = window->findChild<WorkspaceManagerDialog *>();
    QVERIFY(manager);
    QVERIFY(manager->isVisible());
    // Emits the dialog's signal directly, which tests its connection to the window and not the
    // dialog's own controls.
    emit manager->switchTo(workspaceFolder("Wistle"));
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Wistle"));
    QCOMPARE(charts(window).size(), 3);
    manager->close();
}

// Exports a changed workspace, replaces the whole rig by one with an empty home, and imports the
// file there under another name.
void tst_WorkspaceStore::exportedWorkspaceOpensOnAFreshHome()
{
    // Lies outside the rig's home, so the archive survives when the rig is replaced.
    QTemporaryDir carrier;
    QVERIFY(carrier.isValid());
    const QString archive = carrier.filePath(QStringLiteral("daily.workspace"));
    {
        OrvaneMainWindow *window = savedDefaultWindow();
        QVERIFY(window);
        charts(window).at(2)->linkSymbol()->setChannel(0);
        charts(window).at(2)->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), fx::DataFeed("GDAX")));
        // The archive is made from the files in the folder, so the ETH-USD change has to be saved
        // before the export.
        QCOMPARE(window->saveWorkspaceTo(QString(), false), WorkspaceSaveResult::Saved);
        QCOMPARE(exportWorkspaceArchive(workspaceFolder("Wistle"), archive), int(WorkspaceArchiveOk));
    }
    // The old rig is destroyed before the next is built. A single reset with a new rig would
    // construct the second while the first still existed.
    m_rig.reset();
    m_rig.reset(new mainwindowtest::MainWindowRig);
    m_rig->useFeed();
    // Shows that the home is really new, so the charts below can only come from the archive.
    QVERIFY(!QFileInfo::exists(workspaceFolder("Wistle")));
    QVERIFY(QDir().mkpath(workspaceFolder("Daily")));
    QCOMPARE(importWorkspaceArchive(archive, workspaceFolder("Daily")), int(WorkspaceArchiveOk));

    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    // The workspace takes its name from the folder it was imported into, not from "Wistle", where
    // it was exported.
    QTRY_COMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Daily"));
    QTRY_COMPARE(charts(window).size(), 3);
    QCOMPARE(intervals(window), (QStringList{"H1", "m5", "m15"}));
    QCOMPARE(charts(window).at(2)->symbol(), QStringLiteral("ETH-USD"));
}

QTEST_MAIN(tst_WorkspaceStore)
#include "tst_workspacestore.moc"
