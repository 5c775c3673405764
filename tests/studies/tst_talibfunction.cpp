// The TA-Lib wrapper: the function table as TA-Lib builds it, descriptions, binding by
// pointer with the input-size rule, runs and their failures. Results are checked against
// values computed here independently (simple average, Wilder's RSI), never against TA-Lib
// itself.

#include <QSignalSpy>
#include <QtTest>

#include <ta_libc.h>

#include <cmath>
#include <memory>

#include "studies/talib/tacustominfo.h"
#include "studies/talib/tafunction.h"
#include "studies/talib/talib.h"

namespace {

// Builds a fixed, repeatable price path: a sine step plus a jump between -1.5 and 1.5 taken from
// the remainder of i * 37 by 11. With start 100 the first step is 0 + (0 - 5) * 0.3, so values[0]
// is 98.5 and not the start itself. The same arguments give the same values, and a shorter walk
// equals the beginning of a longer one from the same start.
QVector<double> walk(int n, double start = 100.0)
{
    QVector<double> values(n);
    double x = start;
    for (int i = 0; i < n; ++i) {
        x += std::sin(i * 0.7) * 2.0 + ((i * 37) % 11 - 5) * 0.3;
        values[i] = x;
    }
    return values;
}

// Counts the functions group by group through TA-Lib's string tables, a path of its own
// beside the enumeration under test.
int tableFunctionCount()
{
    // This helper calls TA-Lib's C functions directly, without a TALib object, so it sees to the
    // initialisation itself before the first table is asked for.
    taLibInitialise();
    TA_StringTable *groups = nullptr;
    // -1 can equal no list size, so a failed table lookup makes the comparison in the caller fail
    // instead of passing as an empty table.
    if (TA_GroupTableAlloc(&groups) != TA_SUCCESS)
        return -1;
    int count = 0;
    for (unsigned int g = 0; g < groups->size; ++g) {
        TA_StringTable *functions = nullptr;
        // A group whose function table cannot be had adds nothing, which leaves the total short
        // and shows up as a mismatch with the enumeration. A table that was handed out is freed
        // inside this branch, while the group table stays alive because its strings name the
        // groups still to come.
        if (TA_FuncTableAlloc(groups->string[g], &functions) == TA_SUCCESS) {
            count += int(functions->size);
            TA_FuncTableFree(functions);
        }
    }
    TA_GroupTableFree(groups);
    return count;
}

// Makes a runner ready for binding. Both the library object and the description are gone once this
// returns, so the tests depend on TAFunction keeping for itself whatever it needs from the
// description. An unknown name would pass null on to the constructor, which gives a function whose
// exec() fails.
std::unique_ptr<TAFunction> function(const QString &name)
{
    TALib library;
    std::unique_ptr<TAFuncInfo> info(library.functionInfo(name));
    return std::make_unique<TAFunction>(info.get());
}

} // namespace

// Qt Test runs these slots one after another and, where a slot has a _data partner, calls that
// first and then repeats the slot for each row. The class has no members to carry state, so each
// test builds its own library and functions.
class TestTaLibFunction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enumeratesTheBuiltTable();
    void describesFunctions_data();
    void describesFunctions();
    void unknownNames();
    void parameterDescriptions();
    void listLookups();
    void inputSizeRule_data();
    void inputSizeRule();
    void matchesIndependentValues();
    void integerOutputFillsOnlyIntegers();
    void refusesRunsBeyondTheBoundInput_data();
    void refusesRunsBeyondTheBoundInput();
    void refusesARunWithAnInputLeftFromTheLastRun();
    void badOptionalValueFailsWithTaLibTexts();
};

void TestTaLibFunction::enumeratesTheBuiltTable()
{
    TALib library;
    QStringList names;
    QStringList groups;
    // Sender and receiver live in the same thread, so the lambda runs inside enumFunctions() and
    // both lists are complete when that call returns. The receiver owns each description it is
    // handed, hence the delete after the name and group have been copied out.
    connect(&library, &TALib::funcEnumerated, this, [&](TAFuncInfo *info) {
        names << info->name();
        // Keeps the groups in the order of their first appearance, so groups.first() below is the
        // group of the first function enumerated.
        if (!groups.contains(info->group()))
            groups << info->group();
        delete info;
    });
    library.enumFunctions();
    // The fetched sources' own table: it opens with ACCBANDS, before ACOS.
    QCOMPARE(names.value(0), QStringLiteral("ACCBANDS"));
    QCOMPARE(names.value(1), QStringLiteral("ACOS"));
    QCOMPARE(names.size(), tableFunctionCount());
    // Guards against both ways of counting being short in the same manner, which the equality
    // above would let through.
    QVERIFY(names.size() > 150);
    // Table order: by first letter, alphabetical inside each letter.
    for (int i = 1; i < names.size(); ++i)
        QVERIFY2(names.at(i - 1).at(0) <= names.at(i).at(0), qPrintable(names.at(i)));
    QCOMPARE(groups.size(), 10);
    QCOMPARE(groups.first(), QStringLiteral("Overlap Studies"));
}

// An empty group marks a name the library must not know. The test then checks the failed lookup
// and ignores the remaining columns of that row.
void TestTaLibFunction::describesFunctions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("optInputs");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<int>("studyFlags"); // the overlay and candlestick bits of TA-Lib's flags

    QTest::newRow("SMA") << "SMA" << "Overlap Studies" << "Simple Moving Average" << 1 << 1
                         << QStringList{"outReal"} << TA_FUNC_FLG_OVERLAP;
    QTest::newRow("MACD") << "MACD" << "Momentum Indicators" << "Moving Average Convergence/Divergence" << 1 << 3
                          << QStringList{"outMACD", "outMACDSignal", "outMACDHist"} << 0;
    QTest::newRow("BBANDS") << "BBANDS" << "Overlap Studies" << "Bollinger Bands" << 1 << 4
                            << QStringList{"outRealUpperBand", "outRealMiddleBand", "outRealLowerBand"}
                            << TA_FUNC_FLG_OVERLAP;
    QTest::newRow("engulfing") << "CDLENGULFING" << "Pattern Recognition" << "Engulfing Pattern" << 1 << 0
                               << QStringList{"outInteger"} << TA_FUNC_FLG_CANDLESTICK;
    // Names are matched with their case: "SMA" is found, "sma" is not.
    QTest::newRow("lower case") << "sma" << QString() << QString() << 0 << 0 << QStringList() << 0;
}

void TestTaLibFunction::describesFunctions()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, hint);
    QFETCH(int, inputs);
    QFETCH(int, optInputs);
    QFETCH(QStringList, outputs);
    QFETCH(int, studyFlags);

    TALib library;
    // functionInfo() returns a new object that belongs to the caller, or null for an unknown name;
    // the unique_ptr covers both.
    std::unique_ptr<TAFuncInfo> info(library.functionInfo(name));
    QCOMPARE(library.hasFunction(name), !group.isEmpty());
    if (group.isEmpty()) {
        QVERIFY(!info);
        return;
    }
    QVERIFY(info);
    QCOMPARE(info->name(), name);
    QCOMPARE(info->group(), group);
    QCOMPARE(info->hint(), hint);
    QCOMPARE(info->inputCount(), inputs);
    QCOMPARE(info->optInputCount(), optInputs);
    QCOMPARE(info->optInputInfos().size(), optInputs);
    QStringList names;
    for (int i = 0; i < info->outputCount(); ++i)
        names << info->outputParamInfo(i).name();
    QCOMPARE(names, outputs);
    // The mask hides the other flag bits, so the 0 in the MACD row means neither overlay nor
    // candlestick, not that the function has no flags.
    QCOMPARE(info->flags() & (TA_FUNC_FLG_OVERLAP | TA_FUNC_FLG_CANDLESTICK), studyFlags);
    // Indexes outside the range give a null description instead of reading past the table. For SMA
    // with its one output, -1 and 1 are both refused while 0 is valid.
    QVERIFY(info->outputParamInfo(-1).isNull());
    QVERIFY(info->outputParamInfo(info->outputCount()).isNull());
    QVERIFY(info->inputParamInfo(inputs).isNull());
    QVERIFY(!info->inputParamInfo(0).isNull());

    // A copy owns copies of the optional-input descriptions: dropping the original leaves
    // them readable.
    auto copy = std::make_unique<TAFuncInfo>(*info);
    info.reset();
    QCOMPARE(copy->optInputInfos().size(), optInputs);
    if (optInputs > 0)
        QVERIFY(!copy->optInputParamInfo(0).displayName().isEmpty());
}

void TestTaLibFunction::unknownNames()
{
    TALib library;
    QVERIFY(!library.functionInfo(QStringLiteral("NOPE")));
    QVERIFY(!library.hasFunction(QString()));
    // A function built from null can still be used: exec() reports failure and funcInfo()
    // describes something with no outputs, so a loop over the outputs simply does nothing.
    TAFunction none(nullptr);
    QVERIFY(!none.exec());
    QCOMPARE(none.funcInfo().outputCount(), 0);
}

void TestTaLibFunction::parameterDescriptions()
{
    TALib library;
    std::unique_ptr<TAFuncInfo> sma(library.functionInfo(QStringLiteral("SMA")));
    const TAOptInputParamInfo period = sma->optInputParamInfo(0);
    QCOMPARE(period.name(), QStringLiteral("optInTimePeriod"));
    QCOMPARE(period.displayName(), QStringLiteral("Time Period"));
    // The type tells which of the accessors has something to point at. An integer range fills
    // integerRange() and leaves realRange() null, so the type or the pointer has to be checked
    // before reading the limits.
    QCOMPARE(period.type(), int(TA_OptInput_IntegerRange));
    // The default comes as a double even though the parameter takes whole numbers.
    QCOMPARE(period.defaultValue(), 30.0);
    QVERIFY(period.integerRange());
    QVERIFY(!period.realRange());
    QCOMPARE(period.integerRange()->min, 2);

    std::unique_ptr<TAFuncInfo> ma(library.functionInfo(QStringLiteral("MA")));
    const TAOptInputParamInfo maType = ma->optInputParamInfo(1);
    QCOMPARE(maType.displayName(), QStringLiteral("MA Type"));
    QCOMPARE(maType.type(), int(TA_OptInput_IntegerList));
    // A lower bound rather than an exact count, so a TA-Lib offering further average types still
    // passes.
    QVERIFY(maType.integerList()->nbElement >= 9);

    std::unique_ptr<TAFuncInfo> atr(library.functionInfo(QStringLiteral("ATR")));
    const TAInputParamInfo prices = atr->inputParamInfo(0);
    QCOMPARE(prices.type(), TA_Input_Price);
    // A price input is a single input slot whose flags name the series it reads, here three of
    // them. Code that counts inputs therefore must not take the count for the number of series.
    QCOMPARE(prices.flags(), TA_IN_PRICE_HIGH | TA_IN_PRICE_LOW | TA_IN_PRICE_CLOSE);
}

void TestTaLibFunction::listLookups()
{
    static const TA_IntegerDataPair ints[] = {{0, "a"}, {3, "b"}, {3, "c"}};
    const TA_IntegerList intList = {ints, 3};
    // The first match wins: 3 stands at positions 1 and 2, and 1 is returned. A value that is not
    // in the list gives the number of elements, as 7 does with 3 below, so callers have to compare
    // the result with the count before using it as an index.
    QCOMPARE(integerListIndex(&intList, 3), 1);
    QCOMPARE(integerListIndex(&intList, 7), 3);
    // The array still begins with the value 0, but the count says it is empty. The lookup must go
    // by the count, and its result 0 here means "not found", not "first element".
    const TA_IntegerList emptyInts = {ints, 0};
    QCOMPARE(integerListIndex(&emptyInts, 0), 0);

    static const TA_RealDataPair reals[] = {{0.5, "half"}, {0.0, "none"}, {1e-13, "tiny"}};
    const TA_RealList realList = {reals, 3};
    // 0 is found although a plain fuzzy comparison never matches zero.
    QCOMPARE(realListIndex(&realList, 0.0), 1);
    // Values that differ only by rounding count as equal: 1e-14 beside 0.5 is far below what a
    // fuzzy comparison of doubles tells apart.
    QCOMPARE(realListIndex(&realList, 0.5 + 1e-14), 0);
    QCOMPARE(realListIndex(&realList, 2.0), 3);
}

// Each length is one binding to the same input, made in the order given. The smallest length since
// the last run decides, not the latest: 80 then 100 stays at 80.
void TestTaLibFunction::inputSizeRule_data()
{
    QTest::addColumn<QVector<int>>("lengths");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("runs");

    QTest::newRow("100 then 80") << QVector<int>{100, 80} << 80 << true;
    QTest::newRow("80 then 100") << QVector<int>{80, 100} << 80 << true;
    QTest::newRow("one series") << QVector<int>{50} << 50 << true;
    // An empty binding is a binding of length 0, not "nothing bound": it wins.
    QTest::newRow("empty then 40") << QVector<int>{0, 40} << 0 << false;
    QTest::newRow("40 then empty") << QVector<int>{40, 0} << 0 << false;
}

void TestTaLibFunction::inputSizeRule()
{
    QFETCH(QVector<int>, lengths);
    QFETCH(int, size);
    QFETCH(bool, runs);

    auto sma = function(QStringLiteral("SMA"));
    sma->setOptInput(0, 5);
    // The series are kept here until the run is over because a binding holds only a pointer.
    // Passing walk(n) straight to setInputReal() would leave it pointing at freed memory.
    QVector<QVector<double>> series;
    for (int n : lengths)
        series << walk(n);
    QCOMPARE(sma->inputSize(), 0);
    // qAsConst and the reference keep the loop from detaching or copying, so the pointers bound
    // are those of the buffers held in series.
    for (const QVector<double> &values : qAsConst(series))
        sma->setInputReal(0, values);
    // Were this binding counted, the size would drop to 10 in the rows with longer series. The
    // temporary may die at once because nothing keeps its address.
    sma->setInputReal(1, walk(10)); // no such input: ignored
    QCOMPARE(sma->inputSize(), size);
    QCOMPARE(sma->exec(), runs);
    if (runs) {
        // An average over 5 values has its first result at the fifth one, so 80 values give 76.
        // The run also uses up the bindings, which is why the input size is back at 0 afterwards.
        QCOMPARE(sma->outNbElement(), size - 4);
        QCOMPARE(sma->inputSize(), 0);
    }
}

void TestTaLibFunction::matchesIndependentValues()
{
    const QVector<double> closes = walk(100);

    auto sma = function(QStringLiteral("SMA"));
    sma->setOptInput(0, 30.0); // a double for an integer input, as the dialog writes it
    sma->setInputReal(0, closes);
    QVERIFY2(sma->exec(), qPrintable(sma->errorString()));
    // The first average over 30 values covers 0 to 29 and so belongs to index 29; 100 - 29 leaves
    // 71 results. Output k averages the closes k to k + 29.
    QCOMPARE(sma->outBegIdx(), 29);
    QCOMPARE(sma->outNbElement(), 71);
    for (int k = 0; k < sma->outNbElement(); ++k) {
        double sum = 0.0;
        for (int j = k; j < k + 30; ++j)
            sum += closes.at(j);
        QVERIFY(std::abs(sma->output(0).first.at(k) - sum / 30.0) < 1e-9);
    }
    // An output is a pair of lists, reals first and integers second, and a function fills the one
    // that fits its output type.
    QVERIFY(sma->output(0).second.isEmpty());

    auto rsi = function(QStringLiteral("RSI"));
    rsi->setOptInput(0, 14);
    rsi->setInputReal(0, closes);
    QVERIFY(rsi->exec());
    QCOMPARE(rsi->outBegIdx(), 14);
    double gain = 0.0;
    double loss = 0.0;
    // The seed is the plain average of the first 14 changes. These need the closes 0 to 14, which
    // is why the first RSI value belongs to index 14.
    for (int i = 1; i <= 14; ++i) {
        const double d = closes.at(i) - closes.at(i - 1);
        (d > 0 ? gain : loss) += std::abs(d);
    }
    gain /= 14.0;
    loss /= 14.0;
    for (int i = 14; i < closes.size(); ++i) {
        // The value at index 14 uses the seed as it is. From 15 on, the old average weighs 13
        // parts and the new change one part of 14, so skipping this condition would count the
        // change at 14 twice.
        if (i > 14) {
            const double d = closes.at(i) - closes.at(i - 1);
            gain = (gain * 13.0 + std::max(d, 0.0)) / 14.0;
            loss = (loss * 13.0 + std::max(-d, 0.0)) / 14.0;
        }
        // Equal to the usual 100 - 100 / (1 + gain / loss), but without dividing by the loss
        // alone, which may be 0.
        const double expected = 100.0 * gain / (gain + loss);
        QVERIFY2(std::abs(rsi->output(0).first.at(i - 14) - expected) < 1e-6, qPrintable(QString::number(i)));
    }

    // A second run without binding again fails with TA-Lib's texts and reads nothing.
    QVERIFY(!rsi->exec());
    QCOMPARE(rsi->retCode(), int(TA_OUT_OF_RANGE_END_INDEX));
    // The message is a description followed by the code's name in brackets. With the check below,
    // that it does not begin with the blank, this proves the description is not empty.
    QVERIFY(rsi->errorString().endsWith(QStringLiteral(" (TA_OUT_OF_RANGE_END_INDEX)")));
    QVERIFY(!rsi->errorString().startsWith(QLatin1Char(' ')));
}

void TestTaLibFunction::integerOutputFillsOnlyIntegers()
{
    auto engulfing = function(QStringLiteral("CDLENGULFING"));
    TACandles bars;
    const QVector<double> closes = walk(60);
    for (int i = 0; i < closes.size(); ++i)
        bars.append(TACandle{closes.at(i) - 1.0, closes.at(i) + 2.0, closes.at(i) - 2.0, closes.at(i), 10.0, 0.0,
                             double(i) * 60000.0});
    engulfing->setInputPrice(0, bars);
    QCOMPARE(engulfing->inputSize(), 60);
    QVERIFY(engulfing->exec());
    // The list is as long as the input, although a pattern that looks back at the bar before
    // cannot have a result for bar 0. Readers must take outNbElement() as the number of valid
    // entries, not the size of the list.
    QCOMPARE(engulfing->output(0).second.size(), 60);
    QVERIFY(engulfing->output(0).first.isEmpty());
}

// The rows assume 50 bound values, so 49 is the last index allowed and 50 is already refused. When
// the end lies before the start, as in 20 to 10, the end is the one reported.
void TestTaLibFunction::refusesRunsBeyondTheBoundInput_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("code");

    QTest::newRow("negative start") << -1 << 10 << int(TA_OUT_OF_RANGE_START_INDEX);
    QTest::newRow("end at the size") << 0 << 50 << int(TA_OUT_OF_RANGE_END_INDEX);
    QTest::newRow("end far beyond") << 0 << 1000000 << int(TA_OUT_OF_RANGE_END_INDEX);
    QTest::newRow("end before start") << 20 << 10 << int(TA_OUT_OF_RANGE_END_INDEX);
}

// Run under the sanitizer build these would report any read or write past the 50 values.
void TestTaLibFunction::refusesRunsBeyondTheBoundInput()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, code);

    auto ema = function(QStringLiteral("EMA"));
    const QVector<double> closes = walk(50);
    ema->setInputReal(0, closes);
    QVERIFY(!ema->exec(start, end));
    QCOMPARE(ema->retCode(), code);
    QVERIFY(!ema->errorString().isEmpty());
    // The binding still holds: a run inside it succeeds.
    QVERIFY(ema->exec(0, 49));
}

// Each run binds its inputs anew: TA-Lib still holds the pointer of the last run's second
// input, 50 values long, and a run over 5,000 values bound on the first input alone would
// read that one far past its end.
void TestTaLibFunction::refusesARunWithAnInputLeftFromTheLastRun()
{
    auto correl = function(QStringLiteral("CORREL"));
    // The rest of the test has a meaning only with two inputs, because it leaves the second one
    // unbound.
    QCOMPARE(correl->funcInfo().inputCount(), 2);
    const QVector<double> shortA = walk(50);
    const QVector<double> shortB = walk(50, 90.0);
    correl->setInputReal(0, shortA);
    correl->setInputReal(1, shortB);
    QVERIFY2(correl->exec(), qPrintable(correl->errorString()));

    const QVector<double> longA = walk(5000);
    correl->setInputReal(0, longA);
    // The size counts bindings made since the last run. The 50 values of the earlier run no longer
    // limit it, so the size alone would not reveal the missing second input.
    QCOMPARE(correl->inputSize(), 5000);
    QVERIFY(!correl->exec());
    QCOMPARE(correl->retCode(), int(TA_INPUT_NOT_ALL_INITIALIZE));
    // The range 0 to 49 would fit even the old 50 values, yet the run is refused: what counts is
    // whether an input was bound anew, not whether the range fits.
    QVERIFY(!correl->exec(0, 49));
    QCOMPARE(correl->retCode(), int(TA_INPUT_NOT_ALL_INITIALIZE));

    // Both bound again: the run goes through.
    const QVector<double> longB = walk(5000, 90.0);
    // The first input is not bound again here. A refused run leaves the bindings in place, whereas
    // a completed one uses them up.
    correl->setInputReal(1, longB);
    QVERIFY2(correl->exec(), qPrintable(correl->errorString()));
    // The first index plus the number of results equals the number of values, so the last result
    // belongs to the last value.
    QCOMPARE(correl->outBegIdx() + correl->outNbElement(), 5000);
}

void TestTaLibFunction::badOptionalValueFailsWithTaLibTexts()
{
    auto sma = function(QStringLiteral("SMA"));
    sma->setOptInput(0, 1); // below the range's minimum of 2
    const QVector<double> closes = walk(40);
    sma->setInputReal(0, closes);
    QVERIFY(!sma->exec());
    QCOMPARE(sma->errorString(), QStringLiteral("A parameter is out of range (TA_BAD_PARAM)"));

    // MACD's and MACDFIX's declared range starts at a signal period of 1, which TA-Lib's own
    // signal average cannot take (under the sanitizer build it reads before its buffer).
    auto macd = function(QStringLiteral("MACD"));
    // Input 2 is the signal period; the fast and slow periods are left unset. The run with 2 below
    // shows that 1 alone causes the refusal.
    macd->setOptInput(2, 1);
    macd->setInputReal(0, closes);
    QVERIFY(!macd->exec());
    QCOMPARE(macd->retCode(), int(TA_BAD_PARAM));
    macd->setOptInput(2, 2);
    macd->setInputReal(0, closes);
    QVERIFY2(macd->exec(), qPrintable(macd->errorString()));
    auto macdFix = function(QStringLiteral("MACDFIX"));
    // The signal period is at index 0 here, not at 2 as for MACD.
    macdFix->setOptInput(0, 1);
    macdFix->setInputReal(0, closes);
    QVERIFY(!macdFix->exec());
    QCOMPARE(macdFix->retCode(), int(TA_BAD_PARAM));

    // A function with two inputs refuses to run with one of them left unbound.
    auto correl = function(QStringLiteral("CORREL"));
    correl->setInputReal(0, closes);
    QVERIFY(!correl->exec());
    QCOMPARE(correl->retCode(), int(TA_INPUT_NOT_ALL_INITIALIZE));
    correl->setInputReal(1, closes);
    QVERIFY(correl->exec());
}

// Nothing here needs a window, so the test runs with a core application and no display.
QTEST_GUILESS_MAIN(TestTaLibFunction)
#include "tst_talibfunction.moc"
