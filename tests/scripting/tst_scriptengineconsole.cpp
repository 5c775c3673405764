// The trading script console: the editor's text runs as the body of a function and its
// result shows in the output pane, after the debug lines of the same run; a script that does
// not parse shows the engine's error and runs nothing; Execute follows the session state; the
// examples are the documented scripts and trade on a scripted broker; files are UTF-8; a
// script that never ends is interrupted at the time limit, and so is a function it left to run
// later (a handler of a table's signal, a promise's callback), which the output names.

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QSharedPointer>
#include <QTextEdit>
#include <QtTest>

#include <memory>

#include "app/facade/appservices.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"
#include "broker/stoplimitrejections.h"
#include "core/log.h"
#include "enginedeadline.h"
#include "scriptedbroker.h"
#include "scripting/qjsedit.h"
#include "scripting/scriptengineconsole.h"
#include "support/testtime.h"

using cxdata::session::SessionState;

class tst_scriptengineconsole : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void executeFollowsTheSession_data();
    void executeFollowsTheSession();
    void libraryStatusEightEnablesExecute();
    void executeWaitsForTheTableGlobals();
    void runShowsTheResult_data();
    void runShowsTheResult();
    void syntaxErrorRunsNothing();
    void refusedOrderShowsItsReason();
    void brokerAnswersReachTheConsole_data();
    void brokerAnswersReachTheConsole();
    void stopGivenLaterReachesTheConsole_data();
    void stopGivenLaterReachesTheConsole();
    void globalsLastFromRunToRun();
    void accountsOfTheSession();
    void examplesAreTheDocumentedScripts_data();
    void examplesAreTheDocumentedScripts();
    void endlessScriptIsInterrupted_data();
    void endlessScriptIsInterrupted();
    void stoppedScriptSendsNoOrder_data();
    void stoppedScriptSendsNoOrder();
    void laterCallsAreHeldToTheLimit_data();
    void laterCallsAreHeldToTheLimit();
    void savingAppendsTheSuffix();
    void savingWritesUtf8AndKeepsTheEditor();
    void failedSaveChangesNothing();

private:
    // Attaches a session and reports it connected, so Execute can be triggered.
    void connect();
    QString run(const QString &script);

    // The consoles' configuration folder: its "config.ini" sets the time limit.
    QTemporaryDir m_config;
    AppServices m_services;
    std::unique_ptr<QForexConnect> m_session;
    std::unique_ptr<ScriptEngineConsole> m_console;
};

void tst_scriptengineconsole::init()
{
    m_session = std::make_unique<QForexConnect>(QSharedPointer<kestal::Log>::create());
    m_services.settingsFolder = m_config.path();
    m_console = std::make_unique<ScriptEngineConsole>(m_services);
}

void tst_scriptengineconsole::cleanup()
{
    m_console.reset();
    m_session.reset();
}

void tst_scriptengineconsole::connect()
{
    m_console->setForexConnect(m_session.get());
    emit m_session->updateSessionStatusChanged(SessionState::Connected);
    emit m_session->tablesLoaded();
}

QString tst_scriptengineconsole::run(const QString &script)
{
    m_console->editor()->setPlainText(script);
    m_console->executeAction()->trigger();
    return m_console->output()->toPlainText();
}

void tst_scriptengineconsole::executeFollowsTheSession_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("connected") << int(SessionState::Connected) << true;
    QTest::newRow("disconnected") << int(SessionState::Disconnected) << false;
    QTest::newRow("reconnecting") << int(SessionState::Reconnecting) << false;
    QTest::newRow("trading session requested") << int(SessionState::TradingSessionRequested) << false;
}

void tst_scriptengineconsole::executeFollowsTheSession()
{
    QFETCH(int, state);
    QFETCH(bool, enabled);
    QVERIFY(!m_console->executeAction()->isEnabled());
    QCOMPARE(m_console->account(), QStringList{"Offline"});
    m_console->setForexConnect(m_session.get());
    QVERIFY(!m_console->executeAction()->isEnabled()); // the session starts disconnected
    emit m_session->updateSessionStatusChanged(SessionState::Connected);
    emit m_session->tablesLoaded();
    emit m_session->updateSessionStatusChanged(SessionState(state));
    QCOMPARE(m_console->executeAction()->isEnabled(), enabled);
    QCOMPARE(m_console->account(), QStringList{"Offline"});
}

void tst_scriptengineconsole::libraryStatusEightEnablesExecute()
{
    ScriptedBroker broker({1, 8});
    m_console->setForexConnect(broker.facade.get());
    QVERIFY(!m_console->executeAction()->isEnabled());
    broker.login();
    QTRY_VERIFY(m_console->executeAction()->isEnabled());
    QCOMPARE(broker.facade->sessionState(), SessionState::Connected);

    // A console attached to a session already connected starts enabled.
    ScriptEngineConsole late(m_services);
    late.setForexConnect(broker.facade.get());
    QVERIFY(late.executeAction()->isEnabled());
}

// Connected comes before the tables: a script run then would find no OfferTable, so Execute
// waits for the tables, whose globals are installed by the time it is enabled.
void tst_scriptengineconsole::executeWaitsForTheTableGlobals()
{
    m_console->setForexConnect(m_session.get());
    emit m_session->updateSessionStatusChanged(SessionState::Connected);
    QVERIFY(!m_console->executeAction()->isEnabled());

    emit m_session->tablesLoaded();
    QVERIFY(m_console->executeAction()->isEnabled());
    QCOMPARE(run(QStringLiteral("return typeof OfferTable + ' ' + typeof TradeTable")), QStringLiteral("object object"));

    // A new login waits for its tables again.
    emit m_session->updateSessionStatusChanged(SessionState::Disconnected);
    emit m_session->updateSessionStatusChanged(SessionState::Connected);
    QVERIFY(!m_console->executeAction()->isEnabled());
    emit m_session->tablesLoaded();
    QVERIFY(m_console->executeAction()->isEnabled());
}

void tst_scriptengineconsole::runShowsTheResult_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shown");

    QTest::newRow("sum") << "return 1+1" << "2";
    QTest::newRow("the new console's text") << "return " << "undefined";
    QTest::newRow("debug lines first") << "debug(\"a\");\nreturn \"b\";" << "a\nb";
    QTest::newRow("markup stays text") << "return '<b>x</b>'" << "<b>x</b>";
    QTest::newRow("thrown error") << "throw new TypeError('bad side')" << "TypeError: bad side";
    QTest::newRow("missing global") << "return Ordr.createTrueMarketOrder()"
                                    << "ReferenceError: Ordr is not defined";
}

void tst_scriptengineconsole::runShowsTheResult()
{
    QFETCH(QString, script);
    QFETCH(QString, shown);
    connect();
    QCOMPARE(m_console->editor()->toPlainText(), QStringLiteral("return "));
    QCOMPARE(run(script), shown);
}

// A rate that is no number used to end the run with "undefined" and nothing else: the
// refusal is thrown back, so the script stops there and the pane says why.
void tst_scriptengineconsole::refusedOrderShowsItsReason()
{
    ScriptedBroker broker;
    m_console->setForexConnect(broker.facade.get());
    broker.login();
    QCOMPARE(run(QStringLiteral("Order.editOrder('O1', 'A1', 1000, NaN); return 'went on'")),
             QStringLiteral("Error: Order: invalid rate: nan is not a finite number"));
    QCOMPARE(broker.commands(0), QStringList());
}

void tst_scriptengineconsole::brokerAnswersReachTheConsole_data()
{
    QTest::addColumn<QString>("refusedCommand");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("said");
    const QString pegged = QStringLiteral("Order.createTrueMarketOrderPegged('EUR/USD', 'A1', 1000, 'B', -50, 200); ");
    // Named as the log names it: a script sends many orders, and the bare broker's text would
    // not say which one it refused.
    QTest::newRow("order refused") << "CreateOrder" << pegged
                                   << "Market order Buy 1000 EUR/USD refused by the broker: Not enough margin";
    QTest::newRow("one of several refused")
        << "DeleteOrder"
        << pegged + "Order.createTrueMarketOrder('AUD/USD', 'A2', 2000, 'S', 0, 0); Order.deleteOrder('O1', 'A1'); "
        << "Deletion of order O1 refused by the broker: Not enough margin";
    QTest::newRow("two refused") << "CreateOrder"
                                 << pegged + "Order.createTrueMarketOrder('AUD/USD', 'A2', 2000, 'S', 0, 0); "
                                 << "Market order Buy 1000 EUR/USD refused by the broker: Not enough margin\n"
                                    "Market order Sell 2000 AUD/USD refused by the broker: Not enough margin";
    QTest::newRow("stop rejected") << QString() << pegged
                                   << "The broker rejected the stop of trade 50 (EUR/USD): Stop too close to market. "
                                      "The position has no stop.";
}

// What the broker answers after the run returned (a refusal, or the stop of an order it took
// rejected) is added to the output of the console whose script sent the order, in red; another
// console's output stays as it was.
void tst_scriptengineconsole::brokerAnswersReachTheConsole()
{
    QFETCH(QString, refusedCommand);
    QFETCH(QString, script);
    QFETCH(QString, said);
    ScriptedBroker broker;
    m_console->setForexConnect(broker.facade.get());
    ScriptEngineConsole other(m_services);
    other.setForexConnect(broker.facade.get());
    broker.login();
    if (!refusedCommand.isEmpty())
        broker.backend->setReplyFor(refusedCommand.toLatin1(), o2gstandin::ScriptedBackend::Reply::Fail,
                                    "Not enough margin");
    QSignalSpy sent(broker.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    QCOMPARE(run(script + QStringLiteral("return 'sent'")), QStringLiteral("sent"));
    QCOMPARE(broker.commands(sent.size()).size(), sent.size());
    if (refusedCommand.isEmpty()) {
        stoplimitrejections::Order order;
        order.requestId = sent.first().first().toByteArray();
        order.offerId = "23";
        broker.backend->pushUpdates(
            stoplimitrejections::tradeOpenedWithout(order, "50", "Stop rejected: Stop too close to market"));
    }
    QTRY_COMPARE(m_console->output()->toPlainText(), QStringLiteral("sent\n") + said);
    QVERIFY(m_console->output()->toHtml().contains(QLatin1String("color:#ff3012")));
    QVERIFY(other.output()->toPlainText().isEmpty());
}

void tst_scriptengineconsole::stopGivenLaterReachesTheConsole_data()
{
    // The request id on the rows once the order was edited (empty: the script's own), and
    // which console edited it with Order.editOrder (none: an Edit Stop Order dialog did).
    QTest::addColumn<QByteArray>("editedRequest");
    QTest::addColumn<QString>("editedIn");
    QTest::newRow("stop given by a dialog") << QByteArray() << QString();
    QTest::newRow("the row carries the edit's request") << QByteArray("edit-7") << QString();
    QTest::newRow("edited in another console") << QByteArray() << "other";
    QTest::newRow("edited in the sending console") << QByteArray() << "sender";
}

// The console's entry order left without a stop and was given one while it waited; the broker
// rejected that stop when the order filled. The console that sent it, still open, says so in
// red, once, and so does a console that edited the order; any other says nothing.
void tst_scriptengineconsole::stopGivenLaterReachesTheConsole()
{
    QFETCH(QByteArray, editedRequest);
    QFETCH(QString, editedIn);
    ScriptedBroker broker;
    m_console->setForexConnect(broker.facade.get());
    ScriptEngineConsole other(m_services);
    other.setForexConnect(broker.facade.get());
    broker.login();
    broker.backend->setReply(o2gstandin::ScriptedBackend::Reply::Complete, "51");
    QSignalSpy sent(broker.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    QSignalSpy completed(broker.facade.get(), &QForexConnect::orderCompleted);
    QCOMPARE(run(QStringLiteral("Order.createEntryLimitStopOrder('EUR/USD', 'A1', 1000, 0.699, 'B', 'LE', 0, 0); "
                                "return 'sent'")),
             QStringLiteral("sent"));
    QTRY_COMPARE(completed.size(), 1);
    stoplimitrejections::Order order;
    order.requestId = sent.first().first().toByteArray();
    order.offerId = "23";
    broker.backend->pushUpdates(stoplimitrejections::entryPlaced(order, "51", 0.0));
    // A run clears the console's output first.
    QString sender = QStringLiteral("sent");
    if (!editedIn.isEmpty()) {
        ScriptEngineConsole *editor = editedIn == QLatin1String("other") ? &other : m_console.get();
        editor->editor()->setPlainText(QStringLiteral("Order.editOrder('51', 'A1', 1000, 0.6995); return 'edited'"));
        editor->executeAction()->trigger();
        QTRY_COMPARE(completed.size(), 2);
        QCOMPARE(editor->output()->toPlainText(), QStringLiteral("edited"));
        if (editor == m_console.get())
            sender = QStringLiteral("edited");
    }
    if (!editedRequest.isEmpty())
        order.requestId = editedRequest;
    broker.backend->pushUpdates(stoplimitrejections::stopGiven(order, "51", 0.69));
    broker.backend->pushUpdates(
        stoplimitrejections::entryFilledWithout(order, "51", "52", "Stop rejected: Stop too close to market"));
    const QString said = QStringLiteral("\nThe broker rejected the stop of trade 52 (EUR/USD), opened by order 51: "
                                        "Stop too close to market. The position has no stop.");
    QTRY_COMPARE(m_console->output()->toPlainText(), sender + said);
    QVERIFY(m_console->output()->toHtml().contains(QLatin1String("color:#ff3012")));
    if (editedIn == QLatin1String("other"))
        QCOMPARE(other.output()->toPlainText(), QStringLiteral("edited") + said);
    else
        QVERIFY(other.output()->toPlainText().isEmpty());
    // Told once: nothing more comes.
    QTest::qWait(50);
    QCOMPARE(m_console->output()->toPlainText(), sender + said);
}

void tst_scriptengineconsole::syntaxErrorRunsNothing()
{
    ScriptedBroker broker;
    m_console->setForexConnect(broker.facade.get());
    broker.login();
    QCOMPARE(run(QStringLiteral("debug('sent'); Order.deleteOrder('O1', 'A1'); return 'ok'")),
             QStringLiteral("sent\nok"));
    QCOMPARE(broker.commands(1).size(), 1);

    const QString shown = run(QStringLiteral("return (1 +"));
    QVERIFY2(shown.startsWith(QLatin1String("JS exception: SyntaxError: ")), qPrintable(shown));
    // One line: neither the earlier run's debug text nor its result, and no second order.
    QVERIFY(!shown.contains(QLatin1Char('\n')));
    QVERIFY(!shown.contains(QLatin1String("sent")));
    QVERIFY(m_console->output()->toHtml().contains(QLatin1String("<span style=\" font-style:italic;\">JS exception:")));
    QTest::qWait(50);
    QCOMPARE(broker.commands(1).size(), 1);
}

void tst_scriptengineconsole::globalsLastFromRunToRun()
{
    connect();
    const QString counter = QStringLiteral("if (typeof count === 'undefined') count = 0; count++; return count;");
    QCOMPARE(run(counter), QStringLiteral("1"));
    QCOMPARE(run(counter), QStringLiteral("2"));
}

void tst_scriptengineconsole::accountsOfTheSession()
{
    ScriptedBroker broker;
    m_console->setForexConnect(broker.facade.get());
    QCOMPARE(m_console->account(), QStringList{"Offline"});
    broker.login();
    QCOMPARE(m_console->account(), (QStringList{"A1", "A2"}));
    QCOMPARE(m_console->property("account").toStringList(), (QStringList{"A1", "A2"}));
}

void tst_scriptengineconsole::examplesAreTheDocumentedScripts_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("sent");

    QTest::newRow("Market Order") << 0 << "example_market_order.js" << "1=CreateOrder 22=OM 2=A1 3=22 5=B 6=i10000";
    QTest::newRow("Market Order with Stop Limit")
        << 1 << "example_market_order_stop_limit.js" << "1=CreateOrder 22=OM 2=A1 3=22 5=B 6=i10000 8=d0.6977 9=d0.7052";
    QTest::newRow("Market Order with Stop Limit in Pips")
        << 2 << "example_market_order_pips.js" << "1=CreateOrder 22=OM 2=A1 3=22 5=B 6=i10000 17=M 15=d-25 18=O 16=d50";
}

void tst_scriptengineconsole::examplesAreTheDocumentedScripts()
{
    QFETCH(int, entry);
    QFETCH(QString, fixture);
    QFETCH(QString, sent);

    QFile file(QFINDTESTDATA("data/" + fixture));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QAction *> entries = m_console->examplesMenu()->actions();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(entry)->text(), QString::fromLatin1(QTest::currentDataTag()));
    m_console->editor()->setPlainText(QStringLiteral("return 'old';"));
    entries.at(entry)->trigger();
    QCOMPARE(m_console->editor()->toPlainText().toUtf8(), file.readAll());

    ScriptedBroker broker;
    m_console->setForexConnect(broker.facade.get());
    broker.login();
    m_console->executeAction()->trigger();
    QCOMPARE(m_console->output()->toPlainText(), QStringLiteral("Sent long order for AUD/USD @ 0.7002"));
    QCOMPARE(broker.commands(1), QStringList{sent});
}

void tst_scriptengineconsole::endlessScriptIsInterrupted_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shown");

    QTest::newRow("endless loop") << "debug('looping'); while (true) {}" << "looping\nScript interrupted";
    // The result's text is the result's own script code.
    QTest::newRow("endless toString") << "return { toString: function () { while (true) {} } };"
                                      << "Script interrupted";
    QTest::newRow("endless valueOf") << "return { toString: null, valueOf: function () { for (;;) {} } };"
                                     << "Script interrupted";
    QTest::newRow("Proxy with an endless trap") << "return new Proxy({}, { get: function () { for (;;) {} } });"
                                                << "Script interrupted";
}

void tst_scriptengineconsole::endlessScriptIsInterrupted()
{
    QFETCH(QString, script);
    QFETCH(QString, shown);
    {
        QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("scripting/timeLimitSeconds"), 0.2);
    }
    connect();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(run(script), shown);
    QVERIFY(clock.elapsed() < 4000);
    // The engine runs the next script normally.
    QCOMPARE(run(QStringLiteral("return 6 * 7")), QStringLiteral("42"));
    QSettings(m_services.settingsFile(), QSettings::IniFormat).remove(QStringLiteral("scripting"));
}

void tst_scriptengineconsole::stoppedScriptSendsNoOrder_data()
{
    QTest::addColumn<QString>("script");

    // The engine still calls the order's slot once the limit has stopped the reading of an
    // argument; what it hands over then is no value of the script's.
    QTest::newRow("amount with an endless valueOf")
        << "Order.createTrueMarketOrder('AUD/USD', 'A1', { valueOf: function () { for (;;) {} } }, 'B', 0, 0);";
    QTest::newRow("instrument with an endless toString")
        << "Order.createTrueMarketOrder({ toString: function () { for (;;) {} } }, 'A1', 10000, 'B', 0, 0);";
    QTest::newRow("order id of a deletion with an endless toString")
        << "Order.deleteOrder({ toString: function () { for (;;) {} } }, 'A1');";
}

void tst_scriptengineconsole::stoppedScriptSendsNoOrder()
{
    QFETCH(QString, script);
    QSettings(m_services.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("scripting/timeLimitSeconds"), 0.2);
    ScriptedBroker broker;
    m_console->setForexConnect(broker.facade.get());
    broker.login();
    QCOMPARE(run(script), QStringLiteral("Script interrupted"));
    QSettings(m_services.settingsFile(), QSettings::IniFormat).remove(QStringLiteral("scripting"));
    QCOMPARE(broker.commands(0), QStringList());
}

void tst_scriptengineconsole::laterCallsAreHeldToTheLimit_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("stopped");

    QTest::newRow("counting price handler")
        << "OfferTable.dataChanged.connect(function () { ++calls; }); return 1;" << QString();
    QTest::newRow("endless price handler")
        << "OfferTable.dataChanged.connect(function onPrice() { ++calls; for (;;) {} }); return 1;"
        << "Script interrupted: The function onPrice connected to a signal ran longer than the time limit of 0.2 s "
           "and was disconnected.";
    QTest::newRow("endless promise callback")
        << "Promise.resolve(1).then(function later() { ++calls; for (;;) {} }); return 1;"
        << "Script interrupted: The function later given to a promise ran longer than the time limit of 0.2 s and "
           "was stopped.";
    // The promise then returns is made by the promise's constructor, whose resolve function
    // the engine would call later.
    QTest::newRow("promise constructor with an endless resolve")
        << "var p = Promise.resolve(1); p.constructor = function (ex) { ex(function () { ++calls; for (;;) {} }, "
           "function () {}); }; p.then(function (v) { return v; }); return 1;"
        << "Script interrupted: An anonymous function given to a promise ran longer than the time limit of 0.2 s "
           "and was stopped.";
}

// A script returns at once and leaves a function that the engine calls at the next prices, or
// from the event loop: it runs no longer than the limit, the output says which function was
// stopped, a stopped handler runs no more, and the next script runs.
void tst_scriptengineconsole::laterCallsAreHeldToTheLimit()
{
    QFETCH(QString, script);
    QFETCH(QString, stopped);
    {
        QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("scripting/timeLimitSeconds"), 0.2);
    }
    ScriptedBroker broker;
    m_console->setForexConnect(broker.facade.get());
    broker.login();
    QVERIFY(m_console->executeAction()->isEnabled());
    QCOMPARE(run(QStringLiteral("calls = 0; ") + script), QStringLiteral("1"));

    QSignalSpy prices(broker.facade->offerTableModel(), &QAbstractItemModel::dataChanged);
    {
        EngineDeadline deadline(m_console->engine(), testsupport::scaledMs(5000));
        broker.pushPrice("22", 0.7010, 0.7012);
        QVERIFY(QTest::qWaitFor([&] { return !prices.isEmpty(); }, testsupport::scaledMs(5000)));
        const int first = prices.count();
        broker.pushPrice("22", 0.7020, 0.7022);
        QVERIFY(QTest::qWaitFor([&] { return prices.count() > first; }, testsupport::scaledMs(5000)));
        QVERIFY(!deadline.fired());
    }
    const QString output = m_console->output()->toPlainText();
    // The handler ran at every change of the table, or once and never again.
    const int calls = stopped.isEmpty() && script.contains(QLatin1String("dataChanged")) ? prices.count() : 1;
    QCOMPARE(output.count(QLatin1String("interrupted")), stopped.isEmpty() ? 0 : 1);
    QVERIFY2(output.contains(stopped), qPrintable(output));
    QCOMPARE(run(QStringLiteral("return calls")), QString::number(calls));
    QSettings(m_services.settingsFile(), QSettings::IniFormat).remove(QStringLiteral("scripting"));
}

void tst_scriptengineconsole::savingAppendsTheSuffix()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_console->editor()->setPlainText(QStringLiteral("return 1"));
    QVERIFY(QMetaObject::invokeMethod(m_console.get(), "saveAsFile", Q_ARG(QString, dir.filePath("deal"))));
    QCOMPARE(m_console->filePath(), dir.filePath("deal.js"));
    QCOMPARE(m_console->windowTitle(), QStringLiteral("Script Editor [deal.js]"));
    QFile file(dir.filePath("deal.js"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("return 1\n"));

    // Another suffix is kept.
    QVERIFY(QMetaObject::invokeMethod(m_console.get(), "saveAsFile", Q_ARG(QString, dir.filePath("deal.txt"))));
    QCOMPARE(m_console->windowTitle(), QStringLiteral("Script Editor [deal.txt]"));

    m_console->editor()->clear();
    QVERIFY(QMetaObject::invokeMethod(m_console.get(), "openFile", Q_ARG(QString, dir.filePath("deal.js"))));
    QCOMPARE(m_console->editor()->toPlainText(), QStringLiteral("return 1\n"));
    QCOMPARE(m_console->windowTitle(), QStringLiteral("Script Editor [deal.js]"));
}

void tst_scriptengineconsole::savingWritesUtf8AndKeepsTheEditor()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prix.js");
    const QString script = QStringLiteral("return \"Prix \u00e9lev\u00e9 \u20ac\";");
    // Typed rather than set, so that there is an undo step to keep.
    m_console->editor()->clear();
    m_console->editor()->insertPlainText(script);
    QVERIFY(QMetaObject::invokeMethod(m_console.get(), "saveAsFile", Q_ARG(QString, path)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), (script + QLatin1Char('\n')).toUtf8());
    file.close();

    // The console's own save does not come back as a reload (no extra line end, undo kept).
    QTest::qWait(100);
    QCOMPARE(m_console->editor()->toPlainText(), script);
    QVERIFY(m_console->editor()->document()->isUndoAvailable());

    // A change by another program does, its line ends read as line feeds.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("return 2;\r\n");
    file.close();
    QTRY_COMPARE(m_console->editor()->toPlainText(), QStringLiteral("return 2;\n"));
}

void tst_scriptengineconsole::failedSaveChangesNothing()
{
    QTemporaryDir dir;
    m_console->editor()->setPlainText(QStringLiteral("return 1"));
    QVERIFY(QMetaObject::invokeMethod(m_console.get(), "saveAsFile",
                                      Q_ARG(QString, dir.filePath("missing/folder/deal.js"))));
    QVERIFY(m_console->filePath().isEmpty());
    QCOMPARE(m_console->windowTitle(), QStringLiteral("Script Editor"));
    QVERIFY(!QFile::exists(dir.filePath("missing/folder/deal.js")));
}

QTEST_MAIN(tst_scriptengineconsole)
#include "tst_scriptengineconsole.moc"
