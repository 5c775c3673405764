// A script that never returns is interrupted at its time limit; a quick one is left alone and
// the engine is usable afterwards.

#include <QJSEngine>
#include <QtTest>

#include "scripting/scripttimelimit.h"

class tst_ScriptTimeLimit : public QObject
{
    Q_OBJECT

private slots:
    void endlessScriptIsInterrupted();
    void quickScriptRunsToItsEnd();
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

QTEST_GUILESS_MAIN(tst_ScriptTimeLimit)
#include "tst_scripttimelimit.moc"
