// What the real broker program (broker type 0) lets through to its demo broker, on a real X
// server (Xvfb), driven with keys and the mouse (xdotool) and judged by what the demo broker
// says it received (its lines on the program's error output). One account, an empty book.
//
// In order, as a user does it:
// 1. the Order Entry ticket (Alt+W, E, O) with an amount of 0, then of 147,300 K (above the
//    broker's maximum of 50,000 K): Sell sends nothing;
// 2. the same ticket, a buy limit entry 20 pips above the ask: the program asks first
//    ("Wrong Side of the Market"); No (Return, the default) sends nothing, Yes sends the order
//    at that rate, which fills at once into a trade;
// 3. the same ticket, a buy limit entry 100 pips under the bid with its stop 30 pips under its
//    rate; then the blotter's order row menu, Edit Stop Order..., OK: the dialog opens with the
//    order's own stop and sends it as an edit of the entry order, never for a trade id;
// 4. the blotter shown again, its Trades tab, the trade row's menu, Change Stop to Market >
//    Minus 10 Pips, clicked seconds after the menu opened: the stop sent is the rate the label
//    showed then (the ask when the menu opened, less 10 pips), not the one of the later market.
//    The demo walk is a function of the clock, so the test reads it to open the menu at a
//    moment whose ask stands still for a while and differs from the ask a few seconds later;
//    the walk is fixed (see BrokerDesktop::fixTheWalk), its seed has such moments whenever
//    the test comes to this step.
// A failing step keeps a picture of the screen ("broker-trade-safety-failed-<step>.png").

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

#include <cmath>

#include "e2e/brokerdesktop.h"

namespace {

using e2e::BrokerDesktop;

const QString kAccount = e2e::demoAccount();
const QByteArray kEurUsd = e2e::kDemoEurUsd;
constexpr double kPoint = e2e::kDemoEurUsdPip;
constexpr quint64 kSeed = 22;

bool describeEmptyAccount(QJsonObject *root)
{
    root->insert(QStringLiteral("statementPort"), 0);
    return BrokerDesktop::keepOneEmptyAccount(root) && BrokerDesktop::fixTheWalk(root, kSeed);
}

double quoted(double rate)
{
    return std::round(rate * 1e5) / 1e5;
}

QString text(double rate)
{
    return QString::number(quoted(rate), 'f', 5);
}

QStringList tabs(int n)
{
    return BrokerDesktop::tabs(n);
}

} // namespace

class tst_brokertradesafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void amountsOutsideTheBoundsAreNotSent();
    void wrongSideRateIsAskedFirst();
    void entryOrderStopIsTheOrdersOwn();
    void pipMoveSendsTheRateOfItsLabel();
    void cleanupTestCase();

private:
    QStringList waitForLine(const QString &pattern, int timeoutMs) { return m_desktop.waitForLine(pattern, timeoutMs); }
    int count(const QString &text) { return m_desktop.countLines(text); }
    // The ticket's amount and rate typed (an empty rate leaves it), then the button: Sell is
    // five tabs after the rate, Buy six; with a stop, its box is checked and the rate typed.
    void fillTicket(const QString &amount, const QString &rate, const QString &stop, bool buy);
    bool openRowMenuAndPick(const QStringList &keys);

    e2e::BrokerDesktop m_desktop;
    QString m_main;
    QString m_ticket;
    QString m_blotter;
    QRect m_mainRect;
    QRect m_blotterRect;
    bool m_stepFailed = false;
};

void tst_brokertradesafety::initTestCase()
{
    E2E_OPEN_BROKER_DESKTOP(m_desktop, describeEmptyAccount, BrokerDesktop::WholeScreen | BrokerDesktop::Charted);
    m_main = m_desktop.mainWindow();
    m_mainRect = m_desktop.mainRect();

    m_blotterRect = QRect(0, 610, 900, 290);
    m_blotter = m_desktop.openBlotter(m_main, m_blotterRect);
    QVERIFY2(!m_blotter.isEmpty(), "the blotter did not open");
}

void tst_brokertradesafety::init()
{
    if (m_stepFailed)
        QSKIP("an earlier step failed");
}

void tst_brokertradesafety::cleanup()
{
    if (m_desktop.keepPictureOfFailure(QStringLiteral("broker-trade-safety-failed")))
        m_stepFailed = true;
}

void tst_brokertradesafety::fillTicket(const QString &amount, const QString &rate, const QString &stop, bool buy)
{
    // A fresh ticket each time, so that the keys start from its first field: from the symbol
    // button, account, order type, symbol, amount.
    if (!m_ticket.isEmpty() && m_desktop.focus(m_ticket))
        m_desktop.keys({QStringLiteral("Escape")});
    m_ticket = m_desktop.openWindow(m_main, {QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("o")},
                                    QStringLiteral("^Order Entry$"));
    QVERIFY2(!m_ticket.isEmpty(), "the order entry did not open");
    m_desktop.xdotool({"windowmove", m_ticket, "1010", "60"});
    QVERIFY(m_desktop.focus(m_ticket));
    m_desktop.keys(tabs(4), 150);
    m_desktop.keys({QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(amount));
    m_desktop.keys({QStringLiteral("Tab")});
    if (!rate.isEmpty()) {
        m_desktop.keys({QStringLiteral("ctrl+a")});
        QVERIFY(m_desktop.type(rate));
    }
    // Rate, expiry, stop box (its rate when checked), limit box, Sell, Buy.
    m_desktop.keys(tabs(2), 150);
    const int toSell = 2;
    if (!stop.isEmpty()) {
        m_desktop.keys({QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
        QVERIFY(m_desktop.type(stop));
    }
    m_desktop.keys(tabs(toSell + (buy ? 1 : 0)), 150);
    m_desktop.keys({QStringLiteral("space")});
}

void tst_brokertradesafety::amountsOutsideTheBoundsAreNotSent()
{
    const int before = count(QStringLiteral("received CreateOrder"));
    fillTicket(QStringLiteral("0"), QString(), QString(), false);
    QTest::qWait(3000);
    fillTicket(QStringLiteral("147300"), QString(), QString(), false);
    QTest::qWait(3000);
    QCOMPARE(count(QStringLiteral("received CreateOrder")), before);
}

void tst_brokertradesafety::wrongSideRateIsAskedFirst()
{
    const int before = count(QStringLiteral("received CreateOrder"));
    const QString rate = text(m_desktop.walk().askAt(kEurUsd, QDateTime::currentMSecsSinceEpoch()) + 20 * kPoint);
    fillTicket(QStringLiteral("1"), rate, QString(), true);
    QString question = m_desktop.findWindow(QStringLiteral("^Wrong Side of the Market$"), 15000);
    QVERIFY2(!question.isEmpty(), "no question came");
    QVERIFY(m_desktop.focus(question));
    m_desktop.keys({QStringLiteral("Return")});
    QTest::qWait(3000);
    QCOMPARE(count(QStringLiteral("received CreateOrder")), before);

    // Again, and Yes: the order goes at the rate typed (and fills at once).
    fillTicket(QStringLiteral("1"), rate, QString(), true);
    question = m_desktop.findWindow(QStringLiteral("^Wrong Side of the Market$"), 15000);
    QVERIFY2(!question.isEmpty(), "no question came the second time");
    QVERIFY(m_desktop.focus(question));
    m_desktop.keys({QStringLiteral("alt+y")});
    const QStringList sent = waitForLine(
        QStringLiteral("received CreateOrder type LE account %1 offer 1 side B amount 1000 rate ([0-9.]+)").arg(kAccount),
        20000);
    QVERIFY2(!sent.isEmpty(), "the order was not sent after Yes");
    QCOMPARE(text(sent.first().toDouble()), rate);
    QVERIFY2(!waitForLine(QStringLiteral("Demo broker: opened trade (\\S+), B 1000 of offer 1"), 20000).isEmpty(),
             "the order did not fill");
}

bool tst_brokertradesafety::openRowMenuAndPick(const QStringList &keys)
{
    // Without a window manager the blotter stays under windows opened after it.
    m_desktop.xdotool({QStringLiteral("windowraise"), m_blotter});
    return m_desktop.openFirstRowMenu(m_blotterRect, keys);
}

void tst_brokertradesafety::entryOrderStopIsTheOrdersOwn()
{
    const double bid = m_desktop.walk().bidAt(kEurUsd, QDateTime::currentMSecsSinceEpoch());
    const QString rate = text(bid - 100 * kPoint);
    const QString stop = text(bid - 130 * kPoint);
    fillTicket(QStringLiteral("1"), rate, stop, true);
    const QStringList placed = waitForLine(
        QStringLiteral("received CreateOrder type LE account %1 offer 1 side B amount 1000 rate ([0-9.]+) stop ([0-9.]+)")
            .arg(kAccount),
        20000);
    QVERIFY2(placed.size() == 2, "the entry order with its stop was not sent");
    QCOMPARE(text(placed.at(0).toDouble()), rate);
    QCOMPARE(text(placed.at(1).toDouble()), stop);

    // The blotter's Orders tab (after Accounts), the order's menu: Edit Entry, Edit Stop.
    m_desktop.xdotool({QStringLiteral("windowraise"), m_blotter});
    QVERIFY(m_desktop.focus(m_blotter));
    m_desktop.keys({QStringLiteral("ctrl+Tab")});
    QString why;
    QVERIFY2(m_desktop.waitForFirstRow(m_mainRect, m_blotterRect, e2e::kBuyCell, 1, &why), qPrintable(why));
    QVERIFY(openRowMenuAndPick({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    const QString dialog = m_desktop.findWindow(QStringLiteral("^Edit Stop Order$"), 20000);
    QVERIFY2(!dialog.isEmpty(), "the entry order's stop dialog did not open");
    QVERIFY(m_desktop.focus(dialog));
    m_desktop.keys({QStringLiteral("Return")});
    const QStringList edited = waitForLine(
        QStringLiteral("received EditOrder account %1 order (\\S+) stop ([0-9.]+)").arg(kAccount), 20000);
    QVERIFY2(edited.size() == 2, "no edit of the entry order's stop came");
    QCOMPARE(text(edited.at(1).toDouble()), stop);
    QVERIFY(!m_desktop.programErrors().contains(QStringLiteral("Unknown trade")));
    QVERIFY(!m_desktop.programErrors().contains(QStringLiteral("refused EditOrder")));
}

void tst_brokertradesafety::pipMoveSendsTheRateOfItsLabel()
{
    // The blotter in front where it was placed (there is no window manager to keep it there),
    // on its Trades tab (the third); a new one through the Window menu when it is not shown.
    QString why;
    const QPoint tradesTab = m_blotterRect.topLeft() + QPoint(255, 17);
    m_desktop.xdotool({QStringLiteral("windowmap"), m_blotter});
    m_desktop.placeWindow(m_blotter, m_blotterRect);
    m_desktop.xdotool({QStringLiteral("windowraise"), m_blotter});
    QVERIFY(m_desktop.click(tradesTab));
    if (!m_desktop.waitForFirstRow(m_mainRect, m_blotterRect, e2e::kBuyCell, 1, &why, 5000)) {
        qInfo("the blotter is not shown (%s): a new one", qPrintable(why));
        m_blotter = m_desktop.openBlotter(m_main, m_blotterRect);
        QVERIFY2(!m_blotter.isEmpty(), "the blotter did not open again");
        QVERIFY(m_desktop.click(tradesTab));
        QVERIFY2(m_desktop.waitForFirstRow(m_mainRect, m_blotterRect, e2e::kBuyCell, 1, &why), qPrintable(why));
    }

    // A moment to open the menu at: the labels of Minus 10 Pips (the ask less 10 pips, as the
    // broker quotes it) that the menu can show when it comes around then share none with those
    // of a few seconds on, when the entry is picked. The program's prices follow the walk by a
    // tick or so, hence the margins.
    const auto labelsBetween = [this](qint64 from, qint64 to) {
        QSet<QString> labels;
        for (qint64 t = from; t <= to; t += 100)
            labels.insert(text(m_desktop.walk().askAt(kEurUsd, t) - 10 * kPoint));
        return labels;
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 opening = 0;
    for (qint64 t = now + 3000; t <= now + 150000 && opening == 0; t += 250) {
        const QSet<QString> atOpening = labelsBetween(t - 1500, t + 2000);
        if (atOpening.size() <= 2 && !atOpening.intersects(labelsBetween(t + 5500, t + 9000)))
            opening = t;
    }
    QVERIFY2(opening > 0, "the demo walk has no ask that moves a few seconds on within two and a half minutes");

    // The trade's menu: Edit Stop, Edit Limit, Close Partial, Close Trade, Close All, Flatten,
    // Break Even, then Change Stop to Market and into it (Minus 5 Pips), Minus 10 Pips.
    const int before = count(QStringLiteral("received CreateOrder type S "));
    QTest::qWait(int(qMax<qint64>(0, opening - 500 - QDateTime::currentMSecsSinceEpoch())));
    QStringList keys;
    for (int i = 0; i < 8; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Right") << QStringLiteral("Down");
    const qint64 asked = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(openRowMenuAndPick(keys));
    // The market moves on while the menu stays open.
    QTest::qWait(int(qMax<qint64>(0, opening + 6500 - QDateTime::currentMSecsSinceEpoch())));
    const qint64 picked = QDateTime::currentMSecsSinceEpoch();
    m_desktop.keys({QStringLiteral("Return")});
    const QStringList sent = waitForLine(
        QStringLiteral("received CreateOrder type S account %1 offer 1 trade \\S+ side S amount 1000 rate ([0-9.]+)")
            .arg(kAccount),
        20000);
    QVERIFY2(!sent.isEmpty(), "no stop was sent");
    QCOMPARE(count(QStringLiteral("received CreateOrder type S ")), before + 1);
    QVERIFY(m_desktop.findWindow(QStringLiteral("^Wrong Side of the Market$"), 0).isEmpty());

    // The rate sent is a label the menu could show when it came, not one of when it was picked.
    const QString rate = text(sent.first().toDouble());
    const QSet<QString> whenOpened = labelsBetween(asked - 1000, asked + 2000);
    const QSet<QString> whenPicked = labelsBetween(picked - 1000, picked + 2000);
    const auto list = [](const QSet<QString> &labels) { return QStringList(labels.values()).join(QLatin1Char(' ')); };
    qInfo("stop %s; labels when the menu opened: %s; when picked %lld ms later: %s", qPrintable(rate),
          qPrintable(list(whenOpened)), picked - asked, qPrintable(list(whenPicked)));
    if (whenOpened.intersects(whenPicked))
        qWarning("the market did not move between the menu and the pick: this run tells the two apart less");
    QVERIFY2(whenOpened.contains(rate), qPrintable(QStringLiteral("stop %1 is no label of the menu as it opened").arg(rate)));
}

void tst_brokertradesafety::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokertradesafety)
#include "tst_brokertradesafety.moc"
