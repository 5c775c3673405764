// The time axes of the broker program's charts (broker type 0, against its demo broker on a
// real X server, Xvfb), read off the screen: how many labels each of the three first-start
// charts draws under its price pane. Every axis writes a row of times across its chart, not a
// single one at its end:
// 1. on a fresh home's first start;
// 2. on the next start, from the workspace the first one saved at its end (SIGTERM);
// 3. after each of several lost sessions in a row, the program's guards logging in again and
//    the charts loading their bars anew (the demo's control drops the session).
// A failing step keeps a picture of the screen ("broker-time-axes-failed-<step>.png").

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QtTest>

#include "e2e/brokerdesktop.h"

namespace {

using e2e::BrokerDesktop;

// Fewer than this many labels across a chart's width is an axis that lost them: the m5, m15
// and H1 charts of the first start draw five or more at the screen's size.
constexpr int kLeastLabels = 3;
// The lost sessions in a row: the axes came and went with every other one.
constexpr int kReconnections = 4;

// The demo's market on a weekday (no weekend gap at the charts' right end) and its control.
bool describeControlledWeekday(QJsonObject *root)
{
    BrokerDesktop::runMidweek(root);
    root->insert(QStringLiteral("controlPort"), 0);
    return true;
}

} // namespace

class tst_brokertimeaxes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartLabelsEveryAxis();
    void savedWorkspaceLabelsEveryAxis();
    void reconnectionsKeepTheLabels();
    void endsCleanly();
    void cleanupTestCase();

private:
    // Waits until each of the three charts shows its bars and at least kLeastLabels labels on
    // its time axis; false with what the axes showed last in why.
    bool waitForLabelledAxes(QString *why, int timeoutMs = 90000);
    // The program ended by SIGTERM, as a session's end does: status 0, the workspace saved.
    void endProgram();

    BrokerDesktop m_desktop;
    bool m_stepFailed = false;
};

void tst_brokertimeaxes::initTestCase()
{
    E2E_OPEN_BROKER_DESKTOP(m_desktop, describeControlledWeekday,
                            BrokerDesktop::WholeScreen | BrokerDesktop::Charted | BrokerDesktop::WithControl);
}

void tst_brokertimeaxes::init()
{
    // Each step starts from where the one before left the program.
    if (m_stepFailed)
        QSKIP("an earlier step failed");
}

void tst_brokertimeaxes::cleanup()
{
    if (m_desktop.keepPictureOfFailure(QStringLiteral("broker-time-axes-failed")))
        m_stepFailed = true;
}

bool tst_brokertimeaxes::waitForLabelledAxes(QString *why, int timeoutMs)
{
    m_desktop.moveMouseAway(m_desktop.mainRect());
    return QTest::qWaitFor([&] {
        const QImage shot = m_desktop.grab();
        if (shot.isNull()) {
            *why = QStringLiteral("no picture of the screen");
            return false;
        }
        bool all = true;
        QStringList seen;
        for (const QRect &pane : BrokerDesktop::pricePanes(m_desktop.mainRect())) {
            QString bars;
            const bool charted = e2e::barsShown(shot, pane, &bars);
            const int labels = e2e::timeAxisLabels(shot, pane);
            seen << (charted ? QStringLiteral("%1 labels").arg(labels) : QStringLiteral("no bars (%1)").arg(bars));
            all = all && charted && labels >= kLeastLabels;
        }
        *why = QStringLiteral("the m15, m5 and H1 charts: ") + seen.join(QStringLiteral("; "));
        return all;
    }, testsupport::scaledMs(timeoutMs));
}

void tst_brokertimeaxes::endProgram()
{
    QVERIFY(m_desktop.program().terminate(30000));
    QCOMPARE(m_desktop.program().process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_desktop.program().process->exitCode(), 0);
}

void tst_brokertimeaxes::firstStartLabelsEveryAxis()
{
    QString why;
    QVERIFY2(waitForLabelledAxes(&why), qPrintable(why));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-time-axes-first-start.png"));
    endProgram();
    QVERIFY(!QDir(m_desktop.configFolder() + QStringLiteral("/workspaces"))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                 .isEmpty());
}

void tst_brokertimeaxes::savedWorkspaceLabelsEveryAxis()
{
    QString why;
    QVERIFY2(m_desktop.startProgram(&why), qPrintable(why));
    QVERIFY2(m_desktop.openMainWindow(BrokerDesktop::WholeScreen | BrokerDesktop::Charted | BrokerDesktop::WithControl,
                                      &why),
             qPrintable(why));
    QVERIFY2(waitForLabelledAxes(&why), qPrintable(why));
    e2e::keepPicture(m_desktop.lastPicture(), QStringLiteral("broker-time-axes-saved-workspace.png"));
}

void tst_brokertimeaxes::reconnectionsKeepTheLabels()
{
    for (int login = 2; login <= kReconnections + 1; ++login) {
        QCOMPARE(m_desktop.control("/control/drop"), 200);
        QVERIFY2(!m_desktop.waitForLine(QStringLiteral("Demo broker: session connected \\(login %1\\)").arg(login), 60000)
                      .isEmpty(),
                 qPrintable(m_desktop.programErrors().right(2000)));
        QString why;
        QVERIFY2(waitForLabelledAxes(&why), qPrintable(QStringLiteral("after login %1: %2").arg(login).arg(why)));
    }
}

void tst_brokertimeaxes::endsCleanly()
{
    endProgram();
}

void tst_brokertimeaxes::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokertimeaxes)
#include "tst_brokertimeaxes.moc"
