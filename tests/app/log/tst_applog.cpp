/*
 * Follows log records from the Log front end through a handler into LogItemModel, and on to the
 * widget that displays, copies and clears them. Log passes a call to the handler it holds; the
 * model's handler stamps the UTC time and appends a row, at once on the model's thread or later
 * through the event loop when called from another. Two recording classes listen at these two
 * points, so forwarding and appending can be checked separately. The viewer tests reach its slots
 * by name and find its table, menus and dialogs as child objects. Expected times rely on a fixed
 * locale and on the time zone that cleanup() restores.
 */
#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QtTest/QTest>

#include <ctime>
#include <thread>

#include "core/log.h"
#include "app/log/logitemdialog.h"
#include "app/log/logitemmodel.h"
#include "app/log/logviewwidget.h"

using namespace kestal;

namespace {

// A fixed day keeps the expected texts constant. The value is marked as UTC because the model
// converts to local time for display.
QDateTime utc(int hour, int minute, int second)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second), Qt::UTC);
}

// Writes down what reaches it, so the front end's forwarding can be checked call by call.
class RecordingHandler : public ILogHandler
{
public:
    QStringList calls;

    void log(LogLevel level, const QString &message) override
    {
        // Enums are written as numbers, so a level such as LogLevel(1) can be compared without
        // needing a name.
        calls << QStringLiteral("log(%1,%2)").arg(int(level)).arg(message);
    }
    void log(LogLevel level, const QString &requestId, const QString &message) override
    {
        // The id and the message are filled in by one arg() call, so a "%3" inside the id would
        // not be replaced by the message.
        calls << QStringLiteral("log(%1,%2,%3)").arg(int(level)).arg(requestId, message);
    }
    void log(LogLevel level, RequestStatus status, const QString &requestId, const QString &message) override
    {
        calls << QStringLiteral("log(%1,%2,%3,%4)").arg(int(level)).arg(int(status)).arg(requestId, message);
    }
};

// The real model, noting each append with the thread it ran on.
class RecordingModel : public LogItemModel
{
public:
    struct Call
    {
        // Name of the append method that was called, which tells the two overrides apart.
        QString slot;
        int level;
        // The request status as a number, or -1 when the record came through appendRow(), which
        // has none.
        int status;
        QString requestId;
        QString message;
        // Time specification of the timestamp as it was passed in, before the model does anything
        // with it.
        Qt::TimeSpec spec;
        QThread *thread;
    };
    QVector<Call> calls;

    // Notes the call first and then lets the real model append, so calls and rows stay in the same
    // order and tests can check either.
    void appendRow(kestal::LogLevel level, QDateTime dt, QString requestId, QString message) override
    {
        calls.append({QStringLiteral("appendRow"), int(level), -1, requestId, message, dt.timeSpec(),
                      QThread::currentThread()});
        LogItemModel::appendRow(level, dt, requestId, message);
    }
    void appendRow2(kestal::LogLevel level, QDateTime dt, kestal::RequestStatus status, QString requestId,
                    QString message) override
    {
        calls.append({QStringLiteral("appendRow2"), int(level), int(status), requestId, message, dt.timeSpec(),
                      QThread::currentThread()});
        LogItemModel::appendRow2(level, dt, status, requestId, message);
    }
};

// Changing TZ alone does not affect a C library that has already read it; tzset() makes it read
// the variable again. The setting holds for the whole process, so a test that changes it affects
// later ones until cleanup() runs.
void setTimeZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

// An invalid QVariant becomes an empty string here. Tests that must tell missing data from empty
// text call data() and isValid() themselves.
QString text(const QAbstractItemModel &model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role).toString();
}

QTableView *tableOf(LogViewWidget &viewer)
{
    return viewer.findChild<QTableView *>();
}

// Both bounds are inclusive. The selection covers columns 0 and 1, because selectedRows() counts a
// row only when all its columns are selected. Any earlier selection is replaced.
void selectRows(LogViewWidget &viewer, int first, int last)
{
    QTableView *view = tableOf(viewer);
    QAbstractItemModel *model = view->model();
    view->selectionModel()->select(QItemSelection(model->index(first, 0), model->index(last, 1)),
                                   QItemSelectionModel::ClearAndSelect);
}

// Opens the viewer's context menu and returns it (it is built anew each time).
QMenu *openContextMenu(LogViewWidget &viewer)
{
    // Menus that already exist are remembered, so the new one is recognised by not being among
    // them.
    const QList<QMenu *> before = viewer.findChildren<QMenu *>();
    // Calling by name works whatever the slot's access level. The result is false if no slot
    // matches the name and argument type, so renaming the slot shows up as a null menu at run
    // time, not as a build error.
    if (!QMetaObject::invokeMethod(&viewer, "showItemViewContextMenu", Q_ARG(QPoint, QPoint(1, 1))))
        return nullptr;
    const QList<QMenu *> after = viewer.findChildren<QMenu *>();
    for (QMenu *menu : after) {
        if (!before.contains(menu))
            return menu;
    }
    return nullptr;
}

// Compares the full text including the mnemonic mark, so the copy action is found as "&Copy" and
// not as "Copy".
QAction *actionNamed(QMenu *menu, const QString &text)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void closeMenu(QMenu *menu)
{
    menu->hide();
    // Deletions requested with deleteLater() normally wait for the event loop. Sending them by
    // hand carries them out now, for all objects, so the menu pointer must not be used after this
    // function.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_applog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void frontEndWithoutHandlerDoesNothing();
    void frontEndForwardsToHandler();
    void handlerStampsUtcAndCallsModel();
    void rowText_data();
    void rowText();
    void modelShape();
    void timesShownInLocalTime();
    void clearAnnouncesOneRemoval();
    void workerThreadRecordArrivesOnGuiThread();
    void recordsAfterModelDestroyedAreDropped();
    void copySelectedRows();
    void contextMenu();
    void viewerAfterModelDestroyed();
    void autoScroll();
    void propertiesDialog();
};

void tst_applog::initTestCase()
{
    // The expected texts contain English month names such as "Mar", so the default locale must not
    // come from the machine.
    QLocale::setDefault(QLocale::c());
}

void tst_applog::cleanup()
{
    // Undoes the zone change of timesShownInLocalTime() even if that test fails halfway. The other
    // tests expect 10:00:07 UTC to be displayed as 10:00:07.
    setTimeZone("UTC");
}

// Goes through info(), error() and the three log() overloads with no handler set. Each must return
// quietly and must not create a handler on the way.
void tst_applog::frontEndWithoutHandlerDoesNothing()
{
    Log log;
    QVERIFY(!log.handler());
    log.info(QStringLiteral("a"));
    log.error(QStringLiteral("b"));
    log.log(LogLevel::Info, QStringLiteral("c"));
    log.log(LogLevel::Info, QStringLiteral("1"), QStringLiteral("d"));
    log.log(LogLevel::Error, RequestStatus::Failed, QStringLiteral("1"), QStringLiteral("e"));
    QVERIFY(!log.handler());
}

void tst_applog::frontEndForwardsToHandler()
{
    auto first = QSharedPointer<RecordingHandler>::create();
    // Watches the handler without keeping it alive, so its destruction can be seen further down.
    QWeakPointer<RecordingHandler> firstWeak = first;
    auto log = QSharedPointer<Log>::create();
    log->setHandler(first);

    log->info(QStringLiteral("hello"));
    log->error(QStringLiteral("broken"));
    log->log(LogLevel(1), QStringLiteral("plain"));
    log->log(LogLevel::Info, QStringLiteral("req"), QStringLiteral("with id"));
    log->log(LogLevel::Error, RequestStatus::Failed, QStringLiteral("ord"), QStringLiteral("rejected"));
    // Shows the numbers behind the names: info() arrives as level 0, error() as level 2, and
    // RequestStatus::Failed as 1. Each overload must reach its counterpart in the handler with the
    // arguments in the same order.
    QCOMPARE(first->calls, QStringList({QStringLiteral("log(0,hello)"), QStringLiteral("log(2,broken)"),
                                        QStringLiteral("log(1,plain)"), QStringLiteral("log(0,req,with id)"),
                                        QStringLiteral("log(2,1,ord,rejected)")}));

    // Replacing the handler releases the previous one.
    auto second = QSharedPointer<RecordingHandler>::create();
    log->setHandler(second);
    // Gives up the test's own reference. The weak pointer becomes null only if the front end has
    // let go of the handler too.
    first.reset();
    QVERIFY(firstWeak.isNull());
    log->info(QStringLiteral("next"));
    QCOMPARE(second->calls, QStringList(QStringLiteral("log(0,next)")));
}

void tst_applog::handlerStampsUtcAndCallsModel()
{
    RecordingModel model;
    Log log;
    log.setHandler(model.handler());

    log.info(QStringLiteral("two"));
    log.log(LogLevel(1), QStringLiteral("id"), QStringLiteral("three"));
    log.log(LogLevel::Error, RequestStatus::Failed, QStringLiteral("ord"), QStringLiteral("four"));

    // Logging on the model's thread is synchronous.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.calls.size(), 3);
    // References into the vector stay valid here because nothing more is logged after this point.
    const RecordingModel::Call &a = model.calls.at(0);
    QCOMPARE(a.slot, QStringLiteral("appendRow"));
    QCOMPARE(a.level, 0);
    QVERIFY(a.requestId.isEmpty());
    QCOMPARE(a.message, QStringLiteral("two"));
    const RecordingModel::Call &b = model.calls.at(1);
    QCOMPARE(b.slot, QStringLiteral("appendRow"));
    QCOMPARE(b.level, 1);
    QCOMPARE(b.requestId, QStringLiteral("id"));
    const RecordingModel::Call &c = model.calls.at(2);
    // A record with a status takes the other append method; those without one share appendRow(),
    // with an empty id if none was given.
    QCOMPARE(c.slot, QStringLiteral("appendRow2"));
    QCOMPARE(c.level, 2);
    QCOMPARE(c.status, 1);
    QCOMPARE(c.requestId, QStringLiteral("ord"));
    QCOMPARE(c.message, QStringLiteral("four"));
    // The handler must pass on UTC, since the model does the conversion to local time. A local
    // timestamp here would not be noticed on a machine that runs in UTC.
    for (const RecordingModel::Call &call : qAsConst(model.calls))
        QCOMPARE(call.spec, Qt::UTC);
}

// The id and one space go in front of the message only when there is an id.
void tst_applog::rowText_data()
{
    QTest::addColumn<QString>("requestId");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("column1");

    QTest::newRow("no request id") << QString() << QStringLiteral("Connected to feed") << QStringLiteral("Connected to feed");
    QTest::newRow("request id") << QStringLiteral("4711") << QStringLiteral("Order rejected")
                                << QStringLiteral("4711 Order rejected");
    // The space depends on the id alone, so an empty message leaves "88 " with the space at the
    // end.
    QTest::newRow("request id, empty message") << QStringLiteral("88") << QString() << QStringLiteral("88 ");
}

void tst_applog::rowText()
{
    QFETCH(QString, requestId);
    QFETCH(QString, message);
    QFETCH(QString, column1);

    LogItemModel model;
    model.appendRow(LogLevel::Info, utc(10, 0, 7), requestId, message);

    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(text(model, 0, 0), QStringLiteral("Mar 05 10:00:07"));
    QCOMPARE(text(model, 0, 0, Qt::EditRole), QStringLiteral("Mar 05 10:00:07"));
    QCOMPARE(text(model, 0, 1), column1);
    QCOMPARE(text(model, 0, 1, Qt::EditRole), column1);
    const QString line = QStringLiteral("Mar 05 10:00:07 ") + column1;
    // Role 257 returns the time and the text joined by a space, and it gives the same line for
    // both columns.
    QCOMPARE(text(model, 0, 0, 257), line);
    QCOMPARE(text(model, 0, 1, 257), line);
}

void tst_applog::modelShape()
{
    LogItemModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.appendRow(LogLevel::Info, utc(1, 2, 3), QString(), QStringLiteral("first"));
    model.appendRow2(LogLevel::Error, utc(1, 2, 4), RequestStatus::Failed, QStringLiteral("x"), QStringLiteral("second"));

    QCOMPARE(inserted.count(), 2);
    // The arguments of rowsInserted are parent, first and last. The second append must announce
    // row 1 to row 1, not the whole table.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 1);

    const QModelIndex cell = model.index(0, 0);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    // A table model has to report no children below a valid cell; otherwise a view could treat the
    // cells as tree nodes.
    QCOMPARE(model.rowCount(cell), 0);
    QCOMPARE(model.columnCount(cell), 0);

    // Row 2 is one past the end, so index() returns an invalid index and data() has to cope with
    // it.
    QVERIFY(!model.data(model.index(2, 0)).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
    QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
    // Roles that the model does not serve must give an invalid value, not an empty string, so that
    // views fall back to their defaults.
    QVERIFY(!model.data(model.index(0, 1), Qt::UserRole).isValid());
    QVERIFY(!model.data(model.index(0, 1), Qt::DecorationRole).isValid());
    QCOMPARE(text(model, 1, 1), QStringLiteral("x second"));
}

// In the POSIX form of TZ the number is what must be added to local time to get UTC, so "JST-9"
// lies ahead of UTC: 10:00:07 UTC is shown as 19:00:07.
void tst_applog::timesShownInLocalTime()
{
    // Nine hours east of UTC, so a time stored in the wrong zone shows the wrong hour.
    setTimeZone("JST-9");

    LogItemModel model;
    model.appendRow(LogLevel::Info, utc(10, 0, 7), QString(), QStringLiteral("a"));
    model.appendRow(LogLevel::Info, utc(10, 0, 8), QString(), QStringLiteral("b"));
    // 23:30 plus nine hours is 08:30 on the next day, so the date has to be converted along with
    // the time.
    model.appendRow(LogLevel::Info, utc(23, 30, 0), QString(), QStringLiteral("c"));
    QCOMPARE(text(model, 0, 0), QStringLiteral("Mar 05 19:00:07"));
    QCOMPARE(text(model, 1, 0), QStringLiteral("Mar 05 19:00:08"));
    QCOMPARE(text(model, 2, 0), QStringLiteral("Mar 06 08:30:00"));

    // Records stamped by the handler carry the current UTC time, shown in local time.
    Log log;
    log.setHandler(model.handler());
    // The clock may move to the next second while logging, so the time is taken on both sides and
    // either text is accepted.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    log.info(QStringLiteral("now"));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QString shown = text(model, 3, 0);
    const QString format = QStringLiteral("MMM dd hh:mm:ss");
    QVERIFY2(shown == before.toLocalTime().toString(format) || shown == after.toLocalTime().toString(format),
             qPrintable(shown));
    // Both times format as UTC here, nine hours away from the text shown, so a match would mean
    // the conversion was left out.
    QVERIFY(shown != before.toString(format) && shown != after.toString(format));
}

void tst_applog::clearAnnouncesOneRemoval()
{
    LogItemModel model;
    for (int i = 0; i < 3; ++i)
        model.appendRow(LogLevel::Info, utc(9, 0, i), QString(), QString::number(i));

    QSignalSpy aboutToRemove(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // A reset would make views drop their selection and scroll state; clearing is expected to be
    // announced as a row removal instead.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.clearLog();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(aboutToRemove.count(), 1);
    QCOMPARE(removed.count(), 1);
    // Three rows are removed in one step, so the announced range runs from 0 to 2.
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 2);

    // Clearing an empty model must stay silent: there is no valid range to announce, as the last
    // row would be -1. The counts therefore remain at 1.
    model.clearLog();
    QCOMPARE(aboutToRemove.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(reset.count(), 0);

    // The log keeps working after a clear.
    model.appendRow(LogLevel::Info, utc(9, 1, 0), QString(), QStringLiteral("again"));
    QCOMPARE(text(model, 0, 1), QStringLiteral("again"));
}

void tst_applog::workerThreadRecordArrivesOnGuiThread()
{
    RecordingModel model;
    auto log = QSharedPointer<Log>::create();
    log->setHandler(model.handler());

    // The lambda copies the shared pointer, so the front end stays alive for as long as the worker
    // uses it.
    std::thread worker([log] {
        log->error(QStringLiteral("feed lost"));
        log->log(LogLevel::Error, RequestStatus::Failed, QStringLiteral("17"), QStringLiteral("order failed"));
    });
    // join() does not run the event loop. When it returns both records have been logged, but
    // neither can have been delivered to this thread.
    worker.join();

    // Nothing touched the model on the worker: the records wait for the GUI thread.
    QCOMPARE(model.rowCount(), 0);
    // QTRY_COMPARE processes events until both rows are there. They must arrive in the order in
    // which the worker logged them.
    QTRY_COMPARE(model.rowCount(), 2);
    QCOMPARE(model.calls.size(), 2);
    for (const RecordingModel::Call &call : qAsConst(model.calls))
        QCOMPARE(call.thread, QThread::currentThread());
    QCOMPARE(model.calls.at(0).slot, QStringLiteral("appendRow"));
    QCOMPARE(model.calls.at(0).level, 2);
    QCOMPARE(model.calls.at(1).slot, QStringLiteral("appendRow2"));
    QCOMPARE(model.calls.at(1).status, 1);
    QCOMPARE(text(model, 0, 1), QStringLiteral("feed lost"));
    QCOMPARE(text(model, 1, 1), QStringLiteral("17 order failed"));
}

void tst_applog::recordsAfterModelDestroyedAreDropped()
{
    // Created on the heap so that the test decides when it is destroyed, while the front end and
    // its handler live on.
    auto *model = new LogItemModel;
    auto log = QSharedPointer<Log>::create();
    log->setHandler(model->handler());
    // Weak, so that the check further down proves that the front end keeps the handler alive and
    // not this test.
    QWeakPointer<ILogHandler> handler = log->handler();

    // Posted from a worker, still pending when the model goes away.
    std::thread worker([log] { log->info(QStringLiteral("late")); });
    worker.join();
    delete model;
    // The late record was queued before the model was deleted. Processing events now would deliver
    // it to the destroyed object if it had not been dropped.
    QCoreApplication::processEvents();

    // The front end still holds the handler; it drops what it can no longer deliver.
    QVERIFY(!handler.isNull());
    // Tries the direct path on this thread and then the posted path from a worker. There is no row
    // left to inspect, so the test passes by getting to its end without a crash.
    log->info(QStringLiteral("after"));
    log->log(LogLevel::Error, RequestStatus::Failed, QStringLiteral("1"), QStringLiteral("after"));
    std::thread worker2([log] { log->error(QStringLiteral("after, from worker")); });
    worker2.join();
    QCoreApplication::processEvents();
}

void tst_applog::copySelectedRows()
{
    LogItemModel model;
    model.appendRow(LogLevel::Info, utc(8, 0, 0), QString(), QStringLiteral("zero"));
    model.appendRow(LogLevel::Info, utc(8, 0, 1), QString(), QStringLiteral("one"));
    model.appendRow(LogLevel::Error, utc(8, 0, 2), QStringLiteral("r2"), QStringLiteral("two"));
    model.appendRow(LogLevel::Info, utc(8, 0, 3), QString(), QStringLiteral("three"));

    LogViewWidget viewer;
    // The model is a local variable declared before the viewer, so the viewer is destroyed first
    // and must not take ownership of it.
    viewer.setModel(&model);
    QClipboard *clipboard = QGuiApplication::clipboard();

    clipboard->setText(QStringLiteral("untouched"));
    // With nothing selected the clipboard has to keep its text; copying an empty string would wipe
    // what the user had there.
    viewer.copySelectedItems();
    QCOMPARE(clipboard->text(), QStringLiteral("untouched"));

    selectRows(viewer, 1, 3);
    viewer.copySelectedItems();
    // Two cells are selected in each row, yet a row gives one line. Lines follow row order and are
    // joined by newlines, with none after the last, and the id "r2" is part of its line.
    QCOMPARE(clipboard->text(), QStringLiteral("Mar 05 08:00:01 one\n"
                                               "Mar 05 08:00:02 r2 two\n"
                                               "Mar 05 08:00:03 three"));
}

void tst_applog::contextMenu()
{
    LogItemModel model;
    model.appendRow(LogLevel::Info, utc(8, 0, 0), QString(), QStringLiteral("zero"));
    model.appendRow(LogLevel::Info, utc(8, 0, 1), QString(), QStringLiteral("one"));
    LogViewWidget viewer;
    viewer.setModel(&model);
    QCOMPARE(viewer.model(), &model);

    QMenu *menu = openContextMenu(viewer);
    QVERIFY(menu);
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    // A separator has no useful text, so it is written as "-" to make its position part of the
    // comparison.
    for (QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, QStringList({QStringLiteral("Properties"), QStringLiteral("&Copy"), QStringLiteral("Select All"),
                                 QStringLiteral("Clear Log"), QStringLiteral("-"), QStringLiteral("Auto Scroll")}));
    // The row actions depend on the selection, which is still empty when this menu is built.
    QVERIFY(!actionNamed(menu, QStringLiteral("Properties"))->isEnabled());
    QVERIFY(!actionNamed(menu, QStringLiteral("&Copy"))->isEnabled());
    QAction *autoScroll = actionNamed(menu, QStringLiteral("Auto Scroll"));
    QVERIFY(autoScroll->isCheckable());
    QVERIFY(autoScroll->isChecked());

    // Select All selects every row, which enables the row actions next time.
    actionNamed(menu, QStringLiteral("Select All"))->trigger();
    QCOMPARE(tableOf(viewer)->selectionModel()->selectedRows().size(), 2);
    // Switches auto scroll off. The menu is rebuilt on each opening, so the unchecked state seen
    // in the next one must come from the viewer.
    autoScroll->trigger();
    closeMenu(menu);

    menu = openContextMenu(viewer);
    QVERIFY(menu);
    QVERIFY(actionNamed(menu, QStringLiteral("Properties"))->isEnabled());
    QVERIFY(actionNamed(menu, QStringLiteral("&Copy"))->isEnabled());
    QVERIFY(!actionNamed(menu, QStringLiteral("Auto Scroll"))->isChecked());
    actionNamed(menu, QStringLiteral("Clear Log"))->trigger();
    // The action clears the model itself, not just what the view displays.
    QCOMPARE(model.rowCount(), 0);
    closeMenu(menu);
}

void tst_applog::viewerAfterModelDestroyed()
{
    auto *model = new LogItemModel;
    model->appendRow(LogLevel::Info, utc(8, 0, 0), QString(), QStringLiteral("zero"));
    LogViewWidget viewer;
    viewer.setModel(model);
    // A row is selected before the model goes away, so the viewer would have something stale to
    // copy or open if it held on to it.
    selectRows(viewer, 0, 0);

    delete model;
    // The viewer has to notice the deletion by itself, as nobody calls setModel() in between.
    QVERIFY(!viewer.model());

    QMenu *menu = openContextMenu(viewer);
    QVERIFY(menu);
    QVERIFY(!actionNamed(menu, QStringLiteral("Properties"))->isEnabled());
    // Both actions are triggered with no model behind them; they must do nothing, and no dialog
    // may appear.
    actionNamed(menu, QStringLiteral("Clear Log"))->trigger();
    actionNamed(menu, QStringLiteral("Properties"))->trigger();
    closeMenu(menu);
    viewer.copySelectedItems();
    QVERIFY(viewer.findChildren<LogItemDialog *>().isEmpty());

    // A new model can be shown afterwards.
    LogItemModel next;
    viewer.setModel(&next);
    QCOMPARE(viewer.model(), &next);
}

void tst_applog::autoScroll()
{
    LogItemModel model;
    LogViewWidget viewer;
    viewer.setModel(&model);
    // Small enough that 40 rows cannot fit, so the table gets a scroll range.
    viewer.resize(300, 120);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QScrollBar *bar = tableOf(viewer)->verticalScrollBar();

    for (int i = 0; i < 40; ++i)
        model.appendRow(LogLevel::Info, utc(7, 0, i), QString(), QStringLiteral("row %1").arg(i));
    // Without a scroll range the next comparison would be 0 against 0 and prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    viewer.setAutoScroll(false);
    // Moved to the top after auto scroll is off, so any later movement would come from the
    // insertions.
    bar->setValue(0);
    const int oldMaximum = bar->maximum();
    for (int i = 0; i < 10; ++i)
        model.appendRow(LogLevel::Info, utc(7, 1, i), QString(), QStringLiteral("more %1").arg(i));
    // Lets layout or scrolling that the view has postponed take place before its position is
    // checked.
    QCoreApplication::processEvents();
    // The larger range shows that the view has taken in the new rows; only then does an unchanged
    // position mean anything.
    QVERIFY(bar->maximum() > oldMaximum);
    QCOMPARE(bar->value(), 0);

    // Switching it on again acts at the next insertion, not before.
    viewer.setAutoScroll(true);
    QCOMPARE(bar->value(), 0);
    // This single insertion has to bring the view from the top to the new end.
    model.appendRow(LogLevel::Info, utc(7, 2, 0), QString(), QStringLiteral("last"));
    QVERIFY(bar->value() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void tst_applog::propertiesDialog()
{
    LogItemModel model;
    model.appendRow(LogLevel::Info, utc(8, 0, 0), QString(), QStringLiteral("zero"));
    model.appendRow(LogLevel::Error, utc(8, 0, 1), QStringLiteral("r1"), QStringLiteral("one"));
    model.appendRow(LogLevel::Info, utc(8, 0, 2), QString(), QStringLiteral("two"));
    LogViewWidget viewer;
    viewer.setModel(&model);

    // The index points at the message column, but the dialog must show the time from column 0 as
    // well, so it has to work from the row.
    QVERIFY(QMetaObject::invokeMethod(&viewer, "showProperties", Q_ARG(QModelIndex, model.index(1, 1))));
    QList<LogItemDialog *> dialogs = viewer.findChildren<LogItemDialog *>();
    QCOMPARE(dialogs.size(), 1);
    // Becomes null when the dialog is deleted, which is how its removal is detected below.
    QPointer<LogItemDialog> dialog = dialogs.first();
    QVERIFY(dialog->isVisible());
    // Non-modal, so the log stays usable and several dialogs can be open together, as the end of
    // this test requires.
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Log Entry"));

    auto *logged = dialog->findChild<QLineEdit *>();
    auto *body = dialog->findChild<QPlainTextEdit *>();
    QVERIFY(logged && body);
    QVERIFY(logged->isReadOnly());
    QVERIFY(body->isReadOnly());
    QCOMPARE(logged->text(), QStringLiteral("Mar 05 08:00:01"));
    QCOMPARE(body->toPlainText(), QStringLiteral("r1 one"));
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("Logged:"));
    // The buddy ties the label to the time field, so a mnemonic or a screen reader can lead from
    // one to the other.
    QCOMPARE(labels.first()->buddy(), logged);

    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Close));
    buttons->button(QDialogButtonBox::Close)->click();
    // Closing must delete the dialog, and that deletion is deferred, so it is carried out here.
    // Dialogs that were only hidden would pile up as children of the viewer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());

    // An invalid index opens nothing; each selected row opens its own dialog.
    QVERIFY(QMetaObject::invokeMethod(&viewer, "showProperties", Q_ARG(QModelIndex, QModelIndex())));
    QVERIFY(viewer.findChildren<LogItemDialog *>().isEmpty());
    selectRows(viewer, 0, 2);
    QVERIFY(QMetaObject::invokeMethod(&viewer, "showPropertiesForSelectedItems"));
    dialogs = viewer.findChildren<LogItemDialog *>();
    // The selection covers two cells in each of three rows, so three dialogs and not six shows
    // that they are opened per row.
    QCOMPARE(dialogs.size(), 3);
    QStringList bodies;
    for (LogItemDialog *d : qAsConst(dialogs))
        bodies << d->findChild<QPlainTextEdit *>()->toPlainText();
    // Sorted so that the check does not depend on the order in which the dialogs were created.
    bodies.sort();
    QCOMPARE(bodies, QStringList({QStringLiteral("r1 one"), QStringLiteral("two"), QStringLiteral("zero")}));
}

// The viewer and dialogs need the QApplication that QTEST_MAIN creates. The moc file is included
// here because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_applog)
#include "tst_applog.moc"
