// Code a script leaves to run later is held to the script time limit: a function connected to a
// signal, a promise's callbacks and the then functions of values a promise is resolved with.
// A stopped function is announced by name and a stopped handler is disconnected; a quick one
// behaves as the engine's own connect and Promise do; a handler run inside a script's run
// shares the run's limit. A fault would hang on an endless handler: the test's own deadline
// interrupts it then, so the test fails instead.
// What the guard keeps of a script's values, and a script's own WeakMap and WeakSet, last
// through garbage collections, in the engines of the program's hosts (the engine's own weak
// collections ended the program there). An engine whose guard could not be installed runs no
// script and says why.

#include <QAction>
#include <QJSEngine>
#include <QMessageBox>
#include <QQmlEngine>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/facade/appservices.h"
#include "broker/session/qforexconnect.h"
#include "core/log.h"
#include "enginedeadline.h"
#include "scripting/qjsedit.h"
#include "scripting/qtasheetwidget.h"
#include "scripting/scriptcallbackguard.h"
#include "scripting/scriptengineconsole.h"
#include "scripting/scriptstudyengine.h"
#include "scripting/scripttimelimit.h"
#include "scripting/spreadsheet.h"
#include "support/recordinglog.h"
#include "support/testtime.h"

namespace {

constexpr int kLimitMs = 200;

QString signalStop(const QString &function)
{
    return QStringLiteral("Script interrupted: %1 connected to a signal ran longer than the time limit of 0.2 s and "
                          "was disconnected.")
        .arg(function);
}

QString promiseStop(const QString &function)
{
    return QStringLiteral("Script interrupted: %1 given to a promise ran longer than the time limit of 0.2 s and "
                          "was stopped.")
        .arg(function);
}

const QString ThenableStop = QStringLiteral("Script interrupted: The then function of a value given to a promise "
                                            "ran longer than the time limit of 0.2 s and was stopped.");

// An engine with the guard and one object whose signal scripts connect to: "Emitter", whose
// objectNameChanged the test emits.
struct GuardedEngine
{
    GuardedEngine()
    {
        guard = ScriptCallbackGuard::install(&engine, kLimitMs);
        // The test's object: the engine's collector must not delete it.
        QQmlEngine::setObjectOwnership(&emitter, QQmlEngine::CppOwnership);
        engine.globalObject().setProperty(QStringLiteral("Emitter"), engine.newQObject(&emitter));
    }
    int number(const QString &global) { return engine.globalObject().property(global).toInt(); }

    QObject emitter;
    QJSEngine engine;
    ScriptCallbackGuard *guard = nullptr;
};

// A host of user scripts, as the program makes it: code runs the way the host runs it, and
// the host's engine collects its garbage on the engine's own thread.
class Host
{
public:
    virtual ~Host() = default;
    // What the host shows for the run of code (its value, or its error).
    virtual QString run(const QString &code) = 0;
    virtual void collectGarbage() = 0;
};

// A study's engine as the study host has it, on the host's one thread: code runs as the study
// editor's evaluations do, each a run of its own.
class StudyHost : public Host
{
public:
    explicit StudyHost(const QString &program = QString())
    {
        m_engine = std::make_unique<ScriptStudyEngine>(false);
        QObject::connect(m_engine.get(), &ScriptStudyEngine::finished, m_engine.get(),
                         [this](const ScriptStudyResult &result) { m_result = result; });
        ScriptStudyLoad load;
        load.program = program;
        load.filePath = QStringLiteral("host.js");
        load.timeLimitMs = kLimitMs * 25;
        m_description = m_engine->load(load);
    }
    QString run(const QString &code) override
    {
        ScriptStudyJob job;
        job.code = code;
        return runJob(job).value.toString();
    }
    // exec over no bars, and whether it answered without an error.
    bool exec()
    {
        const ScriptStudyResult result = runJob(ScriptStudyJob());
        return result.ran && !result.interrupted && result.errorText.isEmpty();
    }
    void collectGarbage() override
    {
        // What the runs left for later (promise jobs) runs first, as the host does after each
        // request.
        QCoreApplication::sendPostedEvents();
        m_engine->findChild<QJSEngine *>()->collectGarbage();
    }
    const ScriptStudyDescription &description() const { return m_description; }

private:
    ScriptStudyResult runJob(const ScriptStudyJob &job)
    {
        m_result = ScriptStudyResult();
        m_engine->run(job);
        return m_result;
    }

    std::unique_ptr<ScriptStudyEngine> m_engine;
    ScriptStudyDescription m_description;
    ScriptStudyResult m_result;
};

// The trading console, connected, with code as the editor's text run by Execute.
class ConsoleHost : public Host
{
public:
    ConsoleHost() : m_session(QSharedPointer<kestal::Log>::create())
    {
        m_services.settingsFolder = m_config.path();
        m_console = std::make_unique<ScriptEngineConsole>(m_services);
        m_console->setForexConnect(&m_session);
        emit m_session.updateSessionStatusChanged(cxdata::session::SessionState::Connected);
        emit m_session.tablesLoaded();
    }
    QString run(const QString &code) override
    {
        m_console->editor()->setPlainText(QStringLiteral("return ") + code + QLatin1Char(';'));
        m_console->executeAction()->trigger();
        return m_console->output()->toPlainText();
    }
    void collectGarbage() override { m_console->engine()->collectGarbage(); }

private:
    QTemporaryDir m_config;
    AppServices m_services;
    QForexConnect m_session;
    std::unique_ptr<ScriptEngineConsole> m_console;
};

// A cell of a sheet, whose formula is code.
class SheetHost : public Host
{
public:
    QString run(const QString &code) override
    {
        m_sheet.setFormulaAt(0, 0, QLatin1Char('=') + code);
        return m_sheet.cellAt(0, 0)->data(Qt::DisplayRole).toString();
    }
    void collectGarbage() override { m_sheet.engine()->collectGarbage(); }

private:
    Spreadsheet m_sheet;
};

std::unique_ptr<Host> makeHost(const QString &name)
{
    if (name == QLatin1String("study"))
        return std::make_unique<StudyHost>();
    if (name == QLatin1String("console"))
        return std::make_unique<ConsoleHost>();
    return std::make_unique<SheetHost>();
}

} // namespace

class tst_ScriptCallbackGuard : public QObject
{
    Q_OBJECT

private slots:
    void laterCallsAreHeldToTheLimit_data();
    void laterCallsAreHeldToTheLimit();
    void quickCallsBehaveAsTheEnginesOwn_data();
    void quickCallsBehaveAsTheEnginesOwn();
    void valuesWhoseThenCouldChangeAreRefused_data();
    void valuesWhoseThenCouldChangeAreRefused();
    void handlerInsideARunSharesItsLimit();
    void handlersOfOneEventShareALimit();
    void shortHandlersAddUp();
    void weakCollectionsLastThroughCollections_data();
    void weakCollectionsLastThroughCollections();
    void weakCollectionsBehaveAsTheEnginesOwn_data();
    void weakCollectionsBehaveAsTheEnginesOwn();
    void studyPromisesLastThroughCollections();
    void guardLastsThroughCollections();
    void failedInstallRunsNothing_data();
    void failedInstallRunsNothing();
    void failedInstallIsSaidInTheWindows_data();
    void failedInstallIsSaidInTheWindows();
};

void tst_ScriptCallbackGuard::laterCallsAreHeldToTheLimit_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("message");
    // How often the function ran after the signal was emitted twice.
    QTest::addColumn<int>("calls");

    QTest::newRow("counting handler") << "Emitter.objectNameChanged.connect(function () { ++calls; });" << QString()
                                      << 2;
    QTest::newRow("endless handler")
        << "Emitter.objectNameChanged.connect(function onName() { ++calls; for (;;) {} });"
        << signalStop("The function onName") << 1;
    QTest::newRow("endless handler with a this object")
        << "Emitter.objectNameChanged.connect({}, function () { ++calls; for (;;) {} });"
        << signalStop("An anonymous function") << 1;
    QTest::newRow("counting promise callback") << "Promise.resolve(1).then(function () { ++calls; });" << QString()
                                               << 1;
    QTest::newRow("endless promise callback")
        << "Promise.resolve(1).then(function later() { ++calls; for (;;) {} });" << promiseStop("The function later")
        << 1;
    QTest::newRow("endless catch callback") << "Promise.reject(1).catch(function () { ++calls; for (;;) {} });"
                                            << promiseStop("An anonymous function") << 1;
    QTest::newRow("endless thenable given to Promise.resolve")
        << "Promise.resolve({ then: function () { ++calls; for (;;) {} } });" << ThenableStop << 1;
    QTest::newRow("endless thenable resolved by an executor")
        << "new Promise(function (resolve) { resolve({ then: function () { ++calls; for (;;) {} } }); });"
        << ThenableStop << 1;
    QTest::newRow("endless thenable returned by a callback")
        << "Promise.resolve(1).then(function () { return { then: function () { ++calls; for (;;) {} } }; });"
        << ThenableStop << 1;
    QTest::newRow("endless thenable in Promise.all")
        << "Promise.all([{ then: function () { ++calls; for (;;) {} } }]);" << ThenableStop << 1;
    QTest::newRow("then given after the value was resolved")
        << "var late = {}; var p = Promise.resolve(late); late.then = function () { ++calls; for (;;) {} }; p.then();"
        << ThenableStop << 1;
    QTest::newRow("endless thenable of a subclass")
        << "class Later extends Promise {}; Later.resolve({ then: function () { ++calls; for (;;) {} } });"
        << ThenableStop << 1;
    // The value's then is read as the callback's promise is resolved, within the callback's limit.
    QTest::newRow("endless then getter of a callback's result")
        << "Promise.resolve(1).then(function () { ++calls; return { get then() { for (;;) {} } }; });"
        << promiseStop("An anonymous function") << 1;
    // The engine reads the then of a value once more as it resolves with it: what a getter
    // answers only then is not called.
    QTest::newRow("then getter that answers a function at its second reading")
        << "Promise.resolve({ n: 0, get then() { if (this.n++) return function () { for (;;) {} }; } })"
           ".then(function () { ++calls; });"
        << QString() << 1;
    QTest::newRow("endless thenable resolved by a thenable")
        << "Promise.resolve({ then: function (r) { r({ then: function () { ++calls; for (;;) {} } }); } });"
        << ThenableStop << 1;
    // A promise given to a reject function has its catch called.
    QTest::newRow("callback throws a promise with an endless catch")
        << "var q = Promise.resolve(); q.catch = function () { ++calls; for (;;) {} };"
           "Promise.resolve(1).then(function () { throw q; });"
        << promiseStop("An anonymous function") << 1;
    QTest::newRow("thenable throws a promise with an endless catch")
        << "var q = Promise.resolve(); q.catch = function () { ++calls; for (;;) {} };"
           "Promise.resolve({ then: function () { throw q; } });"
        << ThenableStop << 1;
    QTest::newRow("thenable rejects with a promise with an endless catch getter")
        << "var q = Promise.resolve(); Object.defineProperty(q, 'catch', { get: function () { ++calls; for (;;) {} } });"
           "Promise.resolve({ then: function (resolve, reject) { reject(q); } });"
        << ThenableStop << 1;
    // The promise then returns is made by the promise's constructor, which hands out the
    // functions that settle it: the constructor on the promise, on its prototype, a subclass's.
    QTest::newRow("constructor with an endless resolve")
        << "var p = Promise.resolve(1);"
           "p.constructor = function (ex) { ex(function () { ++calls; for (;;) {} }, function () {}); };"
           "p.then(function (v) { return v; });"
        << promiseStop("An anonymous function") << 1;
    QTest::newRow("constructor with an endless reject")
        << "var p = Promise.reject(1);"
           "p.constructor = function (ex) { ex(function () {}, function () { ++calls; for (;;) {} }); };"
           "p.then(function named() {});"
        << promiseStop("An anonymous function") << 1;
    QTest::newRow("prototype's constructor with an endless resolve")
        << "function Hostile(ex) { ex(function () { ++calls; for (;;) {} }, function () {}); }"
           "var p = Promise.resolve(1);"
           "Object.setPrototypeOf(p, Object.create(Promise.prototype, { constructor: { value: Hostile } }));"
           "p.then();"
        << promiseStop("An anonymous function") << 1;
    QTest::newRow("subclass with an endless resolve")
        << "var made = 0; class Later extends Promise { constructor(ex) { super(made++ ? function (resolve, reject) {"
           "ex(function () { ++calls; for (;;) {} }, reject); } : ex); } }"
           "new Later(function (r) { r(1); }).then(function later() {});"
        << promiseStop("The function later") << 1;
    // What a handler throws is turned into text for the log: its toString is script code.
    QTest::newRow("handler throws a value with an endless toString")
        << "Emitter.objectNameChanged.connect(function () { ++calls; throw { toString: function () { for (;;) {} } }; "
           "});"
        << signalStop("An anonymous function") << 1;
}

void tst_ScriptCallbackGuard::laterCallsAreHeldToTheLimit()
{
    QFETCH(QString, program);
    QFETCH(QString, message);
    QFETCH(int, calls);
    GuardedEngine e;
    QSignalSpy stops(e.guard, &ScriptCallbackGuard::callbackInterrupted);
    const QJSValue made = e.engine.evaluate(QStringLiteral("var calls = 0; ") + program);
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    {
        EngineDeadline deadline(&e.engine, testsupport::scaledMs(5000));
        e.emitter.setObjectName(QStringLiteral("first"));
        QVERIFY(QTest::qWaitFor([&] { return e.number(QStringLiteral("calls")) > 0; }, testsupport::scaledMs(5000)));
        e.emitter.setObjectName(QStringLiteral("second"));
        // Promise jobs run from the event loop: a turn for any the second emission made.
        QCoreApplication::processEvents();
        QVERIFY(!deadline.fired());
    }
    QCOMPARE(e.number(QStringLiteral("calls")), calls);
    QCOMPARE(stops.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(stops.constFirst().constFirst().toString(), message);
    // The engine runs the next script normally.
    QCOMPARE(e.engine.evaluate(QStringLiteral("6 * 7")).toInt(), 42);
}

void tst_ScriptCallbackGuard::quickCallsBehaveAsTheEnginesOwn_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("result");

    QTest::newRow("arguments and this of a handler")
        << "var self = { n: 'self' }; Emitter.objectNameChanged.connect(self, function (name) { "
           "result = this.n + ' ' + name; }); Emitter.objectName = 'x';"
        << "self x";
    QTest::newRow("disconnected handler runs no more")
        << "var n = 0; function count() { ++n; } Emitter.objectNameChanged.connect(count); Emitter.objectName = 'a';"
           "Emitter.objectNameChanged.disconnect(count); Emitter.objectName = 'b'; result = n;"
        << "1";
    QTest::newRow("disconnect with a this object")
        << "var n = 0, o = {}; function count() { ++n; } Emitter.objectNameChanged.connect(o, count);"
           "Emitter.objectNameChanged.disconnect(o, count); Emitter.objectName = 'c'; result = n;"
        << "0";
    QTest::newRow("connect and disconnect stay in place")
        << "Function.prototype.connect = null; delete Function.prototype.disconnect;"
           "result = typeof Function.prototype.connect + ' ' + typeof Function.prototype.disconnect;"
        << "function function";
    QTest::newRow("a chain passes its values")
        << "Promise.resolve(2).then(function (v) { return v * 3; }).then().then(function (v) { result = v; });"
        << "6";
    QTest::newRow("a thenable resolves")
        << "Promise.resolve({ then: function (r) { r(7); } }).then(function (v) { result = v; });" << "7";
    QTest::newRow("an executor's thenable resolves")
        << "new Promise(function (r) { r({ then: function (ok) { ok('t'); } }); }).then(function (v) { result = v; });"
        << "t";
    QTest::newRow("a rejection passes on to catch")
        << "Promise.reject(new Error('no')).then(function () {}).catch(function (e) { result = e.message; });"
        << "no";
    QTest::newRow("a callback's throw rejects")
        << "Promise.resolve().then(function () { throw new Error('thrown'); }).catch(function (e) { result = e.message; "
           "});"
        << "thrown";
    QTest::newRow("a throwing then rejects")
        << "Promise.resolve({ then: function () { throw 'bad'; } }).catch(function (e) { result = e; });" << "bad";
    QTest::newRow("all and race")
        << "Promise.all([1, Promise.resolve(2), { then: function (r) { r(3); } }]).then(function (v) {"
           "return Promise.race([v.join()]); }).then(function (v) { result = v; });"
        << "1,2,3";
    QTest::newRow("subclasses and the constructor")
        << "class Later extends Promise {}; var l = Later.resolve(1);"
           "result = [l instanceof Later, l.then(function () {}) instanceof Later, new Promise(function () {}) "
           "instanceof Promise, Promise.name, Promise.resolve(1).constructor === Promise].join();"
        << "true,true,true,Promise,true";
    QTest::newRow("Promise without new") << "try { Promise(function () {}); } catch (e) { result = e.name; }"
                                         << "TypeError";
    // The engine's reject function calls the catch of a promise it is given.
    QTest::newRow("rejected with a promise") << "Promise.reject(Promise.reject('inner')).catch(function (e) { result = e; });"
                                             << "inner";
    QTest::newRow("rejected with a promise without a catch function")
        << "var q = Promise.resolve(); q.catch = 1; Promise.reject(q).catch(function (e) { result = e.name; });"
        << "TypeError";
    QTest::newRow("an object without a then keeps its properties")
        << "var o = { a: 1 }; Promise.resolve(o).then(function (v) { result = [v === o, 'then' in o, v.a].join(); });"
        << "true,false,1";
    QTest::newRow("a counting constructor")
        << "var n = 0, p = Promise.resolve(2); p.constructor = function (ex) { ++n; return new Promise(ex); };"
           "p.then(function (v) { return v * 3; }).then(function (v) { result = [n, v].join(); });"
        << "1,6";
    QTest::newRow("a frozen promise") << "Object.freeze(Promise.resolve(4)).then(function (v) { result = v; });"
                                      << "4";
    // Taking no property is no fault: only a then that could change is refused.
    QTest::newRow("a frozen object a callback returns")
        << "var o = Object.freeze({ a: 1 }); Promise.resolve(1).then(function () { return o; })"
           ".then(function (v) { result = [v === o, v.a].join(); });"
        << "true,1";
    QTest::newRow("a sealed object given to Promise.resolve")
        << "var o = Object.seal({ a: 2, then: undefined }); Promise.resolve(o).then(function (v) {"
           "result = [v === o, v.a].join(); });"
        << "true,2";
    QTest::newRow("a Proxy with a then function resolves")
        << "Promise.resolve(new Proxy({}, { get: function (t, k) { return k === 'then' ? function (r) { r(5); } :"
           "undefined; } })).then(function (v) { result = v; });"
        << "5";
    QTest::newRow("Proxy and revocable work as the engine's")
        << "var p = new Proxy({ a: 1 }, { get: function (t, k) { return t[k] + 1; } });"
           "var r = Proxy.revocable({}, {}); r.revoke();"
           "var threw = []; try { r.proxy.a; } catch (e) { threw.push(e.name); }"
           "try { Proxy({}, {}); } catch (e) { threw.push(e.name); }"
           "result = [p.a, Proxy.name, Proxy.length, Reflect.construct(Proxy, [[], {}]).length].concat(threw).join();"
        << "2,Proxy,2,0,TypeError,TypeError";
    QTest::newRow("Proxy and revocable stay in place")
        << "Proxy = null; delete Proxy; Proxy.revocable = null; delete Proxy.revocable;"
           "result = typeof Proxy + ' ' + typeof Proxy.revocable;"
        << "function function";
    QTest::newRow("a constructor that settles nothing")
        << "var p = Promise.resolve(1); p.constructor = function () { return {}; };"
           "try { p.then(function () {}); } catch (e) { result = e.name; }"
        << "TypeError";
}

void tst_ScriptCallbackGuard::quickCallsBehaveAsTheEnginesOwn()
{
    QFETCH(QString, program);
    QFETCH(QString, result);
    GuardedEngine e;
    QSignalSpy stops(e.guard, &ScriptCallbackGuard::callbackInterrupted);
    const QJSValue ran = e.engine.evaluate(QStringLiteral("var result; ") + program);
    QVERIFY2(!ran.isError(), qPrintable(ran.toString()));
    QVERIFY(QTest::qWaitFor([&] { return !e.engine.globalObject().property(QStringLiteral("result")).isUndefined(); },
                            testsupport::scaledMs(2000)));
    QCOMPARE(e.engine.globalObject().property(QStringLiteral("result")).toString(), result);
    QCOMPARE(stops.count(), 0);
}

// A value whose then the engine could find other than the guard found it when it reads it once
// more (a Proxy's get trap, a then getter of an object that cannot take the guard's own then)
// would have the engine call what it finds later, outside every limit: the promise rejects
// instead, and the function is never called. A fault hangs in the endless function: the test's
// deadline interrupts it then.
void tst_ScriptCallbackGuard::valuesWhoseThenCouldChangeAreRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("settle");

    // A then that answers no function at its first reading and an endless one after.
    const QString later = QStringLiteral(
        "var n = 0; function later() { return ++n > 1 ? function () { ++calls; for (;;) {} } : undefined; }");
    const QString trap = QStringLiteral("{ get: function (t, k) { return k === 'then' ? later() : undefined; } }");
    const QString returned = QStringLiteral("Promise.resolve(1).then(function () { return value; })");
    const QString byResolve = QStringLiteral("Promise.resolve(value)");

    QTest::newRow("frozen object, getter on its prototype")
        << later + "; var value = Object.freeze(Object.create({ get then() { return later(); } }));" << returned;
    QTest::newRow("frozen object, getter of its own")
        << later + "; var value = Object.freeze({ get then() { return later(); } });" << returned;
    QTest::newRow("sealed object, getter of its own")
        << later + "; var value = Object.seal({ get then() { return later(); } });" << byResolve;
    QTest::newRow("non-extensible object, getter on its prototype")
        << later + "; var value = Object.preventExtensions(Object.create({ get then() { return later(); } }));"
        << byResolve;
    QTest::newRow("frozen function, getter on its prototype")
        << later + "; var value = Object.freeze(Object.setPrototypeOf(function () {}, { get then() { return "
                   "later(); } }));"
        << returned;
    QTest::newRow("Proxy a callback returns") << later + "; var value = new Proxy({}, " + trap + ");" << returned;
    QTest::newRow("Proxy given to Promise.resolve")
        << later + "; var value = new Proxy({}, " + trap + ");" << byResolve;
    QTest::newRow("Proxy given to an executor's resolve")
        << later + "; var value = new Proxy({}, " + trap + ");"
        << "new Promise(function (resolve) { resolve(value); })";
    QTest::newRow("Proxy of Proxy.revocable")
        << later + "; var value = Proxy.revocable({}, " + trap + ").proxy;" << returned;
    QTest::newRow("Proxy of Reflect.construct")
        << later + "; var value = Reflect.construct(Proxy, [{}, " + trap + "]);" << byResolve;
    QTest::newRow("Proxy of a function") << later + "; var value = new Proxy(function () {}, " + trap + ");"
                                         << returned;
    QTest::newRow("frozen object whose prototype is a Proxy")
        << later + "; var value = Object.freeze(Object.create(new Proxy({}, " + trap + ")));" << returned;
    QTest::newRow("Proxy in Promise.all") << later + "; var value = new Proxy({}, " + trap + ");"
                                          << "Promise.all([value])";
    QTest::newRow("frozen object in Promise.race")
        << later + "; var value = Object.freeze({ get then() { return later(); } });" << "Promise.race([value])";
    QTest::newRow("Proxy given to a thenable's resolve")
        << later + "; var value = new Proxy({}, " + trap + ");"
        << "Promise.resolve({ then: function (resolve) { resolve(value); } })";
}

void tst_ScriptCallbackGuard::valuesWhoseThenCouldChangeAreRefused()
{
    QFETCH(QString, value);
    QFETCH(QString, settle);
    GuardedEngine e;
    QSignalSpy stops(e.guard, &ScriptCallbackGuard::callbackInterrupted);
    const QJSValue made = e.engine.evaluate(
        QStringLiteral("var calls = 0, result; ") + value + settle +
        QStringLiteral(".then(function () { result = 'fulfilled'; }, function (e) { result = e.name + ': ' + "
                       "e.message; });"));
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    {
        EngineDeadline deadline(&e.engine, testsupport::scaledMs(5000));
        QVERIFY(QTest::qWaitFor(
            [&] { return !e.engine.globalObject().property(QStringLiteral("result")).isUndefined(); },
            testsupport::scaledMs(5000)));
        QVERIFY(!deadline.fired());
    }
    QCOMPARE(e.engine.globalObject().property(QStringLiteral("result")).toString(),
             QStringLiteral("TypeError: The then of a value given to a promise could change as the promise takes it "
                            "(a Proxy, or a then getter of an object that takes no property)"));
    QCOMPARE(e.number(QStringLiteral("calls")), 0);
    QCOMPARE(stops.count(), 0);
}

// A handler of a signal that the script's own run emits runs inside the run: it has what is left
// of the run's limit, not a limit of its own besides, and it is the one said to be stopped.
void tst_ScriptCallbackGuard::handlerInsideARunSharesItsLimit()
{
    GuardedEngine e;
    QSignalSpy stops(e.guard, &ScriptCallbackGuard::callbackInterrupted);
    e.guard->setTimeLimit(60000);
    QJSValue result;
    bool expired = false;
    {
        EngineDeadline deadline(&e.engine, testsupport::scaledMs(10000));
        ScriptTimeLimit run(&e.engine, kLimitMs);
        result = e.engine.evaluate(QStringLiteral("var calls = 0;"
                                                  "Emitter.objectNameChanged.connect(function inner() { ++calls; "
                                                  "for (;;) {} });"
                                                  "Emitter.objectName = 'inside'; 'ended'"));
        expired = run.expired();
        QVERIFY(!deadline.fired());
    }
    QVERIFY(expired);
    QVERIFY(result.isError());
    QCOMPARE(stops.count(), 1);
    QCOMPARE(stops.constFirst().constFirst().toString(), signalStop("The function inner"));
    // Dropped: a later emission calls it no more.
    e.emitter.setObjectName(QStringLiteral("outside"));
    QCOMPARE(e.number(QStringLiteral("calls")), 1);
    QCOMPARE(e.engine.evaluate(QStringLiteral("6 * 7")).toInt(), 42);
}

// The handlers one event calls (a price update emits several signals, each calling every handler
// connected to it) share one limit: once one of them has used it up, the others are not called
// for that event and stay connected, and the next event has a limit of its own.
void tst_ScriptCallbackGuard::handlersOfOneEventShareALimit()
{
    GuardedEngine e;
    QSignalSpy stops(e.guard, &ScriptCallbackGuard::callbackInterrupted);
    const QJSValue made = e.engine.evaluate(QStringLiteral(
        "var calls = 0; ['first', 'second', 'third'].forEach(function (name) {"
        "Emitter.objectNameChanged.connect(function () { ++calls; result = name; for (;;) {} }); });"));
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    EngineDeadline deadline(&e.engine, testsupport::scaledMs(10000));
    for (const QString &handler : {QStringLiteral("first"), QStringLiteral("second")}) {
        e.emitter.setObjectName(handler + QStringLiteral(" bid"));
        e.emitter.setObjectName(handler + QStringLiteral(" ask"));
        QCOMPARE(e.engine.globalObject().property(QStringLiteral("result")).toString(), handler);
        // The program turns to its next events.
        QCoreApplication::processEvents();
    }
    QVERIFY(!deadline.fired());
    QCOMPARE(e.number(QStringLiteral("calls")), 2);
    QCOMPARE(stops.count(), 2);
}

// Handlers shorter than a millisecond count too: four hundred calls that each run to the next
// tick of the millisecond clock, in one event, use up the limit of 0.2 s long before the last.
void tst_ScriptCallbackGuard::shortHandlersAddUp()
{
    GuardedEngine e;
    const QJSValue made = e.engine.evaluate(
        QStringLiteral("var calls = 0; Emitter.objectNameChanged.connect(function () { ++calls;"
                       "var start = Date.now(); while (Date.now() === start) {} });"));
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    for (int i = 0; i < 400; ++i)
        e.emitter.setObjectName(QString::number(i));
    QVERIFY2(e.number(QStringLiteral("calls")) < 400, qPrintable(QString::number(e.number(QStringLiteral("calls")))));
}

void tst_ScriptCallbackGuard::weakCollectionsLastThroughCollections_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("round");
    const QString map = QStringLiteral(
        "(function () { var keys = []; for (var i = 0; i < 2000; ++i) { var key = {}; weak.set(key, i); keys.push(key); }"
        " for (var j = 0; j < 2000; ++j) if (weak.get(keys[j]) === j && weak.has(keys[j])) ++found; return found; })()");
    const QString set = QStringLiteral(
        "(function () { var keys = []; for (var i = 0; i < 2000; ++i) { var key = {}; weak.add(key); keys.push(key); }"
        " for (var j = 0; j < 2000; ++j) if (weak.has(keys[j])) ++found; return found; })()");
    for (const char *host : {"study", "console"}) {
        QTest::addRow("WeakMap in the %s's engine", host) << host << "(weak = new WeakMap(), 0)" << map;
        QTest::addRow("WeakSet in the %s's engine", host) << host << "(weak = new WeakSet(), 0)" << set;
    }
}

void tst_ScriptCallbackGuard::weakCollectionsLastThroughCollections()
{
    QFETCH(QString, host);
    QFETCH(QString, round);
    QFETCH(QString, made);
    const std::unique_ptr<Host> engine = makeHost(host);
    QCOMPARE(engine->run(QStringLiteral("(found = 0, weak = undefined, 0)")), QStringLiteral("0"));
    QCOMPARE(engine->run(made), QStringLiteral("0"));
    // The engine's own collections crashed the program within the first rounds.
    constexpr int Rounds = 200;
    for (int i = 1; i <= Rounds; ++i) {
        QCOMPARE(engine->run(round), QString::number(i * 2000));
        engine->collectGarbage();
    }
}

void tst_ScriptCallbackGuard::weakCollectionsBehaveAsTheEnginesOwn_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("result");

    QTest::newRow("WeakMap methods")
        << "var m = new WeakMap(), k = {}; [m.set(k, 1) === m, m.get(k), m.has(k), m.has({}), m.get({}), "
           "m.delete(k), m.has(k), m.delete(k), m.get(1), m.has('k'), m.delete(null)].join()"
        << "true,1,true,false,,true,false,false,,false,false";
    QTest::newRow("WeakSet methods")
        << "var s = new WeakSet(), k = function () {}; [s.add(k) === s, s.has(k), s.has({}), s.delete(k), s.has(k), "
           "s.has(1)].join()"
        << "true,true,false,true,false,false";
    QTest::newRow("one key in two maps")
        << "var a = new WeakMap(), b = new WeakMap(), k = {}; a.set(k, 'a'); b.set(k, 'b'); a.delete(k); "
           "[a.get(k), b.get(k)].join()"
        << ",b";
    QTest::newRow("undefined as a value") << "var m = new WeakMap(), k = {}; m.set(k, undefined); m.has(k)" << "true";
    QTest::newRow("entries given to the constructor")
        << "var k = {}, l = []; var m = new WeakMap([[k, 1], [l, 2]]); var s = new WeakSet([k]); "
           "[m.get(k), m.get(l), s.has(k), s.has(l)].join()"
        << "1,2,true,false";
    // Keys that take no property of the guard's are held by the collection.
    QTest::newRow("frozen, sealed and non-extensible keys")
        << "var m = new WeakMap(), f = Object.freeze({}), s = Object.seal([]), n = Object.preventExtensions({}); "
           "m.set(f, 1).set(s, 2).set(n, 3); [m.get(f), m.get(s), m.get(n), m.delete(s), m.has(s)].join()"
        << "1,2,3,true,false";
    QTest::newRow("a key frozen after it was set")
        << "var m = new WeakMap(), k = {}; m.set(k, 1); Object.freeze(k); m.set(k, 2); [m.get(k), m.delete(k), "
           "m.has(k)].join()"
        << "2,true,false";
    QTest::newRow("Proxy keys, live and revoked, whose traps are not run")
        << "var m = new WeakMap(), trap = function () { throw new Error('trap ran'); }; "
           "var p = new Proxy({}, { getOwnPropertyDescriptor: trap, defineProperty: trap }); "
           "var r = Proxy.revocable({}, {}); r.revoke(); m.set(p, 1).set(r.proxy, 2); [m.get(p), m.get(r.proxy)].join()"
        << "1,2";
    QTest::newRow("an object of the program as a key")
        << "var m = new WeakMap(); m.set(Emitter, 5); m.get(Emitter)" << "5";
    QTest::newRow("the key shows nothing of the map")
        << "var k = { a: 1 }; new WeakMap().set(k, 1); new WeakSet().add(k); "
           "Object.keys(k).join() + JSON.stringify(k) + Object.getOwnPropertyNames(k).length"
        << "a{\"a\":1}1";
    QTest::newRow("a subclass")
        << "class Tagged extends WeakMap { tag(k) { return this.set(k, 't'); } } var t = new Tagged(), k = {}; "
           "t.tag(k); [t.get(k), t instanceof WeakMap, Object.prototype.toString.call(t)].join()"
        << "t,true,[object WeakMap]";
    QTest::newRow("errors")
        << "var e = []; [function () { new WeakMap().set(1, 1); }, function () { new WeakSet().add('s'); }, "
           "function () { WeakMap(); }, function () { WeakMap.prototype.get.call({}, {}); }, "
           "function () { WeakSet.prototype.has.call(new WeakMap(), {}); }].forEach(function (f) { "
           "try { f(); e.push('none'); } catch (error) { e.push(error instanceof TypeError); } }); e.join()"
        << "true,true,true,true,true";
}

void tst_ScriptCallbackGuard::weakCollectionsBehaveAsTheEnginesOwn()
{
    QFETCH(QString, program);
    QFETCH(QString, result);
    GuardedEngine e;
    const QJSValue value = e.engine.evaluate(program);
    QVERIFY2(!value.isError(), qPrintable(value.toString()));
    QCOMPARE(value.toString(), result);
}

void tst_ScriptCallbackGuard::studyPromisesLastThroughCollections()
{
    // Each run makes 200 promises whose callbacks count; the guard marks every one of them.
    StudyHost study(QStringLiteral(
        "var settled = 0; var obj = { name: 'promises', curves: [], exec: function () {"
        " for (var i = 0; i < 200; ++i) Promise.resolve(i).then(function ok(v) { ++settled; return v + 1; });"
        " return []; } };"));
    QVERIFY(study.description().errorText.isEmpty());
    constexpr int Runs = 50;
    for (int i = 0; i < Runs; ++i) {
        QVERIFY(study.exec());
        study.collectGarbage();
    }
    QCOMPARE(study.run(QStringLiteral("settled")), QString::number(Runs * 200));
}

void tst_ScriptCallbackGuard::guardLastsThroughCollections()
{
    // What the guard keeps of promises, proxies and connected functions, over many runs of
    // fresh ones, with collections between them: each run finds its own again.
    GuardedEngine e;
    const QJSValue made = e.engine.evaluate(QStringLiteral(
        "var calls = 0, settled = 0, refused = 0;"
        "function round() {"
        "  for (var i = 0; i < 100; ++i) {"
        "    Promise.resolve(i).then(function () { ++settled; });"
        "    new Promise(function (resolve, reject) { reject(Promise.reject(1)); }).catch(function () { ++settled; });"
        "    Promise.resolve(new Proxy({}, {})).then(function () {}, function () { ++refused; });"
        "  }"
        "  var handlers = [];"
        "  for (var j = 0; j < 50; ++j) {"
        "    var f = j % 2 ? function () { ++calls; } : Object.freeze(function () { ++calls; });"
        "    Emitter.objectNameChanged.connect(f); handlers.push(f);"
        "  }"
        "  return handlers;"
        "}"
        "function drop(handlers) { handlers.forEach(function (f) { Emitter.objectNameChanged.disconnect(f); }); }"));
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    constexpr int Runs = 40;
    for (int i = 0; i < Runs; ++i) {
        QJSValue handlers = e.engine.evaluate(QStringLiteral("round()"));
        QVERIFY2(!handlers.isError(), qPrintable(handlers.toString()));
        e.engine.collectGarbage();
        e.emitter.setObjectName(QString::number(i));
        const QJSValue dropped = e.engine.globalObject().property(QStringLiteral("drop")).call({handlers});
        QVERIFY2(!dropped.isError(), qPrintable(dropped.toString()));
        // Disconnected: a second emission calls none of them.
        e.emitter.setObjectName(QStringLiteral("again %1").arg(i));
        QCoreApplication::processEvents();
        e.engine.collectGarbage();
    }
    QCOMPARE(e.number(QStringLiteral("calls")), Runs * 50);
    // A rejection given a promise settles a few turns of the event loop later.
    QTRY_COMPARE(e.number(QStringLiteral("settled")), Runs * 200);
    QCOMPARE(e.number(QStringLiteral("refused")), Runs * 100);
}

void tst_ScriptCallbackGuard::failedInstallRunsNothing_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");
    const QString why = QStringLiteral("No script runs in this engine: its guard could not be installed");
    QTest::newRow("a limited run") << "" << why;
    QTest::newRow("study") << "study" << why;
    QTest::newRow("console") << "console" << why;
    QTest::newRow("sheet") << "sheet" << "#INVALID";
}

void tst_ScriptCallbackGuard::failedInstallRunsNothing()
{
    QFETCH(QString, host);
    QFETCH(QString, shown);
    // An installer that does not parse.
    ScriptCallbackGuard::setInstallerForTesting(QStringLiteral("(function (guard, global) {"));
    const auto restore = qScopeGuard([] { ScriptCallbackGuard::setInstallerForTesting(QString()); });
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^No script runs in this engine: its guard "
                                                                          "could not be installed \\(SyntaxError")));
    const QString code = QStringLiteral("ran = 1");
    if (host.isEmpty()) {
        QJSEngine engine;
        ScriptCallbackGuard *guard = ScriptCallbackGuard::install(&engine, kLimitMs);
        QVERIFY(!guard->installed());
        QJSValue function = engine.evaluate(QStringLiteral("(function () { ran = 2; })"));
        for (int i = 0; i < 2; ++i) {
            ScriptTimeLimit limit(&engine, kLimitMs);
            const QJSValue result = i == 0 ? engine.evaluate(code) : function.call();
            QVERIFY(result.isError());
            QVERIFY2(result.toString().contains(shown), qPrintable(result.toString()));
        }
        QVERIFY(!engine.globalObject().hasProperty(QStringLiteral("ran")));
        return;
    }
    const std::unique_ptr<Host> engine = makeHost(host);
    const QString result = engine->run(code);
    QVERIFY2(result.contains(shown), qPrintable(result));
    QVERIFY(engine->run(QStringLiteral("typeof ran")) != QStringLiteral("number"));
}

void tst_ScriptCallbackGuard::failedInstallIsSaidInTheWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("console") << "console";
    QTest::newRow("sheet") << "sheet";
}

// A window whose engine runs nothing says why in the program's log, and the sheet, whose
// cells can only show "#INVALID", says it in a message as it opens.
void tst_ScriptCallbackGuard::failedInstallIsSaidInTheWindows()
{
    QFETCH(QString, window);
    ScriptCallbackGuard::setInstallerForTesting(QStringLiteral("(function (guard, global) {"));
    const auto restore = qScopeGuard([] { ScriptCallbackGuard::setInstallerForTesting(QString()); });
    const QString why = QStringLiteral("No script runs in this engine: its guard could not be installed");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^") + why));
    QTemporaryDir config;
    AppServices services;
    services.settingsFolder = config.path();
    QSharedPointer<RecordingLogHandler> records;
    services.log = recordingLog(&records);
    std::unique_ptr<QWidget> made;
    if (window == QLatin1String("console"))
        made = std::make_unique<ScriptEngineConsole>(services);
    else
        made = std::make_unique<QTASheetWidget>(services);
    QCOMPARE(records->messages().filter(why).size(), 1);
    QCOMPARE(records->records.constFirst().first, kestal::LogLevel::Error);
    if (window == QLatin1String("sheet")) {
        const auto *box = made->findChild<QMessageBox *>();
        QVERIFY(box);
        QVERIFY2(box->text().startsWith(why), qPrintable(box->text()));
    }
}

QTEST_MAIN(tst_ScriptCallbackGuard)
#include "tst_scriptcallbackguard.moc"
