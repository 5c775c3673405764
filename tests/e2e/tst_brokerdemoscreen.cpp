// The broker program on a real X server (Xvfb) against the demo broker inside it, watched only
// from outside: on a fresh home folder with the demo login remembered it logs in to the demo
// connection without asking, its three first-start charts show EUR/USD history of the FXCM
// feed and follow its live prices, the markets panel beside them fills with the demo offers
// and follows their live quotes, and SIGTERM ends it with status 0 and the workspace saved.
// The demo's market runs on a weekday whatever the day of the run.

#include <QDir>
#include <QImage>
#include <QtTest>

#include <algorithm>

#include "e2e/brokerdesktop.h"

namespace {

// Rows of the panel holding text: light pixels on its dark background.
int textRows(const QImage &shot, const QRect &area)
{
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int light = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            light += qGray(shot.pixel(x, y)) > 160 ? 1 : 0;
        rows += light >= 6 ? 1 : 0;
    }
    return rows;
}

// The shipped description with the demo's market on a weekday (see BrokerDesktop::runMidweek):
// in its weekend the charts take no live prices, so none of them could be seen following.
bool onAWeekday(QJsonObject *root)
{
    e2e::BrokerDesktop::runMidweek(root);
    return true;
}

} // namespace

class tst_brokerdemoscreen : public QObject
{
    Q_OBJECT

private slots:
    void chartsAndMarketsFillFromTheDemoBroker();
};

void tst_brokerdemoscreen::chartsAndMarketsFillFromTheDemoBroker()
{
    e2e::BrokerDesktop desktop;
    E2E_START_BROKER_DESKTOP(desktop, false, onAWeekday);
    e2e::Child &orvane = desktop.program();

    // The three charts with bars from the broker's history.
    QImage shot;
    QVector<QRect> tiles;
    QString why;
    const bool charted = QTest::qWaitFor([&] {
        QTest::qWait(500);
        shot = desktop.grab();
        if (shot.isNull() || e2e::windowArea(shot).width() < 600)
            return false;
        tiles = e2e::BrokerDesktop::pricePanes(shot);
        for (const QRect &pane : qAsConst(tiles)) {
            if (!e2e::barsShown(shot, pane, &why))
                return false;
        }
        return true;
    }, testsupport::scaledMs(60000));
    if (!shot.isNull())
        e2e::keepPicture(shot, QStringLiteral("broker-demo.png"));
    QVERIFY2(charted, qPrintable(why));

    // Twelve demo offers listed, their quotes moving with the demo broker's prices.
    const QRect panel = e2e::BrokerDesktop::marketsPanel(shot);
    QVERIFY2(textRows(shot, panel) > 12 * 8, qPrintable(QString::number(textRows(shot, panel))));
    QImage later;
    QVERIFY(QTest::qWaitFor([&] {
        QTest::qWait(1000);
        later = desktop.grab();
        return !later.isNull() && later.size() == shot.size() && e2e::changedPixels(shot, later, panel) > 20;
    }, testsupport::scaledMs(20000)));

    // The charts follow the live prices: each price pane changes as the demo broker moves,
    // with the pointer away and nothing else moving there. The whole pane is watched, down to
    // its time axis: the live bar of the hourly chart may stand well left of the pane's right
    // end and, on a falling chart, in the rows under the pane's share of the window, with its
    // last-price tag held at the pane's bottom (a failed run's pictures: the close moved by
    // two pixels there and nothing changed in the right fifth of the share). A move that shows
    // may take a while on the hourly chart, so any change since the first picture counts, for
    // each pane once.
    const int belowShare = e2e::windowArea(shot).height() * 3 / 100;
    QVector<bool> followed(tiles.size(), false);
    const bool following = QTest::qWaitFor([&] {
        QTest::qWait(1000);
        later = desktop.grab();
        if (later.isNull() || later.size() != shot.size())
            return false;
        for (int i = 0; i < tiles.size(); ++i) {
            const QRect &pane = tiles.at(i);
            followed[i] = followed.at(i) || e2e::changedPixels(shot, later, pane.adjusted(0, 0, 0, belowShare)) > 3;
        }
        return !followed.contains(false);
    }, testsupport::scaledMs(120000));
    if (!later.isNull())
        e2e::keepPicture(later, QStringLiteral("broker-demo-later.png"));
    QVERIFY2(following, qPrintable(QStringLiteral("panes following: %1 %2 %3")
                                       .arg(followed.value(0)).arg(followed.value(1)).arg(followed.value(2))));

    QVERIFY(orvane.terminate(30000));
    QCOMPARE(orvane.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(orvane.process->exitCode(), 0);
    QVERIFY(!QDir(desktop.configFolder() + QStringLiteral("/workspaces")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_MAIN(tst_brokerdemoscreen)
#include "tst_brokerdemoscreen.moc"
