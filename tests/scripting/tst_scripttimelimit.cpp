// A script that never returns is interrupted at its time limit; a quick one is left alone and
// the engine is usable afterwards. Reading a value on the C++ side runs script code too (an
// object's getters, toString, valueOf, a Proxy's traps): the limit's reads end with it. A limit
// made inside another one of the same engine joins it.

#include <QJSEngine>
#include <QtTest>

#include "scripting/scripttimelimit.h"

class tst_ScriptTimeLimit : public QObject
{
    Q_OBJECT

private slots:
    void endlessScriptIsInterrupted();
    void quickScriptRunsToItsEnd();
    void innerLimitJoinsTheOuterOne();
    void valuesAreReadWithinTheLimit_data();
    void valuesAreReadWithinTheLimit();
};

void tst_ScriptTimeLimit::endlessScriptIsInterrupted()
{
    QJSEngine engine;
    QJSValue result;
    bool expired = false;
    {
        ScriptTimeLimit limit(&engine, 100);
        result = engine.evaluate(QStringLiteral("while (true) {}"));
        expired = limit.expired();
    }
    QVERIFY(expired);
    QVERIFY(result.isError());
    // The next script is not born interrupted.
    QCOMPARE(engine.evaluate(QStringLiteral("6 * 7")).toInt(), 42);
}

void tst_ScriptTimeLimit::quickScriptRunsToItsEnd()
{
    QJSEngine engine;
    ScriptTimeLimit limit(&engine, 60000);
    QCOMPARE(engine.evaluate(QStringLiteral("var obj = { name: 'Zig Zag' }; obj.name")).toString(),
             QStringLiteral("Zig Zag"));
    QVERIFY(!limit.expired());
}

// Script code run from inside a run (a handler of a signal the run emits) has what is left of
// the run's time: the inner limit ends with the outer one, and the engine stays stopped until
// the outer run is over, so the code around the inner one does not run on.
void tst_ScriptTimeLimit::innerLimitJoinsTheOuterOne()
{
    QJSEngine engine;
    ScriptTimeLimit outer(&engine, 100);
    {
        ScriptTimeLimit inner(&engine, 60000);
        QVERIFY(inner.joined());
        QCOMPARE(inner.milliseconds(), 100);
        QVERIFY(engine.evaluate(QStringLiteral("while (true) {}")).isError());
        QVERIFY(inner.expired());
    }
    QVERIFY(outer.expired());
    QVERIFY(engine.isInterrupted());
}

void tst_ScriptTimeLimit::valuesAreReadWithinTheLimit_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("textEnds");
    QTest::addColumn<bool>("variantEnds");

    QTest::newRow("plain object") << "({ a: 1, b: 'x' })" << true << true;
    QTest::newRow("endless getter") << "({ get a() { while (true) {} } })" << true << false;
    QTest::newRow("endless toString") << "({ toString: function () { while (true) {} } })" << false << true;
    QTest::newRow("endless valueOf") << "({ toString: null, valueOf: function () { while (true) {} } })" << false
                                     << true;
    // The converter reads a Proxy's properties through its traps, as a script would.
    QTest::newRow("Proxy with an endless get trap")
        << "new Proxy({ a: 1 }, { get: function () { while (true) {} } })" << false << false;
    QTest::newRow("Proxy with an endless ownKeys trap")
        << "new Proxy({}, { ownKeys: function () { while (true) {} } })" << true << false;
    QTest::newRow("array with an endless element getter")
        << "var a = [1, 2]; Object.defineProperty(a, 0, { get: function () { while (true) {} } }); a" << false
        << false;
}

void tst_ScriptTimeLimit::valuesAreReadWithinTheLimit()
{
    QFETCH(QString, program);
    QFETCH(bool, textEnds);
    QFETCH(bool, variantEnds);

    QJSEngine engine;
    const QJSValue value = engine.evaluate(program);
    QVERIFY(!value.isError());
    for (const bool asText : {true, false}) {
        bool expired = false;
        QString text;
        QVariant variant;
        {
            ScriptTimeLimit limit(&engine, 200);
            if (asText)
                text = limit.text(value);
            else
                variant = limit.variant(value);
            expired = limit.expired();
        }
        const bool ends = asText ? textEnds : variantEnds;
        QCOMPARE(expired, !ends);
        if (asText)
            QCOMPARE(text.isNull(), !ends);
        else if (!ends)
            QVERIFY(!variant.isValid());
        // Nothing of the stopped reading is left for the next script to trip over.
        QCOMPARE(engine.evaluate(QStringLiteral("6 * 7")).toInt(), 42);
    }
}

QTEST_GUILESS_MAIN(tst_ScriptTimeLimit)
#include "tst_scripttimelimit.moc"
