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
#include <QSettings>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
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
#include "scripting/scriptenginesetup.h"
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
        guard = setUpScriptEngine(&engine, kLimitMs);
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
    // The engine, where the test may reach it on its own thread.
    virtual QJSEngine *jsEngine() { return nullptr; }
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
    QJSEngine *jsEngine() override { return m_console->engine(); }

protected:
    QTemporaryDir m_config;
    AppServices m_services;
    QForexConnect m_session;
    std::unique_ptr<ScriptEngineConsole> m_console;
};

// A script file run from the console: code is the file's body, opened and run by Execute.
class FileHost : public ConsoleHost
{
public:
    QString run(const QString &code) override
    {
        const QString path = m_config.filePath(QStringLiteral("run%1.js").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("file not written");
        file.write((QStringLiteral("return ") + code + QStringLiteral(";\n")).toUtf8());
        file.close();
        if (!QMetaObject::invokeMethod(m_console.get(), "openFile", Q_ARG(QString, path)))
            return QStringLiteral("file not opened");
        m_console->executeAction()->trigger();
        return m_console->output()->toPlainText();
    }

private:
    int m_files = 0;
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
    QJSEngine *jsEngine() override { return m_sheet.engine(); }

private:
    Spreadsheet m_sheet;
};

std::unique_ptr<Host> makeHost(const QString &name)
{
    if (name == QLatin1String("study"))
        return std::make_unique<StudyHost>();
    if (name == QLatin1String("console"))
        return std::make_unique<ConsoleHost>();
    if (name == QLatin1String("file"))
        return std::make_unique<FileHost>();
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
    void builtInsThatEndedTheProgramThrow_data();
    void builtInsThatEndedTheProgramThrow();
    void deepLiteralsAreRefusedBeforeTheyRun_data();
    void deepLiteralsAreRefusedBeforeTheyRun();
    void boundedBuiltInsBehaveAsTheEnginesOwn_data();
    void boundedBuiltInsBehaveAsTheEnginesOwn();
    void defaultSortStopsAtTheLimit();
    void unreadableValuesAreRefusedInTheCell_data();
    void unreadableValuesAreRefusedInTheCell();
    void queuedCallbacksShareTheRunsAccount_data();
    void queuedCallbacksShareTheRunsAccount();
    void weakCollectionsAreRefused_data();
    void weakCollectionsAreRefused();
    void freezingHoldsNothingForGood();
    void guardMarksAreNotListed();
    void programMethodsDisconnect_data();
    void programMethodsDisconnect();
    void prototypeChangesOfProxiesEndInAnError_data();
    void prototypeChangesOfProxiesEndInAnError();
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
// That is said once, whether the handler running as the limit passed was stopped or the limit
// was used up between two calls.
void tst_ScriptCallbackGuard::shortHandlersAddUp()
{
    GuardedEngine e;
    QSignalSpy stops(e.guard, &ScriptCallbackGuard::callbackInterrupted);
    const QJSValue made = e.engine.evaluate(
        QStringLiteral("var calls = 0; Emitter.objectNameChanged.connect(function () { ++calls;"
                       "var start = Date.now(); while (Date.now() === start) {} });"));
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    for (int i = 0; i < 400; ++i)
        e.emitter.setObjectName(QString::number(i));
    QVERIFY2(e.number(QStringLiteral("calls")) < 400, qPrintable(QString::number(e.number(QStringLiteral("calls")))));
    QCOMPARE(stops.count(), 1);
}

void tst_ScriptCallbackGuard::builtInsThatEndedTheProgramThrow_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    const QString deepArray = QStringLiteral("var a = []; for (var i = 0; i < 50000; ++i) a = [a]; ");
    const QString deepObject = QStringLiteral("var o = {}; for (var i = 0; i < 50000; ++i) o = { o: o }; ");
    const QString groups = QStringLiteral("var p = '('.repeat(50000) + ')'.repeat(50000); ");
    const struct
    {
        const char *name;
        QString code;
        const char *error;
    } cases[] = {
        {"a deep array's text", deepArray + "String(a)", "RangeError"},
        {"a deep array in a template", deepArray + "`${a}`", "RangeError"},
        {"a deep array plus a text", deepArray + "a + ''", "RangeError"},
        {"a deep array joined", deepArray + "a.join('-')", "RangeError"},
        {"a deep array's locale text", deepArray + "a.toLocaleString()", "RangeError"},
        {"JSON of a deep object", deepObject + "JSON.stringify(o)", "RangeError"},
        {"JSON text nested deep", QStringLiteral("JSON.parse('['.repeat(50000))"), "SyntaxError"},
        {"RegExp of nested groups", groups + "new RegExp(p)", "SyntaxError"},
        {"RegExp called of nested groups", groups + "RegExp(p)", "SyntaxError"},
        {"compile of nested groups", groups + "/x/.compile(p)", "SyntaxError"},
        {"match of nested groups", groups + "'x'.match(p)", "SyntaxError"},
        {"search of nested groups", groups + "'x'.search(p)", "SyntaxError"},
        {"a regexp-like object", groups + "new RegExp({ source: p, flags: '', [Symbol.match]: true })",
         "SyntaxError"},
        {"a literal in eval", groups + "eval('/' + p + '/')", "SyntaxError"},
        {"a literal in Function", groups + "Function('return /' + p + '/')", "SyntaxError"},
        {"a huge repeat", QStringLiteral("'xy'.repeat(600000000)"), "RangeError"},
        {"a huge padStart", QStringLiteral("'x'.padStart(2000000000, 'ab')"), "RangeError"},
        {"a huge padEnd", QStringLiteral("'x'.padEnd(2000000000)"), "RangeError"},
        {"a huge concat", QStringLiteral("var t = 'x'.repeat(40000000); t.concat(t, t)"), "RangeError"},
        {"a huge join", QStringLiteral("new Array(100000000).join('abc')"), "RangeError"},
    };
    for (const char *host : {"console", "sheet", "file"}) {
        for (const auto &row : cases)
            QTest::addRow("%s in the %s", row.name, host) << host << row.code << row.error;
    }
}

// Built-ins that call themselves in C++ for every level of a value, or allocate whatever they are
// asked for, ended the program; now they throw, and the host runs on.
void tst_ScriptCallbackGuard::builtInsThatEndedTheProgramThrow()
{
    QFETCH(QString, host);
    QFETCH(QString, code);
    QFETCH(QString, error);
    const std::unique_ptr<Host> engine = makeHost(host);
    const QString shown =
        engine->run(QStringLiteral("(function () { try { %1; return 'none'; } catch (e) { return 'threw ' + e.name; } })()")
                        .arg(code));
    QCOMPARE(shown, QStringLiteral("threw ") + error);
    QCOMPARE(engine->run(QStringLiteral("6 * 7")), QStringLiteral("42"));
}

void tst_ScriptCallbackGuard::deepLiteralsAreRefusedBeforeTheyRun_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");
    QTest::newRow("console") << "console" << "SyntaxError: A regular expression nests its groups more than 1000";
    QTest::newRow("file") << "file" << "SyntaxError: A regular expression nests its groups more than 1000";
    QTest::newRow("sheet") << "sheet" << "#INVALID";
}

// A literal is compiled as its text is: the text is looked at before the engine sees it, and
// none of it runs.
void tst_ScriptCallbackGuard::deepLiteralsAreRefusedBeforeTheyRun()
{
    QFETCH(QString, host);
    QFETCH(QString, shown);
    const std::unique_ptr<Host> engine = makeHost(host);
    const QString literal = QLatin1Char('/') + QString(50000, QLatin1Char('(')) + QString(50000, QLatin1Char(')'))
                            + QLatin1Char('/');
    const QString result = engine->run(QStringLiteral("(ran = 1, %1.source.length)").arg(literal));
    QVERIFY2(result.contains(shown), qPrintable(result.left(200)));
    QCOMPARE(engine->run(QStringLiteral("typeof ran")), QStringLiteral("undefined"));
    // A literal within the bound, and slashes of division and comments, are code as before.
    const QString nested = QLatin1Char('/') + QString(900, QLatin1Char('(')) + QLatin1Char('x')
                           + QString(900, QLatin1Char(')')) + QLatin1Char('/');
    QCOMPARE(engine->run(QStringLiteral("%1.test('x') + 6 / 3 /* a / b */").arg(nested)), QStringLiteral("3"));
}

void tst_ScriptCallbackGuard::boundedBuiltInsBehaveAsTheEnginesOwn_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("result");
    QTest::newRow("join and text of arrays")
        << "[1, [2, [3, 4]], null, undefined, 'x'].join('-') + '|' + String([1, [2, 3]]) + `${[4, [5]]}` + [] + [,]"
        << "1-2,3,4---x|1,2,34,5";
    QTest::newRow("a cycle gives the empty text") << "var c = [1, 2]; c.push(c); String(c)" << "1,2,";
    QTest::newRow("join of array-likes and a Symbol")
        << "var e; try { [Symbol()].join(); } catch (x) { e = x.name; } "
           "[Array.prototype.join.call({ length: 2, 0: 'a', 1: 'b' }, '+'), e, [1, 2].toLocaleString()].join()"
        << "a+b,TypeError,1,2";
    QTest::newRow("string builders")
        << "'ab'.repeat(3) + 'x'.padStart(4, '-') + 'x'.padEnd(3, '.') + 'a'.concat('b', 1) + 'q'.repeat(0)"
        << "ababab---xx..ab1";
    QTest::newRow("JSON.stringify")
        << "JSON.stringify({ a: [1, 'x', null, undefined, function () {}], b: { c: true }, d: new Date(0), e: NaN, "
           "f: undefined }) + JSON.stringify([new Number(3), new String('s'), new Boolean(false)]) "
           "+ JSON.stringify({ a: 1, b: 2, c: 3 }, ['a', 'c']) + JSON.stringify({ a: 1, b: 'x' }, "
           "function (k, v) { return typeof v === 'number' ? v * 2 : v; }) + JSON.stringify(undefined) "
           "+ JSON.stringify({ toJSON: function (key) { return 'k' + key; } })"
        << "{\"a\":[1,\"x\",null,null,null],\"b\":{\"c\":true},\"d\":\"1970-01-01T00:00:00.000Z\",\"e\":null}"
           "[3,\"s\",false]{\"a\":1,\"c\":3}{\"a\":2,\"b\":\"x\"}undefined\"k\"";
    QTest::newRow("JSON.stringify indented")
        << "JSON.stringify({ a: [1, { b: 2 }], e: {}, f: [] }, null, 2) + JSON.stringify([1], null, '--')"
        << "{\n  \"a\": [\n    1,\n    {\n      \"b\": 2\n    }\n  ],\n  \"e\": {},\n  \"f\": []\n}[\n--1\n]";
    QTest::newRow("JSON of a cycle")
        << "var o = {}; o.o = o; try { JSON.stringify(o); } catch (e) { e.name }" << "TypeError";
    QTest::newRow("JSON.parse") << "JSON.parse('{\"a\":[1,2,{\"b\":\"[[[\"}]}', function (k, v) { return v; }).a[2].b"
                                << "[[[";
    QTest::newRow("regular expressions")
        << "var re = /a(b)c/g; [RegExp(re) === re, new RegExp(re).source, new RegExp(re, 'i').flags, "
           "re instanceof RegExp, /x/.constructor === RegExp, RegExp('q').test('aq'), new RegExp('a', 'g').global, "
           "'abc'.match('b').index, 'abc'.search('c'), 'a1b2'.match(/\\d/g).join(''), 'abc'.replace(/b/, 'X'), "
           "'a,b'.split(/,/).length, RegExp.prototype.constructor === RegExp].join()"
        << "true,a(b)c,i,true,true,true,true,1,2,12,aXc,2,true";
    QTest::newRow("eval and Function")
        << "var x = 5; [eval('1 + 2'), new Function('a', 'b', 'return a + b')(2, 3), Function('return 7')(), "
           "(function () {}).constructor === Function, (function () { var x = 7; return eval('x'); })(), "
           "Object.getPrototypeOf(function* () {}).constructor('yield 4')().next().value].join()"
        << "3,5,7,true,5,4";
    QTest::newRow("sort")
        << "[[3, 1, 2, 10, undefined, , 'b'].sort().join(), [3, 1, 2, 10, 1.5].sort(function (a, b) { return a - b; "
           "}).join(' '), [{ k: 1, v: 'a' }, { k: 0, v: 'b' }, { k: 1, v: 'c' }, { k: 0, v: 'd' }].sort(function (x, "
           "y) { return x.k - y.k; }).map(function (x) { return x.v; }).join(''), 2 in [3, , 1].sort(), "
           "[3, , 1].sort().length, Array.prototype.sort.call({ length: 2, 0: 'b', 1: 'a' })[0]].join('|')"
        << "1,10,2,3,b,,|1 1.5 2 3 10|bdac|false|3|a";
}

void tst_ScriptCallbackGuard::boundedBuiltInsBehaveAsTheEnginesOwn()
{
    QFETCH(QString, program);
    QFETCH(QString, result);
    GuardedEngine e;
    const QJSValue value = e.engine.evaluate(program);
    QVERIFY2(!value.isError(), qPrintable(value.toString()));
    QCOMPARE(value.toString(), result);
}

// The engine's default sort runs in C++ and looks at no limit: a million values held the
// program for minutes. The bounded one is stopped by the limit like any loop.
void tst_ScriptCallbackGuard::defaultSortStopsAtTheLimit()
{
    GuardedEngine e;
    QVERIFY(!e.engine.evaluate(QStringLiteral(
                                   "var big = []; for (var i = 0; i < 1000000; ++i) big.push((i * 7919) % 1000003);"))
                 .isError());
    const EngineDeadline deadline(&e.engine, testsupport::scaledMs(60000));
    ScriptTimeLimit limit(&e.engine, kLimitMs);
    const QJSValue sorted = e.engine.evaluate(QStringLiteral("big.sort(); 'sorted'"));
    QVERIFY(limit.expired());
    QVERIFY(!deadline.fired());
    QVERIFY(sorted.isError());
}

void tst_ScriptCallbackGuard::unreadableValuesAreRefusedInTheCell_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("why");
    QTest::newRow("a Symbol in an object") << "({ a: Symbol('s') })" << "Symbol";
    QTest::newRow("a Symbol in an array") << "[1, [Symbol()]]" << "Symbol";
    QTest::newRow("a Symbol") << "Symbol('s')" << "Symbol";
    QTest::newRow("a revoked Proxy")
        << "(function () { var r = Proxy.revocable({}, {}); r.revoke(); return r.proxy; })()" << "cannot be read";
    QTest::newRow("a getter that throws") << "({ get a() { throw new Error('no a'); } })" << "Error: no a";
    QTest::newRow("an object nested deep")
        << "(function () { var o = {}; for (var i = 0; i < 50000; ++i) o = { o: o }; return o; })()"
        << "nested more than 100 levels deep";
    QTest::newRow("an array that contains itself") << "(function () { var a = [1]; a.push(a); return a; })()"
                                                   << "contains itself";
}

// The engine's toVariant ended the program on a Symbol, recursed in C++ on a deep value, and left
// a revoked Proxy's error pending for the next, unrelated formula. The one converter refuses
// them, says why in the cell, and the next cell is evaluated as ever.
void tst_ScriptCallbackGuard::unreadableValuesAreRefusedInTheCell()
{
    QFETCH(QString, formula);
    QFETCH(QString, why);
    Spreadsheet sheet;
    for (int i = 0; i < 3; ++i) {
        sheet.setFormulaAt(0, 0, QLatin1Char('=') + formula);
        const QString shown = sheet.cellAt(0, 0)->data(Qt::DisplayRole).toString();
        QVERIFY2(shown.startsWith(QStringLiteral("#INVALID: the value cannot be read")), qPrintable(shown));
        QVERIFY2(shown.contains(why), qPrintable(shown));
        sheet.setFormulaAt(1, 0, QStringLiteral("=6 * 7 + %1").arg(i));
        QCOMPARE(sheet.cellAt(1, 0)->data(Qt::DisplayRole).toString(), QString::number(42 + i));
        sheet.engine()->collectGarbage();
    }
    // What it can read it reads as before.
    sheet.setFormulaAt(2, 0, QStringLiteral("=[1, 2][1] + ({ a: 3 }).a"));
    QCOMPARE(sheet.cellAt(2, 0)->data(Qt::DisplayRole).toString(), QStringLiteral("5"));
}

void tst_ScriptCallbackGuard::queuedCallbacksShareTheRunsAccount_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("calledAtMost");
    const QString endless = QStringLiteral(
        "(function () { calls = 0; for (var i = 0; i < 20; ++i) Promise.resolve(i).then(function endless() { ++calls; "
        "for (;;) {} }); return 'queued'; })()");
    // Each callback well within the limit, each queuing the next: the run never ended.
    const QString chain = QStringLiteral(
        "(function () { calls = 0; function next() { ++calls; var t = Date.now(); while (Date.now() - t < 20) {} "
        "Promise.resolve().then(next); } Promise.resolve().then(next); return 'queued'; })()");
    for (const char *host : {"console", "sheet"}) {
        QTest::addRow("endless callbacks in the %s", host) << host << endless << 1;
        QTest::addRow("a chain of callbacks in the %s", host) << host << chain << 1000;
    }
}

// A run and every callback it queued (and theirs) share one time account: once it is spent
// nothing more of the run is called, and that is said once. Each callback had a limit of its
// own: twenty endless ones held the program twenty times the limit, and a chain of short ones
// never stopped.
void tst_ScriptCallbackGuard::queuedCallbacksShareTheRunsAccount()
{
    QFETCH(QString, host);
    QFETCH(QString, code);
    QFETCH(int, calledAtMost);
    QTemporaryDir config;
    AppServices services;
    services.settingsFolder = config.path();
    {
        QSettings settings(config.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("scripting/timeLimitSeconds"), kLimitMs / 1000.0);
    }
    QForexConnect session(QSharedPointer<kestal::Log>::create());
    std::unique_ptr<ScriptEngineConsole> console;
    std::unique_ptr<Spreadsheet> sheet;
    QJSEngine *engine = nullptr;
    QStringList said;
    if (host == QLatin1String("console")) {
        console = std::make_unique<ScriptEngineConsole>(services);
        console->setForexConnect(&session);
        emit session.updateSessionStatusChanged(cxdata::session::SessionState::Connected);
        emit session.tablesLoaded();
        engine = console->engine();
        connect(console->engine()->findChild<ScriptCallbackGuard *>(), &ScriptCallbackGuard::callbackInterrupted,
                this, [&said](const QString &message) { said << message; });
        console->editor()->setPlainText(QStringLiteral("return ") + code + QLatin1Char(';'));
        console->executeAction()->trigger();
        QCOMPARE(console->output()->toPlainText(), QStringLiteral("queued"));
    } else {
        sheet = std::make_unique<Spreadsheet>();
        sheet->setTimeLimit(kLimitMs);
        engine = sheet->engine();
        connect(sheet.get(), &Spreadsheet::callbackInterrupted, this,
                [&said](const QString &message) { said << message; });
        sheet->setFormulaAt(0, 0, QLatin1Char('=') + code);
        QCOMPARE(sheet->cellAt(0, 0)->data(Qt::DisplayRole).toString(), QStringLiteral("queued"));
    }
    const auto calls = [engine] { return engine->globalObject().property(QStringLiteral("calls")).toInt(); };
    const EngineDeadline deadline(engine, testsupport::scaledMs(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), testsupport::scaledMs(20000));
    QVERIFY(!deadline.fired());
    const int calledWhenStopped = calls();
    QVERIFY2(calledWhenStopped >= 1 && calledWhenStopped <= calledAtMost, qPrintable(QString::number(calledWhenStopped)));
    // Whatever of the run was still queued is not called, and nothing more is said.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(calls(), calledWhenStopped);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.constFirst().startsWith(QStringLiteral("Script interrupted: ")), qPrintable(said.constFirst()));
}

void tst_ScriptCallbackGuard::weakCollectionsAreRefused_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("kind");
    for (const char *host : {"study", "console", "sheet", "file"}) {
        for (const char *kind : {"WeakMap", "WeakSet"})
            QTest::addRow("%s in the %s", kind, host) << host << kind;
    }
}

// The engine's own weak collections end the program after a garbage collection, and no script
// stand-in can hold its keys weakly: every host refuses them and says what to use instead.
void tst_ScriptCallbackGuard::weakCollectionsAreRefused()
{
    QFETCH(QString, host);
    QFETCH(QString, kind);
    const std::unique_ptr<Host> engine = makeHost(host);
    for (int i = 0; i < 3; ++i) {
        const QString shown = engine->run(
            QStringLiteral("(function () { try { new %1(); return 'made'; } catch (e) { return (e instanceof TypeError) "
                           "+ ' ' + e.message; } })()")
                .arg(kind));
        QVERIFY2(shown.startsWith(QStringLiteral("true %1 is not available in this program").arg(kind)),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Use a Map or a Set")), qPrintable(shown));
        engine->collectGarbage();
    }
}

// Object.freeze, seal and preventExtensions (and a Proxy's preventExtensions, which reaches
// its target past them) give a function its slot first: over many runs of fresh functions,
// connected and disconnected, with collections between them, the guard keeps none of them.
// Nor does a revoked Proxy given to connect, or a function of the program connected and
// disconnected by name.
void tst_ScriptCallbackGuard::freezingHoldsNothingForGood()
{
    QTimer timer;
    QQmlEngine::setObjectOwnership(&timer, QQmlEngine::CppOwnership);
    GuardedEngine e;
    e.engine.globalObject().setProperty(QStringLiteral("Timer"), e.engine.newQObject(&timer));
    const QJSValue made = e.engine.evaluate(QStringLiteral(
        "var calls = 0, refused = 0;"
        "function round() {"
        "  var handlers = [];"
        "  for (var i = 0; i < 20; ++i) {"
        "    var f = function () { ++calls; };"
        "    var frozen = [Object.freeze(f), Object.seal(function () { ++calls; }),"
        "      Object.preventExtensions(function () { ++calls; }), Reflect.preventExtensions(f) && f];"
        "    var g = function () { ++calls; }; Object.preventExtensions(new Proxy(g, {})); frozen.push(g);"
        "    frozen.push(Object.freeze(new Proxy(function () { ++calls; }, {})));"
        "    Object.freeze({ held: function () {} }); Object.seal([function () {}]);"
        "    frozen.forEach(function (h) { Emitter.objectNameChanged.connect(h); handlers.push(h); });"
        "    var r = Proxy.revocable(function () {}, {}); r.revoke();"
        "    try { Emitter.objectNameChanged.connect(r.proxy); } catch (error) { ++refused; }"
        "    Emitter.objectNameChanged.connect(Timer.stop);"
        "    Emitter.objectNameChanged.disconnect(Timer.stop);"
        "  }"
        "  return handlers;"
        "}"
        "function drop(handlers) { handlers.forEach(function (h) { Emitter.objectNameChanged.disconnect(h); }); }"));
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    constexpr int Runs = 30;
    for (int i = 0; i < Runs; ++i) {
        const QJSValue handlers = e.engine.evaluate(QStringLiteral("round()"));
        QVERIFY2(!handlers.isError(), qPrintable(handlers.toString()));
        e.engine.collectGarbage();
        e.emitter.setObjectName(QString::number(i));
        const QJSValue dropped = e.engine.globalObject().property(QStringLiteral("drop")).call({handlers});
        QVERIFY2(!dropped.isError(), qPrintable(dropped.toString()));
        e.emitter.setObjectName(QStringLiteral("again %1").arg(i));
        e.engine.collectGarbage();
        QCOMPARE(e.guard->heldFunctions(), 0);
    }
    // Each of the six a round connects, once per round: one called twice stayed connected.
    QCOMPARE(e.number(QStringLiteral("calls")), Runs * 20 * 6);
    QCOMPARE(e.number(QStringLiteral("refused")), Runs * 20);
}

// What the guard keeps on promises, functions and proxies is under symbols of its own that a
// script's reflection does not list, so a deep-equal helper sees the script's values only.
void tst_ScriptCallbackGuard::guardMarksAreNotListed()
{
    GuardedEngine e;
    const QJSValue listed = e.engine.evaluate(QStringLiteral(
        "var f = function () {}; Emitter.objectNameChanged.connect(f); Object.freeze(function () {});"
        "var p = Promise.resolve(1), own = Symbol('own'), o = {}; o[own] = 1;"
        "var proxy = new Proxy(function () {}, {}); Emitter.objectNameChanged.connect(proxy);"
        "[Object.getOwnPropertySymbols(f).length, Reflect.ownKeys(p).length, Object.getOwnPropertySymbols(p).length,"
        " Object.getOwnPropertySymbols(Object.getOwnPropertyDescriptors(f)).length, Reflect.ownKeys(proxy).join(),"
        " Object.getOwnPropertySymbols(o)[0] === own, Reflect.ownKeys(new Proxy(p, {})).length].join()"));
    QVERIFY2(!listed.isError(), qPrintable(listed.toString()));
    QCOMPARE(listed.toString(), QStringLiteral("0,0,0,0,prototype,name,length,true,0"));
}

void tst_ScriptCallbackGuard::programMethodsDisconnect_data()
{
    QTest::addColumn<QString>("host");
    for (const char *host : {"console", "sheet", "file"})
        QTest::newRow(host) << host;
}

// The program makes its methods anew at every reading, and the guard kept its state on the one
// connect was given: a disconnect by the same name left it connected, one more at every run.
void tst_ScriptCallbackGuard::programMethodsDisconnect()
{
    QFETCH(QString, host);
    // An object of the program's whose method shows whether it ran: a timer's start.
    QTimer timer;
    QQmlEngine::setObjectOwnership(&timer, QQmlEngine::CppOwnership);
    const std::unique_ptr<Host> engine = makeHost(host);
    engine->jsEngine()->globalObject().setProperty(QStringLiteral("Timer"), engine->jsEngine()->newQObject(&timer));
    const QString round = QStringLiteral(
        "(function () { Timer.stop(); Timer.objectNameChanged.connect(Timer.start);"
        " Timer.objectNameChanged.disconnect(Timer.start); Timer.objectName = 'n' + Math.random();"
        " return 'active ' + Timer.active; })()");
    for (int i = 0; i < 5; ++i) {
        const QString shown = engine->run(round);
        QVERIFY2(shown.contains(QStringLiteral("active false")), qPrintable(shown));
        engine->collectGarbage();
    }
}

void tst_ScriptCallbackGuard::prototypeChangesOfProxiesEndInAnError_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("change");
    for (const char *host : {"console", "sheet", "file"}) {
        QTest::addRow("Object.setPrototypeOf in the %s", host) << host << "Object.setPrototypeOf(c, null)";
        QTest::addRow("Reflect.setPrototypeOf in the %s", host) << host << "Reflect.setPrototypeOf(c, null)";
        QTest::addRow("__proto__ in the %s", host) << host << "c.__proto__ = null";
    }
}

// A Proxy of a Proxy that breaks the rules of isExtensible: the guard's forwarding traps led the
// engine to ask it as it set the prototype, and that ended the program.
void tst_ScriptCallbackGuard::prototypeChangesOfProxiesEndInAnError()
{
    QFETCH(QString, host);
    QFETCH(QString, change);
    const std::unique_ptr<Host> engine = makeHost(host);
    const QString shown = engine->run(
        QStringLiteral("(function () { var c = new Proxy(new Proxy({}, { isExtensible() { return false; } }), {}); "
                       "try { %1; return 'ok'; } catch (e) { return e.name; } })()")
            .arg(change));
    QVERIFY2(shown.contains(QStringLiteral("TypeError")), qPrintable(shown));
    QVERIFY2(engine->run(QStringLiteral("6 * 7")).contains(QStringLiteral("42")), "the engine still runs");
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
        ScriptCallbackGuard *guard = setUpScriptEngine(&engine, kLimitMs);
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
