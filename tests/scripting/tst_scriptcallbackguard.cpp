// Code a script leaves to run later is held to the script time limit: a function connected to a
// signal, a promise's callbacks and the then functions of values a promise is resolved with.
// A stopped function is announced by name and a stopped handler is disconnected; a quick one
// behaves as the engine's own connect and Promise do; a handler run inside a script's run
// shares the run's limit. A fault would hang on an endless handler: the test's own deadline
// interrupts it then, so the test fails instead.

#include <QJSEngine>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include "enginedeadline.h"
#include "scripting/scriptcallbackguard.h"
#include "scripting/scripttimelimit.h"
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

QTEST_GUILESS_MAIN(tst_ScriptCallbackGuard)
#include "tst_scriptcallbackguard.moc"
