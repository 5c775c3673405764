// What every engine of the program gets from its one set-up: built-ins that copy part of an
// array keep its holes and its length, and a bounded built-in that the time limit cut leaves
// nothing behind for the next call. The cut is made by an element whose text takes for ever
// until the test lets it go; the test's own deadline stops a run the limit failed to stop.

#include <QJSEngine>
#include <QtTest>

#include "enginedeadline.h"
#include "scripting/scriptenginesetup.h"
#include "scripting/scripttimelimit.h"
#include "support/testtime.h"

namespace {

constexpr int kLimitMs = 100;

struct SetUpEngine
{
    SetUpEngine() { setUpScriptEngine(&engine, kLimitMs); }
    // The text of what program gave, or of the error it ended in.
    QString run(const QString &program) { return engine.evaluate(program).toString(); }

    QJSEngine engine;
};

} // namespace

class tst_ScriptEngineSetup : public QObject
{
    Q_OBJECT

private slots:
    void arrayCopiesKeepHoles_data();
    void arrayCopiesKeepHoles();
    void cutConversionLeavesNothingBehind_data();
    void cutConversionLeavesNothingBehind();
    void flatArraysMatchTheScriptsWay_data();
    void flatArraysMatchTheScriptsWay();
    void hostileElementsOfLongArrays_data();
    void hostileElementsOfLongArrays();
};

void tst_ScriptEngineSetup::arrayCopiesKeepHoles_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("result");
    QTest::newRow("slice of an array of holes") << "new Array(1000).slice(1).length" << "999";
    QTest::newRow("slice keeps the holes at its end")
        << "var s = [1, 2, , ].slice(0); var t = new Array(10).slice(-4, -1); [s.length, 2 in s, t.length].join()"
        << "3,false,3";
    QTest::newRow("slice of an array-like") << "Array.prototype.slice.call({ length: 5, 0: 'a' }, 1).length" << "4";
    QTest::newRow("slice reads its arguments once")
        << "var n = 0; [new Array(5).slice({ valueOf: function () { ++n; return 1; } }).length, n].join()" << "4,1";
    QTest::newRow("concat keeps holes")
        << "var c = [1].concat(new Array(3), [, 5]); var d = Array.prototype.concat.call(new Array(2), [7]); "
           "[c.length, 1 in c, 3 in c, 4 in c, c[5], d.length, 0 in d, d[2]].join()"
        << "6,false,false,false,5,3,false,7";
    QTest::newRow("concat of places holding undefined")
        << "var c = [undefined].concat([1, undefined]); [c.length, 0 in c, 2 in c].join()" << "3,true,true";
    QTest::newRow("concat spreads what asks to be spread")
        << "var o = { length: 3, 0: 'a' }; o[Symbol.isConcatSpreadable] = true; var a = [1, 2]; "
           "a[Symbol.isConcatSpreadable] = false; var c = [].concat(o, 1, a); "
           "[c.length, c[0], 1 in c, c[3], c[4] === a].join()"
        << "5,a,false,1,true";
    QTest::newRow("splice keeps the holes of what it removes")
        << "var a = new Array(5); a[4] = 1; var r = a.splice(0, 5); [r.length, 0 in r, 3 in r, r[4], a.length].join()"
        << "5,false,false,1,0";
    QTest::newRow("splice with items and without a count")
        << "var a = [1, , 3, 4]; var r = a.splice(1, 2, 'x'); var b = new Array(6); b[1] = 1; var q = b.splice(-3); "
           "[r.length, 0 in r, r[1], a.join(), q.length, b.length].join('|')"
        << "2|false|3|1,x,4|3|3";
    QTest::newRow("the copies that were right stay so")
        << "var h = new Array(4); h[1] = 7; var c = new Array(4); c[0] = 1; c.copyWithin(2, 0); "
           "[h.map(function (x) { return x; }).length, 0 in h.map(function (x) { return x; }), "
           "h.filter(function () { return true; }).length, Array.from(h).length, 0 in Array.from(h), [...h].length, "
           "2 in c, 3 in c, new Array(3).fill(0).join('')].join()"
        << "4,false,1,4,true,4,true,false,000";
}

// The engine's own slice stopped at an array's last element, and its concat and splice turned
// the holes of an array made with a length into places holding undefined.
void tst_ScriptEngineSetup::arrayCopiesKeepHoles()
{
    QFETCH(QString, program);
    QFETCH(QString, result);
    SetUpEngine e;
    QCOMPARE(e.run(program), result);
}

void tst_ScriptEngineSetup::cutConversionLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("result");
    QTest::newRow("join") << "a.join('-')" << "1-x-2";
    QTest::newRow("String") << "String(a)" << "1,x,2";
    QTest::newRow("template") << "`${a}`" << "1,x,2";
    QTest::newRow("nested array") << "String([0, a])" << "0,1,x,2";
    QTest::newRow("toLocaleString") << "a.toLocaleString()" << "1,x,2";
    QTest::newRow("JSON.stringify") << "JSON.stringify([a, a])" << "[[1,\"x\",2],[1,\"x\",2]]";
}

// The limit cuts the conversion of the array while one of its elements is being turned; the
// same array turned again in the same engine gives its whole text.
void tst_ScriptEngineSetup::cutConversionLeavesNothingBehind()
{
    QFETCH(QString, conversion);
    QFETCH(QString, result);
    SetUpEngine e;
    e.run(QStringLiteral("var spin = true; var slow = { toString: function () { while (spin) {} return 'x'; }, "
                         "toLocaleString: function () { return this.toString(); }, "
                         "toJSON: function () { return this.toString(); } }; var a = [1, slow, 2];"));
    {
        const EngineDeadline deadline(&e.engine, testsupport::scaledMs(30000));
        ScriptTimeLimit limit(&e.engine, kLimitMs);
        const QJSValue cut = e.engine.evaluate(conversion);
        QVERIFY(cut.isError());
        QVERIFY(limit.expired());
        QVERIFY(!deadline.fired());
    }
    QCOMPARE(e.run(QStringLiteral("spin = false; ") + conversion), result);
    // Twice: a second cut of the same array leaves nothing either.
    QCOMPARE(e.run(conversion), result);
}

void tst_ScriptEngineSetup::flatArraysMatchTheScriptsWay_data()
{
    QTest::addColumn<QString>("elements");
    QTest::newRow("numbers") << "i * 1.5 - 20";
    QTest::newRow("numbers past the usual")
        << "[-0, 1e21, 1e-7, NaN, Infinity, -Infinity, 123456789012345680000, 0.1 + 0.2][i % 8]";
    QTest::newRow("texts with short escapes") << "['a', 'b\"c', 'x\\ny', 'tab\\t', 'back\\\\', 'é€'][i % 6]";
    QTest::newRow("texts the engine quotes itself") << "['\\u0001', '\\b\\f', '\\ud83d\\ude00', '\\ud800'][i % 4]";
    QTest::newRow("booleans, null and undefined") << "[true, false, null, undefined][i % 4]";
    QTest::newRow("an object among them") << "i === 40 ? { a: i } : i";
    QTest::newRow("an array among them") << "i === 40 ? [i, [i]] : i";
    QTest::newRow("a Number object among them") << "i === 40 ? new Number(i) : i";
}

// Long arrays of plain values are written natively: their text and JSON are the ones the
// script's way gives for the same elements in a short array, joined.
void tst_ScriptEngineSetup::flatArraysMatchTheScriptsWay()
{
    QFETCH(QString, elements);
    SetUpEngine e;
    const QString made = e.run(
        QStringLiteral("var long = []; var parts = []; for (var i = 0; i < 100; ++i) { long[i] = %1; "
                       "parts[i] = [long[i]]; } long[150] = 'after holes';")
            .arg(elements));
    QCOMPARE(made, QStringLiteral("after holes"));
    // Each part alone (one element) is below the native way's length and takes the script's.
    const QString expected = e.run(QStringLiteral(
        "function each(f) { return parts.map(function (p) { return f(p); }); } "
        "var text = each(function (p) { return p.join(''); }).join('|') + '|'.repeat(51) + 'after holes'; "
        "var json = '[' + each(function (p) { return JSON.stringify(p).slice(1, -1); }).join(',') "
        "+ ',null'.repeat(50) + ',\"after holes\"]'; "
        "var indented = '[\\n' + each(function (p) { return JSON.stringify(p, null, '--').slice(2, -2); })"
        ".join(',\\n') + ',\\n--null'.repeat(50) + ',\\n--\"after holes\"\\n]'; "
        "JSON.stringify([text, json, indented])"));
    QCOMPARE(e.run(QStringLiteral("JSON.stringify([long.join('|'), JSON.stringify(long), JSON.stringify(long, null, '--')])")),
             expected);
}

void tst_ScriptEngineSetup::hostileElementsOfLongArrays_data()
{
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("runs");
    QTest::newRow("a getter that throws") << "throw new Error('read');" << "Error: read|Error: read" << 3;
    // The join's reads grew the array by two before the JSON was written.
    QTest::newRow("a getter that grows the array") << "long.push(1); return 7;" << "64 7|66 7" << 3;
    // Once: the engine's own quoting of 80 million characters takes seconds.
    QTest::newRow("getters that make the text too long")
        << "return 'x'.repeat(40000000);"
        << "RangeError: The text of an array would be longer than 67108864 characters|"
           "RangeError: The JSON text would be longer than 67108864 characters"
        << 1;
    QTest::newRow("a getter that hands a deep array")
        << "var d = []; for (var k = 0; k < 5000; ++k) d = [d]; return d;"
        << "RangeError: An array turned into text is nested more than 1000 levels deep|"
           "RangeError: A value turned into JSON is nested more than 1000 levels deep"
        << 3;
}

// Elements 40 and 41 of a long array of numbers have a getter: script code that the native way
// runs as it reads them. The join and the JSON give the getter's error, a bound's error, or the
// text of what the array held when read (its length and element 40 are shown). Over several
// runs, the engine's garbage collected between them.
void tst_ScriptEngineSetup::hostileElementsOfLongArrays()
{
    QFETCH(QString, getter);
    QFETCH(QString, result);
    QFETCH(int, runs);
    SetUpEngine e;
    const QString program = QStringLiteral(
        "var long = []; for (var i = 0; i < 64; ++i) long[i] = i; "
        "var hostile = { get: function () { %1 } }; "
        "Object.defineProperty(long, 40, hostile); Object.defineProperty(long, 41, hostile); "
        "function tried(f, read) { try { var items = read(f()); return items.length + ' ' + items[40]; } "
        "catch (x) { return String(x); } } "
        "[tried(function () { return long.join(); }, function (t) { return t.split(','); }), "
        "tried(function () { return JSON.stringify(long); }, JSON.parse)].join('|')")
                                .arg(getter);
    for (int run = 0; run < runs; ++run) {
        QCOMPARE(e.run(program), result);
        e.engine.collectGarbage();
    }
}

QTEST_MAIN(tst_ScriptEngineSetup)
#include "tst_scriptenginesetup.moc"
