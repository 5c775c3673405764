// The quote maker skeleton every exchange shares: owner lists and the change test.

#include <QTest>

#include <limits>

#include "exchanges/adapters/common/quotemaker.h"

using cxdata::QuoteMaker;

class tst_quotemaker : public QObject
{
    Q_OBJECT

private slots:
    void ownerLists();
    void samePrice_data();
    void samePrice();
};

// addQuoteSubscriber() and removeQuoteSubscriber() return how many owners the symbol has
// afterwards. Adding owner 1 to A twice therefore gives 1 both times, while a second owner brings
// B to 2.
void tst_quotemaker::ownerLists()
{
    QuoteMaker maker(nullptr);
    QCOMPARE(maker.addQuoteSubscriber(QStringLiteral("A"), 1), 1);
    QCOMPARE(maker.addQuoteSubscriber(QStringLiteral("A"), 1), 1);
    QCOMPARE(maker.addQuoteSubscriber(QStringLiteral("B"), 1), 1);
    QCOMPARE(maker.addQuoteSubscriber(QStringLiteral("C"), 1), 1);
    QCOMPARE(maker.addQuoteSubscriber(QStringLiteral("B"), 2), 2);

    // The symbols left without owners, in symbol order; B keeps its other owner.
    QCOMPARE(maker.removeQuoteOwner(1), (QStringList{"A", "C"}));
    QVERIFY(maker.hasQuoteSubscribers(QStringLiteral("B")));
    // Owner 3 never subscribed to B, so removing it changes nothing and owner 2 remains.
    QCOMPARE(maker.removeQuoteSubscriber(QStringLiteral("B"), 3), 1);
    QCOMPARE(maker.removeQuoteSubscriber(QStringLiteral("B"), 2), 0);
    QVERIFY(!maker.hasQuoteSubscribers(QStringLiteral("B")));
    // Removing from a symbol that has no owners left is allowed and gives 0 again.
    QCOMPARE(maker.removeQuoteSubscriber(QStringLiteral("B"), 2), 0);
}

// The tolerance lies between the 11th and 13th digit: around 1.0 a difference of 1e-13 is the same
// price, 1e-11 is not. Against zero even 1e-9 counts as a change.
void tst_quotemaker::samePrice_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal") << 13560.01 << 13560.01 << true;
    QTest::newRow("13th digit") << 1.0 << 1.0 + 1e-13 << true;
    QTest::newRow("11th digit") << 1.0 << 1.0 + 1e-11 << false;
    QTest::newRow("zero and absent") << 0.0 << 0.0 << true;
    QTest::newRow("zero and a price") << 0.0 << 1e-9 << false;
    QTest::newRow("sign") << -1.0 << 1.0 << false;
}

void tst_quotemaker::samePrice()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, same);
    QCOMPARE(QuoteMaker::isSamePrice(a, b), same);
    // The swapped call shows that the result does not depend on which price is the old one.
    QCOMPARE(QuoteMaker::isSamePrice(b, a), same);
}

QTEST_GUILESS_MAIN(tst_quotemaker)
#include "tst_quotemaker.moc"
