// What the real broker program (broker type 0) keeps from its demo broker whoever sends the
// order: a script, and a command of the trade table's menu. On a real X server (Xvfb), driven
// with keys (xdotool) and judged by what the demo broker says it received (its lines on the
// program's error output). One account, an empty book; two scripts in the user's scripts
// folder, which the Scripts menu lists.
//
// In order, as a user does it:
// 1. Scripts > zbounds: the script asks for a market buy of -5,000, then of 60,000,000 (above
//    the broker's maximum of 50,000,000); each call throws, the script catches what it was
//    told and reports it through a request the demo logs (the deletion of an order named
//    after the answers). Neither buy reaches the broker.
// 2. Scripts > long, at a moment the demo walk keeps under the ask of the fill for a while: a
//    market buy of 1 K, which opens a trade that loses the spread. Then the blotter's trade
//    row menu, Change Stop to Break Even: the program asks first ("Wrong Side of the Market");
//    No (Return, the default) sends nothing, the same command again with Yes sends the stop
//    at the trade's open rate.
// The walk is fixed (see BrokerDesktop::fixTheWalk): its seed has such moments within the
// minutes after the scripts, whenever the test starts.
// A failing step keeps a picture of the screen ("broker-order-guards-failed-<step>.png").

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

#include "e2e/brokerdesktop.h"

namespace {

using e2e::BrokerDesktop;

const QString kAccount = e2e::demoAccount();
const QByteArray kEurUsd = e2e::kDemoEurUsd;
constexpr double kPoint = e2e::kDemoEurUsdPip;
// Any seed serves at the calm volatility below; a fixed one gives every run the same walk.
constexpr quint64 kSeed = 2550;

// EUR/USD at a thirtieth of its shipped volatility: its bid then stays under the ask a buy was
// filled at (a spread of 0.8 pips) for minutes, so the break even of a buy opened now stays on
// the losing side for as long as the menus take, also where every step takes several times
// longer (the sanitizer build), which the shipped walk does not promise. The walk's noise every
// five seconds scales with the volatility too: only this small a share keeps it under the
// spread over the menus' two and a half minutes at five times the time, whatever the seed.
bool calmEurUsd(QJsonObject *root)
{
    QJsonArray offers = root->value(QStringLiteral("offers")).toArray();
    for (int i = 0; i < offers.size(); ++i) {
        QJsonObject offer = offers.at(i).toObject();
        if (offer.value(QStringLiteral("instrument")).toString() != QLatin1String("EUR/USD"))
            continue;
        offer.insert(QStringLiteral("volatility"), offer.value(QStringLiteral("volatility")).toDouble() / 30);
        offers.replace(i, offer);
        root->insert(QStringLiteral("offers"), offers);
        return true;
    }
    return false;
}

QString text(double rate)
{
    return QString::number(std::round(rate * 1e5) / 1e5, 'f', 5);
}

bool writeScript(const QString &folder, const QString &name, const QString &body)
{
    QFile file(folder + QLatin1Char('/') + name);
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly)
        && file.write(body.toUtf8()) == body.toUtf8().size();
}

} // namespace

class tst_brokerorderguards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scriptOrdersOutsideTheBoundsNeverReachTheBroker();
    void breakEvenOnTheWrongSideWaitsForYes();
    void cleanupTestCase();

private:
    QStringList waitForLine(const QString &pattern, int timeoutMs) { return m_desktop.waitForLine(pattern, timeoutMs); }
    int count(const QString &text) { return m_desktop.countLines(text); }
    // The Scripts menu (Alt+S) and the script of that accelerator; false when the demo did not
    // receive the request named by reached.
    bool runScript(const QString &accelerator, const QString &reached);
    // The blotter's first trade row menu, Change Stop to Break Even (the seventh entry).
    bool pickBreakEven();

    e2e::BrokerDesktop m_desktop;
    QString m_main;
    QString m_blotter;
    QRect m_mainRect;
    QRect m_blotterRect;
    bool m_stepFailed = false;
};

void tst_brokerorderguards::initTestCase()
{
    // The scripts go into the scripts folder of the program's fresh home before it starts.
    const auto describe = [this](QJsonObject *root) {
        root->insert(QStringLiteral("statementPort"), 0);
        const QString folder = m_desktop.configFolder() + QStringLiteral("/scripts");
        const QString bounds = QStringLiteral(
            "var answers = [];\n"
            "[-5000, 60000000].forEach(function (amount) {\n"
            "    try {\n"
            "        Order.createTrueMarketOrderPegged('EUR/USD', '%1', amount, 'B', 0, 0);\n"
            "        answers.push('sent');\n"
            "    } catch (error) {\n"
            "        answers.push(error.message.indexOf('Nothing was sent') >= 0 ? 'refused' : 'other');\n"
            "    }\n"
            "});\n"
            "Order.deleteOrder('told-' + answers.join('-'), '%1');\n"
            "return answers.join(' ');\n").arg(kAccount);
        const QString longTrade =
            QStringLiteral("Order.createTrueMarketOrder('EUR/USD', '%1', 1000, 'B', 0, 0);\nreturn 'long';\n").arg(kAccount);
        return writeScript(folder, QStringLiteral("zbounds.js"), bounds)
            && writeScript(folder, QStringLiteral("long.js"), longTrade) && BrokerDesktop::keepOneEmptyAccount(root)
            && calmEurUsd(root) && BrokerDesktop::fixTheWalk(root, kSeed);
    };
    E2E_OPEN_BROKER_DESKTOP(m_desktop, describe, BrokerDesktop::WholeScreen | BrokerDesktop::Charted);
    m_main = m_desktop.mainWindow();
    m_mainRect = m_desktop.mainRect();
}

void tst_brokerorderguards::init()
{
    if (m_stepFailed)
        QSKIP("an earlier step failed");
}

void tst_brokerorderguards::cleanup()
{
    if (m_desktop.keepPictureOfFailure(QStringLiteral("broker-order-guards-failed")))
        m_stepFailed = true;
}

bool tst_brokerorderguards::runScript(const QString &accelerator, const QString &reached)
{
    // A loaded machine may open the menu after its entry's key went to the window beneath: the
    // menu closes and the keys go again, as long as the script left no trace at the demo.
    const int before = count(reached);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            m_desktop.keys({QStringLiteral("Escape"), QStringLiteral("Escape")});
        if (!m_desktop.focus(m_main))
            continue;
        m_desktop.keys({QStringLiteral("alt+s"), accelerator});
        if (QTest::qWaitFor([&] { return count(reached) > before; }, testsupport::scaledMs(15000)))
            return true;
    }
    return false;
}

void tst_brokerorderguards::scriptOrdersOutsideTheBoundsNeverReachTheBroker()
{
    const int before = count(QStringLiteral("received CreateOrder"));
    QVERIFY2(runScript(QStringLiteral("z"), QStringLiteral("received DeleteOrder")), "the script did not run");
    // What the script was told comes back in the name of the order it asks to delete.
    const QStringList told = waitForLine(
        QStringLiteral("received DeleteOrder account %1 order told-(\\S+)").arg(kAccount), 30000);
    QVERIFY2(!told.isEmpty(), "the script did not run to its end");
    QCOMPARE(told.first(), QStringLiteral("refused-refused"));
    QCOMPARE(count(QStringLiteral("received CreateOrder")), before);
    QVERIFY(!m_desktop.programErrors().contains(QStringLiteral("amount -5000")));
    QVERIFY(!m_desktop.programErrors().contains(QStringLiteral("amount 60000000")));
}

bool tst_brokerorderguards::pickBreakEven()
{
    QStringList keys;
    for (int i = 0; i < 7; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    m_desktop.xdotool({QStringLiteral("windowraise"), m_blotter});
    QTest::qWait(300);
    return m_desktop.openFirstRowMenu(m_blotterRect, keys);
}

void tst_brokerorderguards::breakEvenOnTheWrongSideWaitsForYes()
{
    // A moment at which the bid stays under the ask of the fill for the half minute the menus
    // take: the buy opened then is on the losing side of its break even all along. The fill
    // comes a moment after the keys, and the program's prices follow the walk by a tick or so,
    // hence the margins.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 span = testsupport::scaledMs(30000);
    const auto lowestAsk = [this](qint64 from, qint64 to) {
        double lowest = m_desktop.walk().askAt(kEurUsd, from);
        for (qint64 t = from; t <= to; t += 100)
            lowest = qMin(lowest, m_desktop.walk().askAt(kEurUsd, t));
        return lowest;
    };
    const auto highestBid = [this](qint64 from, qint64 to) {
        double highest = m_desktop.walk().bidAt(kEurUsd, from);
        for (qint64 t = from; t <= to; t += 100)
            highest = qMax(highest, m_desktop.walk().bidAt(kEurUsd, t));
        return highest;
    };
    qint64 opening = 0;
    for (qint64 t = now + 2000; t <= now + 150000 && opening == 0; t += 500) {
        if (highestBid(t - 1000, t + span) < lowestAsk(t - 1000, t + testsupport::scaledMs(5000)) - 0.3 * kPoint)
            opening = t;
    }
    QVERIFY2(opening > 0, "the demo walk keeps no buy under its fill for half a minute within two and a half minutes");
    QTest::qWait(int(qMax<qint64>(0, opening - QDateTime::currentMSecsSinceEpoch())));

    QVERIFY2(runScript(QStringLiteral("l"), QStringLiteral("received CreateOrder")), "the script did not run");
    const QStringList opened = waitForLine(
        QStringLiteral("Demo broker: opened trade (\\S+), B 1000 of offer 1 at ([0-9.]+)"), 30000);
    QVERIFY2(opened.size() == 2, "the script's buy did not open a trade");
    const QString openRate = text(opened.at(1).toDouble());
    // The menus from a moment on at which the bid stays under the open rate for the span they
    // take (the opening was chosen so that it is now, unless the keys went late).
    qint64 asking = 0;
    const qint64 filled = QDateTime::currentMSecsSinceEpoch();
    for (qint64 t = filled; t <= filled + 120000 && asking == 0; t += 500) {
        if (highestBid(t - 1000, t + span) < opened.at(1).toDouble() - 0.3 * kPoint)
            asking = t;
    }
    QVERIFY2(asking > 0, "the demo walk keeps the bid under the trade's open rate for no half minute within two minutes");

    m_blotterRect = QRect(0, 610, 900, 290);
    m_blotter = m_desktop.openBlotter(m_main, m_blotterRect);
    QVERIFY2(!m_blotter.isEmpty(), "the blotter did not open");
    // Its Trades tab, the third.
    QVERIFY(m_desktop.click(m_blotterRect.topLeft() + QPoint(255, 17)));
    QString why;
    QVERIFY2(m_desktop.waitForFirstRow(m_mainRect, m_blotterRect, e2e::kBuyCell, 1, &why), qPrintable(why));

    const QString stops = QStringLiteral("received CreateOrder type S ");
    QCOMPARE(count(stops), 0);
    QTest::qWait(int(qMax<qint64>(0, asking - QDateTime::currentMSecsSinceEpoch())));
    QVERIFY(pickBreakEven());
    QString question = m_desktop.findWindow(QStringLiteral("^Wrong Side of the Market$"), 15000);
    QVERIFY2(!question.isEmpty(), "no question came");
    QVERIFY(m_desktop.focus(question));
    m_desktop.keys({QStringLiteral("Return")});
    QVERIFY(QTest::qWaitFor([&] { return m_desktop.findWindow(QStringLiteral("^Wrong Side of the Market$"), 0).isEmpty(); },
                            testsupport::scaledMs(15000)));

    QVERIFY(pickBreakEven());
    question = m_desktop.findWindow(QStringLiteral("^Wrong Side of the Market$"), 15000);
    QVERIFY2(!question.isEmpty(), "no question came the second time");
    QVERIFY(m_desktop.focus(question));
    m_desktop.keys({QStringLiteral("alt+y")});
    const QStringList sent = waitForLine(
        QStringLiteral("received CreateOrder type S account %1 offer 1 trade \\S+ side S amount 1000 rate ([0-9.]+)")
            .arg(kAccount),
        30000);
    QVERIFY2(!sent.isEmpty(), "no stop was sent after Yes");
    QCOMPARE(text(sent.first().toDouble()), openRate);
    // The stop on the losing side closes the trade at once; the No before sent nothing.
    QVERIFY2(!waitForLine(QStringLiteral("Demo broker: closed trade %1 at").arg(opened.first()), 30000).isEmpty(),
             "the trade was not closed by its stop");
    QCOMPARE(count(stops), 1);
}

void tst_brokerorderguards::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokerorderguards)
#include "tst_brokerorderguards.moc"
