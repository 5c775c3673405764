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
// 2. Scripts > long while the demo's prices stand still (its control's silence): a market buy
//    of 1 K, which opens a trade at the held ask, a spread over the bid. Then the blotter's
//    trade row menu, Change Stop to Break Even: the program asks first ("Wrong Side of the
//    Market"); No (Return, the default) sends nothing, the same command again with Yes sends
//    the stop at the trade's open rate, and once the prices move again it closes the trade.
// A failing step keeps a picture of the screen ("broker-order-guards-failed-<step>.png").

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

#include <cmath>

#include "e2e/brokerdesktop.h"

namespace {

using e2e::BrokerDesktop;

const QString kAccount = e2e::demoAccount();
// A fixed seed gives every run the same walk.
constexpr quint64 kSeed = 2550;

// EUR/USD at a thirtieth of its shipped volatility: once the held prices move again, its bid
// stays within the spread (0.8 pips) of the held ask for minutes, so the stop at the open
// rate closes the trade at the first prices after the held ones, on any seed.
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
        root->insert(QStringLiteral("controlPort"), 0);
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
    E2E_OPEN_BROKER_DESKTOP(m_desktop, describe,
                            BrokerDesktop::WholeScreen | BrokerDesktop::Charted | BrokerDesktop::WithControl);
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
    // The prices stand still from before the buy until Yes: the buy fills at the held ask, and
    // the bid the program has stays a spread under it, on the losing side of the break even
    // for as long as the menus take. The step ends with the prices moving again.
    QString why;
    QVERIFY2(m_desktop.holdPrices(&why), qPrintable(why));
    auto release = qScopeGuard([this] { m_desktop.releasePrices(); });
    QVERIFY2(runScript(QStringLiteral("l"), QStringLiteral("received CreateOrder")), "the script did not run");
    const QStringList opened = waitForLine(
        QStringLiteral("Demo broker: opened trade (\\S+), B 1000 of offer 1 at ([0-9.]+)"), 30000);
    QVERIFY2(opened.size() == 2, "the script's buy did not open a trade");
    const QString openRate = text(opened.at(1).toDouble());

    m_blotterRect = QRect(0, 610, 900, 290);
    m_blotter = m_desktop.openBlotter(m_main, m_blotterRect);
    QVERIFY2(!m_blotter.isEmpty(), "the blotter did not open");
    // Its Trades tab, the third.
    QVERIFY(m_desktop.click(m_blotterRect.topLeft() + QPoint(255, 17)));
    QVERIFY2(m_desktop.waitForFirstRow(m_mainRect, m_blotterRect, e2e::kBuyCell, 1, &why), qPrintable(why));

    const QString stops = QStringLiteral("received CreateOrder type S ");
    QCOMPARE(count(stops), 0);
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
    // The stop on the losing side closes the trade at the first prices after the held ones;
    // the No before sent nothing.
    release.dismiss();
    QVERIFY(m_desktop.releasePrices());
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
