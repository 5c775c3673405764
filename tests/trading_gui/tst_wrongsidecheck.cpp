// The wrong-side gate's judgement of one rate: for a buy and a sell, a stop, a limit and both
// kinds of entry rate below, at and above the price it is compared with. A rate at the price
// is on the wrong side (the broker fills at equality); the pegs of the tickets and the
// basket (pips from the fill) keep their own rule, where 0 pips is no stop at all.

#include <QLocale>
#include <QtTest>

#include "trading_gui/wrongsidecheck.h"

using wrongside::Rate;

Q_DECLARE_METATYPE(wrongside::Rate)

class tst_wrongsidecheck : public QObject
{
    Q_OBJECT

private slots:
    void rateAgainstItsReference_data();
    void rateAgainstItsReference();
};

void tst_wrongsidecheck::rateAgainstItsReference_data()
{
    QTest::addColumn<Rate>("kind");
    QTest::addColumn<bool>("buy");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("entryRate");
    QTest::addColumn<QString>("problem");

    // Bid 1.46491, ask 1.46499. A buy closes at the bid and fills at the ask, a sell the
    // other way round.
    const auto row = [](const char *name, Rate kind, bool buy, double rate, const QString &problem) {
        QTest::newRow(name) << kind << buy << rate << 0.0 << problem;
    };
    const QString closes = QStringLiteral(": the trade would close at once.");
    const QString fills = QStringLiteral(": the order would fill at once.");

    row("buy stop below the bid", Rate::Stop, true, 1.4649, QString());
    row("buy stop at the bid", Rate::Stop, true, 1.46491, "The stop 1.46491 is at the bid 1.46491" + closes);
    row("buy stop above the bid", Rate::Stop, true, 1.46495, "The stop 1.46495 is above the bid 1.46491" + closes);
    row("buy limit below the bid", Rate::Limit, true, 1.4649, "The limit 1.46490 is below the bid 1.46491" + closes);
    row("buy limit at the bid", Rate::Limit, true, 1.46491, "The limit 1.46491 is at the bid 1.46491" + closes);
    row("buy limit above the bid", Rate::Limit, true, 1.46495, QString());
    row("sell stop below the ask", Rate::Stop, false, 1.46495, "The stop 1.46495 is below the ask 1.46499" + closes);
    row("sell stop at the ask", Rate::Stop, false, 1.46499, "The stop 1.46499 is at the ask 1.46499" + closes);
    row("sell stop above the ask", Rate::Stop, false, 1.465, QString());
    row("sell limit below the ask", Rate::Limit, false, 1.46495, QString());
    row("sell limit at the ask", Rate::Limit, false, 1.46499, "The limit 1.46499 is at the ask 1.46499" + closes);
    row("sell limit above the ask", Rate::Limit, false, 1.465, "The limit 1.46500 is above the ask 1.46499" + closes);

    row("buy limit entry below the ask", Rate::LimitEntry, true, 1.46495, QString());
    row("buy limit entry at the ask", Rate::LimitEntry, true, 1.46499,
        "The limit entry rate 1.46499 is at the ask 1.46499" + fills);
    row("buy limit entry above the ask", Rate::LimitEntry, true, 1.465,
        "The limit entry rate 1.46500 is above the ask 1.46499" + fills);
    row("buy stop entry below the ask", Rate::StopEntry, true, 1.46495,
        "The stop entry rate 1.46495 is below the ask 1.46499" + fills);
    row("buy stop entry at the ask", Rate::StopEntry, true, 1.46499,
        "The stop entry rate 1.46499 is at the ask 1.46499" + fills);
    row("buy stop entry above the ask", Rate::StopEntry, true, 1.465, QString());
    row("sell limit entry below the bid", Rate::LimitEntry, false, 1.4649,
        "The limit entry rate 1.46490 is below the bid 1.46491" + fills);
    row("sell limit entry at the bid", Rate::LimitEntry, false, 1.46491,
        "The limit entry rate 1.46491 is at the bid 1.46491" + fills);
    row("sell limit entry above the bid", Rate::LimitEntry, false, 1.46495, QString());
    row("sell stop entry below the bid", Rate::StopEntry, false, 1.4649, QString());
    row("sell stop entry at the bid", Rate::StopEntry, false, 1.46491,
        "The stop entry rate 1.46491 is at the bid 1.46491" + fills);
    row("sell stop entry above the bid", Rate::StopEntry, false, 1.46495,
        "The stop entry rate 1.46495 is above the bid 1.46491" + fills);

    // A rate made by arithmetic (1.4649 and one pip) a hair above the bid it stands at.
    row("buy stop a float's noise above the bid", Rate::Stop, true, 1.4649 + 0.00001,
        "The stop 1.46491 is at the bid 1.46491" + closes);

    // An entry order's stop and limit against its own rate.
    const QString opens = QStringLiteral(": the trade would close as soon as it opens.");
    QTest::newRow("buy entry's stop below its rate") << Rate::Stop << true << 1.45 << 1.46 << QString();
    QTest::newRow("buy entry's stop at its rate")
        << Rate::Stop << true << 1.46 << 1.46 << "The stop 1.46000 is at the entry rate 1.46000" + opens;
    QTest::newRow("sell entry's limit at its rate")
        << Rate::Limit << false << 1.46 << 1.46 << "The limit 1.46000 is at the entry rate 1.46000" + opens;
    QTest::newRow("sell entry's limit below its rate") << Rate::Limit << false << 1.45 << 1.46 << QString();

    // Pegs: pips from the fill, never at it.
    QTest::newRow("buy's stop peg of 0 pips") << Rate::StopPips << true << 0.0 << 0.0 << QString();
    QTest::newRow("buy's stop peg of -20 pips") << Rate::StopPips << true << -20.0 << 0.0 << QString();
    QTest::newRow("buy's stop peg of +3 pips")
        << Rate::StopPips << true << 3.0 << 0.0
        << "The stop of 3 pips is above the buy's fill: the trade would close as soon as it opens.";
}

void tst_wrongsidecheck::rateAgainstItsReference()
{
    QFETCH(Rate, kind);
    QFETCH(bool, buy);
    QFETCH(double, rate);
    QFETCH(double, entryRate);
    QFETCH(QString, problem);
    const wrongside::Reference reference{1.46491, 1.46499, entryRate};
    QCOMPARE(wrongside::problem(kind, buy, rate, reference, 5, QLocale::c()), problem);
}

QTEST_MAIN(tst_wrongsidecheck)
#include "tst_wrongsidecheck.moc"
