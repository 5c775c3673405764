// The one rule for the decimals of a symbol's prices: the tick size where the feed reports
// one, raised by prices that move in finer steps, the prices alone where no tick is known.

#include <QtTest>

#include <cmath>
#include <limits>

#include "marketdata/pricedigits.h"

using namespace cxdata::marketdata;

class tst_pricedigits : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void tickAndPricesArriveInAnyOrder();
};

void tst_pricedigits::rule_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("tickSize");
    QTest::addColumn<QVector<double>>("prices");
    QTest::addColumn<int>("digits");

    // The tick alone: the decimals that write one tick exactly.
    QTest::newRow("cent tick, no prices") << 0.01 << QVector<double>{} << 2;
    QTest::newRow("five-place tick") << 0.00001 << QVector<double>{} << 5;
    QTest::newRow("quarter tick") << 0.25 << QVector<double>{} << 2;
    QTest::newRow("whole tick") << 1.0 << QVector<double>{} << 0;
    QTest::newRow("tick of ten") << 10.0 << QVector<double>{} << 0;
    QTest::newRow("nothing known") << 0.0 << QVector<double>{} << -1;

    // Prices on the tick's steps keep its digits; mid prices half a tick apart do not push
    // a large price past six significant digits.
    QTest::newRow("prices on the tick") << 0.01 << QVector<double>{6500.37, 6501.0, 6499.5} << 2;
    QTest::newRow("mid of a large price") << 0.01 << QVector<double>{6500.125} << 2;
    QTest::newRow("forex mid") << 0.00001 << QVector<double>{1.123455, 1.12346} << 5;
    QTest::newRow("coarse prices, fine tick") << 0.00001 << QVector<double>{1.12} << 5;

    // A tick coarser than the prices' steps: the prices raise the digits.
    QTest::newRow("small price, cent tick") << 0.01 << QVector<double>{0.2512, 0.2534, 0.2498, 0.25} << 4;
    QTest::newRow("low price in thousandths") << 0.01 << QVector<double>{2.352, 2.35, 2.348} << 3;
    QTest::newRow("noise stops at six significant digits") << 0.01 << QVector<double>{0.251234567891} << 6;
    QTest::newRow("price passed through a float") << 0.01 << QVector<double>{double(0.2512f)} << 4;
    QTest::newRow("sum of tenths") << 0.0 << QVector<double>{0.1 + 0.2} << 1;
    QTest::newRow("negative price") << 0.01 << QVector<double>{-0.2512} << 4;
    QTest::newRow("tiny price caps at eight") << 0.0 << QVector<double>{0.000000012345} << 8;

    // No tick size: the prices alone decide.
    QTest::newRow("no tick, cents") << 0.0 << QVector<double>{101.25, 101.5} << 2;
    QTest::newRow("no tick, whole") << 0.0 << QVector<double>{6500.0} << 0;
    // Alone they count up to eight significant digits: a large price keeps its cents.
    QTest::newRow("no tick, cents of a large price") << 0.0 << QVector<double>{42000.5, 42001.25} << 2;
    QTest::newRow("cent tick, same prices") << 0.01 << QVector<double>{42000.5, 42001.25} << 2;
    QTest::newRow("no tick, noise stops at eight") << 0.0 << QVector<double>{0.251234567891} << 8;

    // A tick size that says nothing is no tick size; prices that say nothing are skipped.
    QTest::newRow("negative tick") << -0.01 << QVector<double>{1.5} << 1;
    QTest::newRow("tick not a number") << nan << QVector<double>{} << -1;
    QTest::newRow("infinite tick") << inf << QVector<double>{2.25} << 2;
    QTest::newRow("zero, nan and infinite prices") << 0.01 << QVector<double>{0.0, nan, inf, -inf} << 2;
}

void tst_pricedigits::rule()
{
    QFETCH(double, tickSize);
    QFETCH(QVector<double>, prices);
    QFETCH(int, digits);
    QCOMPARE(priceDigits(tickSize, prices), digits);

    // One price at a time gives the same as all at once.
    PriceDigits rule;
    rule.setTickSize(tickSize);
    for (const double price : prices)
        rule.addPrice(price);
    QCOMPARE(rule.digits(), digits);
}

void tst_pricedigits::tickAndPricesArriveInAnyOrder()
{
    PriceDigits rule;
    rule.addPrice(0.2512);
    QCOMPARE(rule.digits(), 4);
    rule.setTickSize(0.01);
    QCOMPARE(rule.digits(), 4);
    QVERIFY(rule.hasTickSize());

    // A new series forgets its prices, not the tick.
    rule.clearPrices();
    QCOMPARE(rule.digits(), 2);
    rule.addPrice(6500.5);
    QCOMPARE(rule.digits(), 2);

    // Another symbol without a tick size: its prices alone.
    rule.setTickSize(0.0);
    QVERIFY(!rule.hasTickSize());
    QCOMPARE(rule.digits(), 1);
}

QTEST_GUILESS_MAIN(tst_pricedigits)
#include "tst_pricedigits.moc"
