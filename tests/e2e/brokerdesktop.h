#pragma once

// One run of the real broker program (broker type 0) against its demo broker on a display of
// its own: the program from ORVANE_BROKER_PROGRAM and the desktop tools, a fresh home folder
// whose settings remember the demo login (so the program logs in by itself), a scratch folder
// for the pictures and a demo-broker description of the test's own when it asks for one, the
// display (Xvfb) and the program's process, whose error output is kept for the test to read
// (and passed on to the test's own). The broker screen tests hold one and drive the program
// through it with xdotool: accelerators, typing, clicks and drags, as a user would. What they
// share besides lives here too: the demo walk fixed for a test and read back (the prices the
// program gets), the main window's start, the demo broker's lines read back (what reached it),
// its control and the prices held through it for a limit entry, the trade tables' rows, the
// mini ticket and the picture a failed step leaves.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFlags>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>

#include "e2e/programdesktop.h"
#include "platform/forexconnect/demobroker.h"
#include "platform/forexconnect/democontrol.h"
#include "support/rawhttpclient.h"

namespace e2e {

// The account the broker tests trade on: the first of the shipped description.
inline QString demoAccount()
{
    return QStringLiteral("DEMO-1001");
}

// The blotter paints the side cell of a buy white on blue and of a sell white on red.
constexpr QRgb kBuyCell = 0xff0000ff;
constexpr QRgb kSellCell = 0xffff0000;

// EUR/USD, the offer the broker tests trade: its id in the shipped description, its pip.
const QByteArray kDemoEurUsd("1");
constexpr double kDemoEurUsdPip = 0.0001;
constexpr int kDemoEurUsdDigits = 5;

// A limit entry on EUR/USD planned on the demo walk: its side, its rate and the first moment
// of the walk from which the price stays beyond that rate (BrokerDesktop::planLimitEntry).
struct LimitEntry
{
    bool buy = true;
    double rate = 0;
    qint64 fillMs = 0;
};

// What a test needs of the demo walk, from its start for minutes: EUR/USD's ask at least
// pipsBelow above the lowest bid of the last shownHours (the bars a chart shows, so that a
// line that far under the price stays in its pane) and pipsAbove under the highest one (the
// axis ends at the highest bid: an entry line at the ask needs room above it); 0: no need on
// that side.
struct WalkRoom
{
    int pipsBelow = 0;
    int pipsAbove = 0;
    int shownHours = 0;
    int minutes = 0;
};

class BrokerDesktop : public ProgramDesktop
{
public:
    ~BrokerDesktop() { killAll(); }

    // A description for a test that trades alone: the first account only (demoAccount()),
    // with no trades, orders or closed trades, so that every row and line is the test's own.
    static bool keepOneEmptyAccount(QJsonObject *root)
    {
        QJsonArray accounts = root->value(QStringLiteral("accounts")).toArray();
        if (accounts.isEmpty())
            return false;
        while (accounts.size() > 1)
            accounts.removeLast();
        root->insert(QStringLiteral("accounts"), accounts);
        root->insert(QStringLiteral("book"), QJsonArray());
        return accounts.first().toObject().value(QStringLiteral("id")).toString() == demoAccount();
    }

    // The demo walk is a function of the description's seed and of the time since its "start",
    // so a walk that starts long ago gives other prices, and other charts, every hour. A test
    // that reads prices off the screen or waits for a moment the walk makes fixes both: its
    // own seed, and a start a week before the demo's time (the system clock's, or the one
    // runMidweek() set), so that the charts have bars on a Monday morning too. Every run then
    // sees the same walk from its start on. The seed is chosen offline for what the test needs
    // (room); false with a warning when the walk does not give it, which is the test's fault,
    // not the program's.
    static bool fixTheWalk(QJsonObject *root, quint64 seed, std::initializer_list<WalkRoom> rooms = {})
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch() + clockOffsetMs(*root);
        const qint64 start = (now - kWalkHistoryMs) / 1000 * 1000;
        root->insert(QStringLiteral("seed"), double(seed));
        root->insert(QStringLiteral("start"), QDateTime::fromMSecsSinceEpoch(start, Qt::UTC).toString(Qt::ISODate));
        o2gstandin::DemoSettings settings;
        QString why;
        if (!o2gstandin::parseDemoSettings(QJsonDocument(*root).toJson(), &settings, &why)) {
            qWarning("the demo-broker description is not usable: %s", qPrintable(why));
            return false;
        }
        const o2gstandin::DemoBroker walk(settings, false);
        for (const WalkRoom &room : rooms) {
            if (!hasRoom(walk, now, room)) {
                qWarning("the walk of seed %llu leaves no room for the test's lines", seed);
                return false;
            }
        }
        return true;
    }

    // The demo's clock ("clockOffsetMs") moved to noon UTC of the last Wednesday, so that its
    // market runs two days from either end of its weekend (Friday 17:00 to Sunday 17:00, New
    // York time), whatever the day and hour of the run: the weekend has no bars, and the
    // program's charts take no prices then, so the lines a test planned on the walk's last
    // hours would fall outside them. Each run starts at the same time of the week; the program
    // reads the demo's time (prices, history, server time) and never the machine's for the
    // market. Before fixTheWalk(), which starts the walk a week before the demo's time; the
    // test reads the walk at walk().clockMs().
    static void runMidweek(QJsonObject *root)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QDateTime noon(now.date(), QTime(12, 0), Qt::UTC);
        while (noon.date().dayOfWeek() != Qt::Wednesday || noon > now)
            noon = noon.addDays(-1);
        root->insert(QStringLiteral("clockOffsetMs"), double(noon.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()));
    }
    static qint64 clockOffsetMs(const QJsonObject &root)
    {
        return qint64(root.value(QStringLiteral("clockOffsetMs")).toDouble(0));
    }

    // Whether the walk gives room from now on.
    static bool hasRoom(const o2gstandin::DemoBroker &walk, qint64 now, const WalkRoom &room)
    {
        // The bars that stay in sight all the while (an m15 chart moves on by a bar a quarter),
        // read at the whole minutes of the clock: the demo's m5, m15 and H1 bars sample their
        // highs and lows at all of those (the shorter ones between them too), so none of the
        // first-start charts shows less.
        double lowest = std::numeric_limits<double>::max();
        double highest = std::numeric_limits<double>::lowest();
        const qint64 from = now - room.shownHours * 3600000LL + room.minutes * 60000LL;
        for (qint64 t = (from + 59999) / 60000 * 60000; t <= now; t += 60000) {
            lowest = qMin(lowest, walk.bidAt(kDemoEurUsd, t));
            highest = qMax(highest, walk.bidAt(kDemoEurUsd, t));
        }
        for (qint64 t = now; t <= now + room.minutes * 60000LL; t += 1000) {
            const double ask = walk.askAt(kDemoEurUsd, t);
            if ((room.pipsBelow > 0 && ask - room.pipsBelow * kDemoEurUsdPip <= lowest)
                || (room.pipsAbove > 0 && ask + room.pipsAbove * kDemoEurUsdPip >= highest))
                return false;
        }
        return true;
    }

    // Changes the shipped demo-broker description (ORVANE_DEMO_BROKER_FILE) into the one the
    // program reads (through ORVANE_DEMO_BROKER); false when the test cannot use it.
    using Describe = std::function<bool(QJsonObject *description)>;

    // Everything before the program starts: the program, the tools (xdotool when asked for),
    // the folders, the remembered demo login, the description when describe is given (else
    // the program reads the one beside it) and the display. Anything but Ready leaves the
    // reason in why: a missing desktop tool is for the test to skip, the rest are faults.
    Readiness prepare(bool withXdotool, QString *why, const Describe &describe = {})
    {
        m_program = qEnvironmentVariable("ORVANE_BROKER_PROGRAM");
        if (!QFileInfo(m_program).isExecutable()) {
            *why = QStringLiteral("no broker program at \"%1\"").arg(m_program);
            return Readiness::Failed;
        }
        const Readiness tools = findTools(withXdotool, why);
        if (tools != Readiness::Ready)
            return tools;

        m_home = std::make_unique<QTemporaryDir>();
        m_scratch = std::make_unique<QTemporaryDir>();
        if (!m_home->isValid() || !m_scratch->isValid() || !rememberDemoLogin(m_home->path())) {
            *why = QStringLiteral("no home or scratch folder");
            return Readiness::Failed;
        }
        m_description.clear();
        if (describe) {
            QFile shipped(qEnvironmentVariable("ORVANE_DEMO_BROKER_FILE"));
            if (!shipped.open(QIODevice::ReadOnly)) {
                *why = QStringLiteral("no demo-broker description at \"%1\"").arg(shipped.fileName());
                return Readiness::Failed;
            }
            QJsonObject description = QJsonDocument::fromJson(shipped.readAll()).object();
            m_description = m_scratch->filePath(QStringLiteral("demo_broker.json"));
            QFile out(m_description);
            o2gstandin::DemoSettings settings;
            QString reason;
            if (!describe(&description) || !out.open(QIODevice::WriteOnly)
                || out.write(QJsonDocument(description).toJson()) <= 0
                || !o2gstandin::parseDemoSettings(QJsonDocument(description).toJson(), &settings, &reason)) {
                *why = QStringLiteral("the demo-broker description could not be written %1").arg(reason);
                return Readiness::Failed;
            }
            m_walk = std::make_unique<o2gstandin::DemoBroker>(settings, false);
        }
        return startOwnDisplay(why);
    }

    // The demo broker's prices as the program gets them, from the test's own description (a
    // test that gave prepare() none has no walk to read).
    const o2gstandin::DemoBroker &walk() const
    {
        Q_ASSERT(m_walk);
        return *m_walk;
    }

    // The program on the display (again, after it ended), its error output kept; false with
    // why when it did not start. A run starts with none of the last run's lines (its demo
    // counts its logins from 1 again) and without its control.
    bool startProgram(QString *why)
    {
        m_errors.clear();
        m_controlPort = 0;
        m_orvane.process = std::make_unique<DiesWithTest>();
        QProcess *process = m_orvane.process.get();
        QProcessEnvironment env = freshHome(m_home->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_displayName);
        if (!m_description.isEmpty())
            env.insert(QStringLiteral("ORVANE_DEMO_BROKER"), m_description);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XAUTHORITY"));
        process->setProcessEnvironment(env);
        process->setStandardOutputFile(QProcess::nullDevice());
        // Kept for the test and passed on, so that a failing run still shows what the program said.
        QObject::connect(process, &QProcess::readyReadStandardError, process, [this, process] {
            const QByteArray text = process->readAllStandardError();
            m_errors += text;
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        });
        process->start(m_program, {});
        if (process->waitForStarted(testsupport::scaledMs(10000)))
            return true;
        *why = process->errorString();
        return false;
    }

    QString homePath() const { return m_home->path(); }
    QString configFolder() const { return e2e::configFolder(m_home->path()); }
    QString scratchFile(const QString &name) const { return m_scratch->filePath(name); }
    QString displayName() const { return m_displayName; }

    // The last picture (a new one when there is none yet) into the screenshot folder under
    // name: what a failing step leaves behind.
    void keepLastPicture(const QString &name)
    {
        if (m_last.isNull())
            grab();
        if (!m_last.isNull())
            keepPicture(m_last, name);
    }

    // What the program wrote to its error output so far.
    QString programErrors()
    {
        QCoreApplication::processEvents();
        return QString::fromLocal8Bit(m_errors);
    }

    // Waits until the program's error output holds text (or the program ends).
    bool waitForError(const QString &text, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return programErrors().contains(text) || !m_orvane.isRunning(); },
                               testsupport::scaledMs(timeoutMs))
            && programErrors().contains(text);
    }

    // The captures of the first match of pattern in the program's error output (the whole
    // match when the pattern has none); empty when none came within timeoutMs or the program
    // ended. The demo broker's lines say what reached it ("Demo broker: received ...").
    QStringList waitForLine(const QString &pattern, int timeoutMs)
    {
        const QRegularExpression expression(pattern);
        QRegularExpressionMatch match;
        (void)QTest::qWaitFor([&] {
            match = expression.match(programErrors());
            return match.hasMatch() || !m_orvane.isRunning();
        }, testsupport::scaledMs(timeoutMs));
        if (!match.hasMatch())
            return {};
        return expression.captureCount() > 0 ? match.capturedTexts().mid(1) : QStringList{match.captured(0)};
    }

    // How often text stands in the program's error output so far (a line sent twice counts two).
    int countLines(const QString &text) { return programErrors().count(text); }

    // The demo's control, once the demo announced it (a description with "controlPort"); false
    // when no announcement came.
    bool findControl(int timeoutMs)
    {
        const QStringList port =
            waitForLine(QStringLiteral("Demo broker: control at http://127\\.0\\.0\\.1:(\\d+)/control/"), timeoutMs);
        m_controlPort = port.isEmpty() ? 0 : quint16(port.first().toUInt());
        return m_controlPort != 0;
    }

    // A request of the control ("/control/refuse?text=..."); its HTTP status (0 without an answer).
    int control(const QByteArray &target) const
    {
        RawHttpClient client;
        if (m_controlPort == 0 || !client.connectTo(m_controlPort))
            return 0;
        client.get(target);
        if (!client.waitForReplies(1, testsupport::scaledMs(10000)))
            return 0;
        return client.replies().first().status;
    }

    // The held-price step, for a test whose limit entry on EUR/USD is to fill at a moment the
    // test chooses rather than when the walk happens to get there (minutes, ten and more in the
    // sanitizer build). The demo's prices stand still (the control's silence) from a moment of
    // the next minute that the walk chooses (see quickestSilence) until releasePrices(), long
    // enough for the slowest build; the rate goes two ticks beyond the prices the demo holds,
    // on the side the walk crosses first, so that the order waits, however long the typing
    // takes, and the walk reaches it within seconds of the release. False with why when the
    // control did not answer or the walk reaches no rate near the price (then the prices move).
    bool holdPricesForLimitEntry(LimitEntry *plan, QString *why)
    {
        const qint64 silenceAt = quickestSilence(walk(), walk().clockMs() + 1000);
        QTest::qWait(int(qMax<qint64>(0, silenceAt - walk().clockMs())));
        const qint64 asked = walk().clockMs();
        if (!holdPrices(why))
            return false;
        const qint64 silenced = walk().clockMs();
        if (!planLimitEntry(walk(), asked - 5000, silenced, silenced + 600000, plan)) {
            releasePrices();
            *why = QStringLiteral("the walk reaches no rate near the price");
            return false;
        }
        qInfo("limit entry: %s at %s, the walk beyond it %lld s after the prices stopped", plan->buy ? "buy" : "sell",
              qPrintable(QString::number(plan->rate, 'f', kDemoEurUsdDigits)), (plan->fillMs - silenced) / 1000);
        return true;
    }
    // The demo's prices stand still (market orders fill at them; entry orders, stops and limits
    // wait) until releasePrices(), for ten minutes at the most (times the build's time scale).
    bool holdPrices(QString *why) const
    {
        const qint64 silence = qMin<qint64>(testsupport::scaledMs(600000), o2gstandin::kDemoControlMaxMs);
        if (control("/control/silent?ms=" + QByteArray::number(silence)) == 200)
            return true;
        *why = QStringLiteral("the demo's control did not hold the prices");
        return false;
    }
    // The prices move again: the broker goes through the walk's seconds it held, and the first of
    // them beyond a planned rate fills its order (or a later one, when the walk was not there yet).
    bool releasePrices() const { return control("/control/silent?ms=0") == 200; }
    // How long a planned fill may take from now on: a minute more than the walk needs.
    int fillWaitMs(const LimitEntry &plan) const
    {
        return int(qMax<qint64>(0, plan.fillMs - walk().clockMs()) + testsupport::scaledMs(60000));
    }

    // A limit entry that rests at the prices of from to restsUntil and fills before until: a buy
    // two ticks under the lowest ask of that time, or a sell two ticks over the highest bid, on
    // the side the walk reaches first. The broker steps once a second at no fixed phase, so the
    // walk is read every 100 ms, one more tick is kept as a margin, and the fill is planned where
    // the price stays beyond the rate for a second and a half.
    static bool planLimitEntry(const o2gstandin::DemoBroker &walk, qint64 from, qint64 restsUntil, qint64 until,
                               LimitEntry *plan)
    {
        const double tick = std::pow(10.0, -kDemoEurUsdDigits);
        double lowestAsk = std::numeric_limits<double>::max();
        double highestBid = 0;
        for (qint64 t = from; t <= restsUntil; t += 100) {
            lowestAsk = qMin(lowestAsk, walk.askAt(kDemoEurUsd, t));
            highestBid = qMax(highestBid, walk.bidAt(kDemoEurUsd, t));
        }
        const double buyRate = std::round((lowestAsk - 2 * tick) / tick) * tick;
        const double sellRate = std::round((highestBid + 2 * tick) / tick) * tick;
        qint64 buyBeyond = -1;
        qint64 sellBeyond = -1;
        for (qint64 t = restsUntil; t <= until; t += 100) {
            buyBeyond = walk.askAt(kDemoEurUsd, t) <= buyRate - tick ? (buyBeyond < 0 ? t : buyBeyond) : -1;
            sellBeyond = walk.bidAt(kDemoEurUsd, t) >= sellRate + tick ? (sellBeyond < 0 ? t : sellBeyond) : -1;
            if (buyBeyond >= 0 && t - buyBeyond >= 1500) {
                *plan = {true, buyRate, buyBeyond};
                return true;
            }
            if (sellBeyond >= 0 && t - sellBeyond >= 1500) {
                *plan = {false, sellRate, sellBeyond};
                return true;
            }
        }
        return false;
    }

    // The moment of the next minute to hold the prices at, whose planned fill comes first. The
    // prices stand at the broker's last step before the request: its steps are half a second
    // apart and lag on a loaded machine, so the rate rests at the prices of five seconds before.
    static qint64 quickestSilence(const o2gstandin::DemoBroker &walk, qint64 from)
    {
        qint64 best = from;
        qint64 bestFill = std::numeric_limits<qint64>::max();
        for (qint64 t = from; t <= from + 60000; t += 500) {
            LimitEntry plan;
            if (planLimitEntry(walk, t - 5000, t + 1000, qMin(bestFill, t + 600000), &plan) && plan.fillMs < bestFill) {
                best = t;
                bestFill = plan.fillMs;
            }
        }
        return best;
    }

    // For a test's cleanup: a failed step keeps the screen as it stands then, named after the
    // step ("<prefix>-<step>.png"), and the end of what the program said; true when it failed.
    bool keepPictureOfFailure(const QString &prefix)
    {
        if (!QTest::currentTestFailed())
            return false;
        // The whole screen: the windows beside the main one tell as much.
        const QImage shot = grab();
        if (!shot.isNull())
            shot.save(QDir(qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath()))
                          .filePath(QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(QTest::currentTestFunction()))));
        qWarning("%s", qPrintable(programErrors().right(2000)));
        return true;
    }

    // n presses of Tab, for the keys() of a form.
    static QStringList tabs(int n)
    {
        QStringList keys;
        for (int i = 0; i < n; ++i)
            keys << QStringLiteral("Tab");
        return keys;
    }

    // One key (or chord, "alt+w") at a time, with time for a menu or a page to change between them.
    void keys(const QStringList &sequence, int pauseMs = 300) const
    {
        for (const QString &key : sequence) {
            xdotool({QStringLiteral("key"), key});
            QTest::qWait(pauseMs);
        }
    }

    // Text typed into the focused field (a text may start with "-").
    bool type(const QString &text) const
    {
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("--"), text});
    }

    // A click of a mouse button (1 left, 3 right) at a point of the screen.
    bool click(const QPoint &at, int button = 1) const
    {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                        QString::number(at.y())})
            && xdotool({QStringLiteral("click"), QString::number(button)});
    }

    bool doubleClick(const QPoint &at) const
    {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                        QString::number(at.y())})
            && xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    }

    // A left-button drag from one point of the screen to another, in steps, as a hand moves.
    bool drag(const QPoint &from, const QPoint &to, int steps = 10) const
    {
        const auto moveTo = [this](const QPoint &at) {
            return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                            QString::number(at.y())});
        };
        if (!moveTo(from) || !xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
            return false;
        QTest::qWait(200);
        bool ok = true;
        for (int i = 1; i <= steps && ok; ++i) {
            ok = moveTo(from + (to - from) * i / steps);
            QTest::qWait(50);
        }
        QTest::qWait(200);
        return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}) && ok;
    }

    bool focus(const QString &window) const
    {
        return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }

    // Where a window is on the screen; empty when xdotool cannot tell.
    QRect windowRect(const QString &window) const
    {
        QString shell;
        if (!xdotool({"getwindowgeometry", "--shell", window}, &shell))
            return {};
        QHash<QString, int> values;
        for (const QString &line : shell.split(QLatin1Char('\n')))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                     values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    }

    // The main window, logged in to the demo broker at start: the program logs in by itself,
    // and a login dialog that asks all the same takes the remembered login as it stands. Empty
    // when no main window came.
    QString waitForMainWindow(int timeoutMs)
    {
        const QString main = findWindow(QStringLiteral("Orvane"), timeoutMs);
        if (main.isEmpty())
            return main;
        const QString connected = QStringLiteral("Demo broker: session connected");
        QString login;
        (void)QTest::qWaitFor([&] {
            login = findWindow(QStringLiteral("^FXCM Login$"), 0);
            return !login.isEmpty() || programErrors().contains(connected) || !m_orvane.isRunning();
        }, testsupport::scaledMs(timeoutMs));
        if (!login.isEmpty() && focus(login)) {
            keys({QStringLiteral("Return")});
            (void)QTest::qWaitFor([&] { return findWindow(QStringLiteral("^FXCM Login$"), 0).isEmpty(); },
                                  testsupport::scaledMs(10000));
        }
        return main;
    }

    // The start the broker screen tests share once the program runs: the main window logged
    // in (waitForMainWindow), on the whole screen when asked (there is no window manager to
    // place it), where it stands, with charted bars of the demo's history in its m15 chart when
    // asked, the demo's control found when asked (a description with "controlPort"), and the
    // demo broker's first login seen. False with why when any of it did not come; then
    // mainWindow() and mainRect(). A test's initTestCase takes it through
    // E2E_OPEN_BROKER_DESKTOP.
    enum OpeningFlag { AsOpened = 0x0, WholeScreen = 0x1, Charted = 0x2, WithControl = 0x4 };
    Q_DECLARE_FLAGS(Opening, OpeningFlag)
    bool openMainWindow(Opening opening, QString *why)
    {
        m_main = waitForMainWindow(60000);
        if (m_main.isEmpty()) {
            *why = QStringLiteral("the main window did not open");
            return false;
        }
        if (opening.testFlag(WholeScreen) && !placeWindow(m_main, QRect(0, 0, 1600, 900))) {
            *why = QStringLiteral("the main window could not be placed");
            return false;
        }
        m_mainRect = windowRect(m_main);
        if (m_mainRect.isEmpty()) {
            *why = QStringLiteral("the main window has no place on the screen");
            return false;
        }
        if (opening.testFlag(Charted)) {
            const QRect pane = pricePanes(m_mainRect).first();
            if (!QTest::qWaitFor([&] {
                    const QImage shot = grab();
                    return !shot.isNull() && barsShown(shot, pane, why);
                }, testsupport::scaledMs(90000)))
                return false;
        }
        if (opening.testFlag(WithControl) && !findControl(60000)) {
            *why = QStringLiteral("the demo broker announced no control: ") + programErrors().right(2000);
            return false;
        }
        if (waitForLine(QStringLiteral("Demo broker: session connected \\(login 1\\)"), 60000).isEmpty()) {
            *why = QStringLiteral("the demo broker saw no login: ") + programErrors().right(2000);
            return false;
        }
        return true;
    }
    QString mainWindow() const { return m_main; }
    QRect mainRect() const { return m_mainRect; }

    // A window opened from another with accelerators (menus, "alt+w", "e", "a"), found by its
    // name. Each key after the first goes once the menu is open (see menu()); a menu that did
    // not open or an entry that opened nothing is tried again: the menus close and the keys go
    // again, up to attempts times. Empty when none came.
    QString openWindow(const QString &from, const QStringList &accelerators, const QString &name, int attempts = 3,
                       int timeoutMs = 10000) const
    {
        QString window;
        for (int attempt = 0; attempt < attempts && window.isEmpty(); ++attempt) {
            if (attempt > 0)
                keys({QStringLiteral("Escape"), QStringLiteral("Escape"), QStringLiteral("Escape")});
            if (!focus(from))
                continue;
            if (menu(accelerators))
                window = findWindow(name, timeoutMs);
        }
        return window;
    }

    // Window > Extensions > Trade Blotter, placed (there is no window manager) and in front;
    // empty when it did not open. Asked again it shows the blotter that is there.
    QString openBlotter(const QString &main, const QRect &place)
    {
        const QString blotter = openWindow(main, {QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("t")},
                                           QStringLiteral("^Blotter$"));
        if (blotter.isEmpty() || !placeWindow(blotter, place))
            return {};
        xdotool({QStringLiteral("windowraise"), blotter});
        return blotter;
    }

    // The first row of a table page of a blotter placed at blotter, below its tab bar and the
    // header; the rows below it.
    static QRect firstTableRow(const QRect &blotter)
    {
        return QRect(blotter.left(), blotter.top() + 50, blotter.width(), 38);
    }
    static QRect belowFirstTableRow(const QRect &blotter)
    {
        return QRect(QPoint(blotter.left(), firstTableRow(blotter).bottom() + 1), blotter.bottomRight());
    }

    // The context menu of the first table row (right of its side cell), then an entry picked
    // with keys (arrows skip separators; Right opens a submenu); false when the menu did not
    // open or did not close.
    bool openFirstRowMenu(const QRect &blotter, const QStringList &keys)
    {
        return contextMenu(firstTableRow(blotter).center() - QPoint(blotter.width() / 4, 0), keys);
    }

    // Waits until the blotter's current table shows its first row with a side cell of colour
    // (rows 1) or none (rows 0), and none below it; false with what it shows in why. The mouse
    // goes out of the way first, below the main window.
    bool waitForFirstRow(const QRect &main, const QRect &blotter, QRgb cell, int rows, QString *why,
                         int timeoutMs = 20000)
    {
        moveMouseAway(main);
        int first = 0;
        int below = 0;
        const bool shown = QTest::qWaitFor([&] {
            const QImage shot = grab();
            first = countColour(shot, firstTableRow(blotter), cell);
            below = countColour(shot, belowFirstTableRow(blotter), cell);
            return (rows == 1 ? first >= 300 : first == 0) && below == 0;
        }, testsupport::scaledMs(timeoutMs));
        *why = QStringLiteral("%1 pixels of a side cell in the first row, %2 below it").arg(first).arg(below);
        return shown;
    }

    // Below the main window, so that no tip or highlight stands in the pictures.
    void moveMouseAway(const QRect &main) const
    {
        xdotool({QStringLiteral("mousemove"), QString::number(main.left() + 20), QString::number(main.bottom() + 150)});
        QTest::qWait(300);
    }

    // The markets panel's mini ticket under the quotes (the main window at its first size):
    // its stop and limit pips to 0, so that a Buy opens a bare trade; its Buy button.
    bool zeroMiniTicketPegs(const QString &main, const QRect &mainRect)
    {
        if (!focus(main))
            return false;
        for (const QPoint &field : {share(mainRect, 0.76, 0.908, 0.76, 0.908).topLeft(),
                                    share(mainRect, 0.834, 0.908, 0.834, 0.908).topLeft()}) {
            if (!click(field))
                return false;
            keys({QStringLiteral("ctrl+a")});
            if (!type(QStringLiteral("0")))
                return false;
            keys({QStringLiteral("Tab")});
        }
        return true;
    }
    // Clicked once the ticket takes orders: until the session's prices reach it its buttons
    // are disabled, and a click on them sends nothing.
    bool clickMiniTicketBuy(const QString &main, const QRect &mainRect)
    {
        const QPoint buy = share(mainRect, 0.929, 0.817, 0.929, 0.817).topLeft();
        return waitForMiniTicketPrices(mainRect) && focus(main) && click(buy);
    }
    // The mini ticket's Buy button enabled: in the colour of its last price move, or in the
    // grey of none, whose lower half is darker than anything of a disabled button's lighter
    // grey (which runs from 165 down to 137).
    bool waitForMiniTicketPrices(const QRect &mainRect, int timeoutMs = 60000)
    {
        const QPoint buy = share(mainRect, 0.929, 0.817, 0.929, 0.817).topLeft();
        const QRect button(buy - QPoint(20, 12), buy + QPoint(20, 12));
        const auto enabledPixel = [](QRgb c) {
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            const bool blue = b > 180 && b - r > 120;
            const bool red = r > 180 && r - g > 120 && r - b > 120;
            const bool darkGrey = qAbs(r - g) < 4 && qAbs(g - b) < 4 && r >= 110 && r <= 134;
            return blue || red || darkGrey;
        };
        return QTest::qWaitFor([&] {
            const QImage shot = grab();
            int enabled = 0;
            for (int y = button.top(); !shot.isNull() && y <= button.bottom(); ++y) {
                for (int x = button.left(); x <= button.right(); ++x)
                    enabled += shot.rect().contains(x, y) && enabledPixel(shot.pixel(x, y)) ? 1 : 0;
            }
            return enabled > 60;
        }, testsupport::scaledMs(timeoutMs));
    }

    // Moves and sizes a window (there is no window manager to do it).
    bool placeWindow(const QString &window, const QRect &place) const
    {
        return xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), window, QString::number(place.x()),
                        QString::number(place.y())})
            && xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QString::number(place.width()),
                        QString::number(place.height())});
    }

    // A part of the main window given as shares of its width and height.
    static QRect share(const QRect &window, double left, double top, double right, double bottom)
    {
        return QRect(QPoint(window.left() + int(window.width() * left), window.top() + int(window.height() * top)),
                     QPoint(window.left() + int(window.width() * right), window.top() + int(window.height() * bottom)));
    }

    // Where the first-start workspace puts its three price panes in the main window: the m15
    // chart on the left, the m5 and H1 charts stacked in the middle. The sub-windows' title
    // bars differ in shade (the active one is lighter), so the layout is taken as the program
    // lays it out at this screen size.
    static QVector<QRect> pricePanes(const QRect &window)
    {
        return {share(window, 0.07, 0.19, 0.32, 0.88), share(window, 0.41, 0.19, 0.66, 0.47),
                share(window, 0.41, 0.61, 0.66, 0.89)};
    }
    // The same, with the main window alone on the screen.
    static QVector<QRect> pricePanes(const QImage &shot) { return pricePanes(windowArea(shot)); }

    // The grip of the separator above the main window's mini blotter: a row of the dock area's
    // grey across the window with the grip's lighter dots in it; null when there is none. Its
    // tabs stand 20 pixels under it, its first row 68.
    static QPoint dockGrip(const QImage &shot, const QRect &window)
    {
        const QRect span = QRect(QPoint(window.left() + 60, window.top() + 200),
                                 QPoint(window.left() + window.width() * 3 / 4, window.bottom() - 100))
            & shot.rect();
        for (int y = span.top(); y <= span.bottom(); ++y) {
            const QRect row(span.left(), y, span.width(), 1);
            const int grey = countColour(shot, row, qRgb(68, 68, 68));
            const int dots = countColour(shot, row, qRgb(134, 134, 134));
            if (grey < span.width() * 9 / 10 || dots < 2)
                continue;
            int x = 0;
            for (int i = span.left(); i <= span.right(); ++i)
                x += (shot.pixel(i, y) & 0xffffff) == (qRgb(134, 134, 134) & 0xffffff) ? i : 0;
            return QPoint(x / dots, y);
        }
        return {};
    }

    // The markets panel's rows, below its filter and header, right of the charts.
    static QRect marketsPanel(const QImage &shot)
    {
        return share(windowArea(shot), 0.75, 0.17, 0.99, 0.70);
    }

private:
    // How long before the test the walk starts when it is fixed (a week).
    static constexpr qint64 kWalkHistoryMs = 7 * 24 * 3600000LL;

    QString m_program;
    QString m_description;
    std::unique_ptr<o2gstandin::DemoBroker> m_walk;
    QString m_main;
    QRect m_mainRect;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_errors;
    quint16 m_controlPort = 0;
};

// For a test's initTestCase: skips on a missing tool, fails on anything else, then starts the
// program.
#define E2E_START_BROKER_DESKTOP(desktop, withXdotool, describe)                                                 \
    do {                                                                                                         \
        QString why_;                                                                                            \
        const auto readiness_ = (desktop).prepare((withXdotool), &why_, describe);                               \
        if (readiness_ == e2e::BrokerDesktop::Readiness::ToolMissing)                                            \
            QSKIP(qPrintable(why_));                                                                             \
        QVERIFY2(readiness_ == e2e::BrokerDesktop::Readiness::Ready, qPrintable(why_));                          \
        QVERIFY2((desktop).startProgram(&why_), qPrintable(why_));                                               \
    } while (false)

// For a broker screen test's initTestCase: the desktop started as E2E_START_BROKER_DESKTOP
// starts it (with xdotool), then its main window opened as openMainWindow() is asked to.
#define E2E_OPEN_BROKER_DESKTOP(desktop, describe, opening)                                                      \
    do {                                                                                                         \
        E2E_START_BROKER_DESKTOP(desktop, true, describe);                                                       \
        QString whyNotOpen_;                                                                                     \
        QVERIFY2((desktop).openMainWindow((opening), &whyNotOpen_), qPrintable(whyNotOpen_));                    \
    } while (false)

Q_DECLARE_OPERATORS_FOR_FLAGS(BrokerDesktop::Opening)

} // namespace e2e
