// The real broker program's Order Entry ticket (Alt+W, E, O) when the broker's session comes
// and goes and when the broker refuses: the program on a real X server (Xvfb) driven with keys
// (xdotool), the demo broker's control on a loopback port, and judged from what the demo
// broker says it received and from the screen. One account, an empty book.
//
// In order:
// 1. a buy limit entry prepared on the ticket (10 K, 100 pips under the bid, a stop 30 pips
//    under its rate and a limit 50 pips over it), then the session drops and the program logs
//    in again by itself; Buy, once the ticket follows the new session's prices, sends the order
//    as it was typed: amount, rate, stop and limit;
// 2. the next order refused by the broker: Buy on the same ticket reaches the broker once and
//    the ticket shows the refusal in its own red text.
// A failing step keeps a picture of the screen ("broker-ticket-failed-<step>.png").

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

#include "e2e/brokerdesktop.h"

namespace {

using e2e::BrokerDesktop;

const QString kAccount = e2e::demoAccount();
const QByteArray kEurUsd = e2e::kDemoEurUsd;
constexpr double kPoint = e2e::kDemoEurUsdPip;
// The order rates stand 50 to 130 pips from the bid, which no walk reaches in the minutes the
// test takes; the walk is fixed all the same (see BrokerDesktop::fixTheWalk), so that every
// run sends the same orders.
constexpr quint64 kSeed = 22;

bool describeControlledAccount(QJsonObject *root)
{
    root->insert(QStringLiteral("controlPort"), 0);
    return BrokerDesktop::keepOneEmptyAccount(root) && BrokerDesktop::fixTheWalk(root, kSeed);
}

QString text(double rate)
{
    return QString::number(std::round(rate * 1e5) / 1e5, 'f', 5);
}

// The ticket's error text is drawn in red (255, 48, 18), smoothed at its edges.
bool errorRed(QRgb c)
{
    return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 100;
}

} // namespace

class tst_brokerticket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void preparedOrderSurvivesADrop();
    void refusalIsShownOnTheTicket();
    void cleanupTestCase();

private:
    QStringList waitForLine(const QString &pattern, int timeoutMs) { return m_desktop.waitForLine(pattern, timeoutMs); }
    int count(const QString &text) { return m_desktop.countLines(text); }
    // Waits until the ticket's prices and their time changed twice: it follows the session's
    // prices (a reload of the tables is handled before the prices that come after it).
    bool ticketFollowsPrices(int timeoutMs);

    BrokerDesktop m_desktop;
    QString m_main;
    QString m_ticket;
    bool m_stepFailed = false;
};

void tst_brokerticket::initTestCase()
{
    E2E_OPEN_BROKER_DESKTOP(m_desktop, describeControlledAccount, BrokerDesktop::WithControl);
    m_main = m_desktop.mainWindow();
}

void tst_brokerticket::init()
{
    if (m_stepFailed)
        QSKIP("an earlier step failed");
}

void tst_brokerticket::cleanup()
{
    if (m_desktop.keepPictureOfFailure(QStringLiteral("broker-ticket-failed")))
        m_stepFailed = true;
}

bool tst_brokerticket::ticketFollowsPrices(int timeoutMs)
{
    const QRect window = m_desktop.windowRect(m_ticket);
    if (window.isEmpty())
        return false;
    // The symbol, the big bid and ask and their time, across the ticket's top.
    const QRect prices(window.left(), window.top(), window.width(), 130);
    int changes = 0;
    QImage last = m_desktop.grab();
    return QTest::qWaitFor([&] {
        QTest::qWait(300);
        const QImage shot = m_desktop.grab();
        if (shot.isNull())
            return false;
        if (!last.isNull() && e2e::changedPixels(last, shot, prices) > 10)
            ++changes;
        last = shot;
        return changes >= 2;
    }, testsupport::scaledMs(timeoutMs));
}

void tst_brokerticket::preparedOrderSurvivesADrop()
{
    m_ticket = m_desktop.openWindow(m_main, {QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("o")},
                                    QStringLiteral("^Order Entry$"));
    QVERIFY2(!m_ticket.isEmpty(), "the order entry did not open");
    QVERIFY(m_desktop.placeWindow(m_ticket, QRect(1010, 60, 420, 620)));
    QVERIFY2(ticketFollowsPrices(20000), "the ticket does not follow the prices");

    const double bid = m_desktop.walk().bidAt(kEurUsd, QDateTime::currentMSecsSinceEpoch());
    const QString rate = text(bid - 100 * kPoint);
    const QString stop = text(bid - 130 * kPoint);
    const QString limit = text(bid - 50 * kPoint);
    // From the symbol button: account, order type, symbol, amount; then the rate, the expiry,
    // the stop box and its rate, the limit box and its rate.
    QVERIFY(m_desktop.focus(m_ticket));
    m_desktop.keys(BrokerDesktop::tabs(4), 150);
    m_desktop.keys({QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(QStringLiteral("10")));
    m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(rate));
    m_desktop.keys(BrokerDesktop::tabs(2), 150);
    m_desktop.keys({QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(stop));
    m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    QVERIFY(m_desktop.type(limit));

    // The session drops; the program logs in again by itself and the tables load anew.
    const int before = count(QStringLiteral("Demo broker: received CreateOrder"));
    QCOMPARE(m_desktop.control("/control/drop"), 200);
    QVERIFY(!waitForLine(QStringLiteral("Demo broker: dropped the session"), 10000).isEmpty());
    QVERIFY2(!waitForLine(QStringLiteral("Demo broker: session connected \\(login 2\\)"), 60000).isEmpty(),
             qPrintable(m_desktop.programErrors().right(2000)));
    QVERIFY2(ticketFollowsPrices(20000), "the ticket does not follow the prices after the new login");
    QCOMPARE(count(QStringLiteral("Demo broker: received CreateOrder")), before);

    // Buy: two tabs on from the limit's rate (Sell, Buy).
    QVERIFY(m_desktop.focus(m_ticket));
    m_desktop.keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    const QStringList sent = waitForLine(
        QStringLiteral("received CreateOrder type LE account %1 offer 1 side B amount (\\d+) rate ([0-9.]+)"
                       "(?: stop ([0-9.]+))?(?: limit ([0-9.]+))?\\n")
            .arg(kAccount),
        20000);
    // Groups after the last one found are not in the list: a missing stop or limit is empty.
    QVERIFY2(sent.size() >= 2, "no limit entry was sent");
    e2e::keepPicture(m_desktop.grab(), QStringLiteral("broker-ticket-after-drop.png"));
    QCOMPARE(sent.at(0), QStringLiteral("10000"));
    QCOMPARE(text(sent.at(1).toDouble()), rate);
    QVERIFY2(!sent.value(2).isEmpty(), "the order went without its stop");
    QCOMPARE(text(sent.value(2).toDouble()), stop);
    QVERIFY2(!sent.value(3).isEmpty(), "the order went without its limit");
    QCOMPARE(text(sent.value(3).toDouble()), limit);
    QCOMPARE(count(QStringLiteral("Demo broker: received CreateOrder")), before + 1);
}

void tst_brokerticket::refusalIsShownOnTheTicket()
{
    const QRect window = m_desktop.windowRect(m_ticket);
    QVERIFY(!window.isEmpty());
    const int redBefore = e2e::countOf(m_desktop.grab(), window, errorRed);
    const int before = count(QStringLiteral("Demo broker: received CreateOrder"));
    QCOMPARE(m_desktop.control("/control/refuse?text=Trading%20halted%20by%20dealer"), 200);
    // Buy has the focus since the last order.
    QVERIFY(m_desktop.focus(m_ticket));
    m_desktop.keys({QStringLiteral("space")});
    QVERIFY2(!waitForLine(QStringLiteral("Demo broker: refused CreateOrder: Trading halted by dealer"), 30000).isEmpty(),
             qPrintable(m_desktop.programErrors().right(2000)));

    // The ticket shows it, in its red, and keeps showing it.
    int red = 0;
    const bool shown = QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        red = shot.isNull() ? 0 : e2e::countOf(shot, m_desktop.windowRect(m_ticket), errorRed);
        return red >= redBefore + 40;
    }, testsupport::scaledMs(20000));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-ticket-refused.png"));
    QVERIFY2(shown, qPrintable(QStringLiteral("%1 red pixels on the ticket, %2 before the refusal").arg(red).arg(redBefore)));
    QCOMPARE(count(QStringLiteral("Demo broker: received CreateOrder")), before + 1);
}

void tst_brokerticket::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokerticket)
#include "tst_brokerticket.moc"
