// Order entry of the real broker program (broker type 0) against its demo broker, on a real X
// server (Xvfb), driven with the keyboard and the mouse (xdotool) and judged from outside: the
// screen, the demo broker's lines on the program's error output (what reached it, which
// trades it opened and closed) and the picture files.
//
// - Window > Extensions > Order Entry (Alt+W, E, O): a limit entry order on EUR/USD whose rate
//   the demo walk reaches a while after it is placed. The rate comes from the walk itself: the
//   demo broker's prices are a pure function of its description and the time, so the test
//   reads the same description. The demo's prices stand still (its control's silence) while
//   the order is typed in and seen, so the rate goes two ticks beyond the standing price, on
//   the side the walk crosses first, and the walk reaches it within seconds of moving again
//   however long the typing took (a rate beyond the prices of the whole typing time left the
//   walk minutes to reach it, ten and more in the sanitizer build). The order shows in the
//   blotter's orders table (its side cell painted) and as an entry-order line on the chart,
//   fills when the walk reaches it and becomes a trade (the trades table, a trade line).
// - The markets panel's mini ticket: one click on its Buy price buys 1 K at market with its
//   stop 50 p and limit 200 p sent as pegs (-50 and 200): the trade opens with its stop line
//   below the entry on the chart and stays open.
// - A picture of the main window with the mini blotter, the markets panel and its ticket, and
//   the charts with the trade's lines: build/screenshots/trading-desktop.png, and also into
//   the folder ORVANE_DOC_SCREENSHOTS names when it is set (the README's picture).
//
// The demo broker starts with an empty book, so every row and line is this test's, and a walk
// of a fixed seed on a clock of its own: the demo's market runs from the last Wednesday noon
// (UTC), its walk starting a week before, whatever the day of the run. A failing step keeps a
// picture of the screen.

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <limits>

#include "e2e/brokerdesktop.h"

namespace {

const QByteArray kEurUsd = e2e::kDemoEurUsd;
constexpr int kEurUsdDigits = e2e::kDemoEurUsdDigits;

// The chart overlays' pens: a waiting entry order, an open trade's entry.
const QRgb kOrderLine = qRgb(0x79, 0xc1, 0xc1);
const QRgb kTradeLine = qRgb(0xac, 0xd0, 0x93);
const QRgb kStopLine = qRgb(0xff, 0x5a, 0x5a);
using e2e::BrokerDesktop;
using e2e::kBuyCell;
using e2e::kSellCell;

// The trades' lines and the waiting order's line are judged on the H1 chart, whose value axis
// fits the bars it shows: the mini ticket's stop goes 50 pips under the ask, the picture's
// order 5 pips under the lowest ask of ten minutes. So the walk is fixed (see
// BrokerDesktop::fixTheWalk), with a seed whose ask stays 55 pips over the lowest bid of the
// last four hours (the H1 chart shows more) and under the highest for the quarter of an hour
// until the mini ticket's trade on a slow machine, and 10 pips over it for the 25 minutes until
// the picture's order line is drawn; and those hours are a weekday's
// (BrokerDesktop::runMidweek), as the weekend has no bars.
constexpr quint64 kSeed = 52260;
const e2e::WalkRoom kTradeRoom{55, 2, 4, 15};
const e2e::WalkRoom kOrderRoom{10, 0, 4, 25};

bool emptyBook(QJsonObject *description)
{
    description->insert(QStringLiteral("book"), QJsonArray());
    description->insert(QStringLiteral("statementPort"), 0);
    description->insert(QStringLiteral("controlPort"), 0);
    BrokerDesktop::runMidweek(description);
    return BrokerDesktop::fixTheWalk(description, kSeed, {kTradeRoom, kOrderRoom});
}

// Rows of a table whose cell is filled with colour: bands of lines holding a run of it.
int paintedRows(const QImage &shot, const QRect &area, QRgb colour)
{
    int rows = 0;
    bool inRow = false;
    const QRect inside = area & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const bool painted = e2e::countColour(shot, QRect(inside.left(), y, inside.width(), 1), colour) >= 30;
        rows += painted && !inRow ? 1 : 0;
        inRow = painted;
    }
    return rows;
}

// The lines of the screen where a line of colour crosses a chart, top to bottom.
QVector<int> linesOf(const QImage &shot, const QRect &area, QRgb colour)
{
    QVector<int> rows;
    const QRect inside = area & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        if (e2e::countColour(shot, QRect(inside.left(), y, inside.width(), 1), colour) >= 100)
            rows << y;
    }
    return rows;
}

QString rowsText(const QVector<int> &rows)
{
    QStringList texts;
    for (int row : rows)
        texts << QString::number(row);
    return texts.isEmpty() ? QStringLiteral("none") : texts.join(QLatin1Char(' '));
}

// The quote buttons' fill: the blue of a rising price or the red of a falling one, darkened
// towards the bottom.
bool quoteButtonPixel(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    const bool blue = b > 180 && b - r > 120 && g > 90 && g < 170;
    const bool red = r > 180 && r - g > 120 && r - b > 150 && g > 20;
    return blue || red;
}

// The Buy price of the mini ticket under the markets panel (the right part of the window):
// the band of lines where the two quote buttons stand side by side, Buy on the right. Null
// while the buttons show no price yet.
QPoint buyQuoteButton(const QImage &shot, const QRect &window)
{
    const QRect panel = QRect(QPoint(window.right() - window.width() / 5, window.top()), window.bottomRight()) & shot.rect();
    int top = -1, bottom = -1, left = panel.right(), right = panel.left();
    for (int y = panel.top(); y <= panel.bottom(); ++y) {
        int n = 0, first = -1, last = -1;
        for (int x = panel.left(); x <= panel.right(); ++x) {
            if (quoteButtonPixel(shot.pixel(x, y))) {
                ++n;
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (n < panel.width() / 3)
            continue;
        if (top < 0)
            top = y;
        if (y - bottom > 3 && bottom >= 0 && y - top > 60)
            break; // the next coloured band is something else
        bottom = y;
        left = qMin(left, first);
        right = qMax(right, last);
    }
    if (top < 0 || bottom - top < 20 || right - left < 100)
        return {};
    return QPoint(left + (right - left) * 3 / 4, (top + bottom) / 2);
}

} // namespace

class tst_brokerorderentry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void limitEntryFromTheTicketFillsIntoATrade();
    void miniTicketBuyOpensATradeWithItsPegs();
    void tradingDesktopPicture();
    void cleanupTestCase();

private:
    QRect blotterTable();
    bool placeLimitEntry(bool buy, double rate);
    // Rows of the blotter's current table: buys and sells.
    int buys(const QImage &shot) { return paintedRows(shot, blotterTable(), kBuyCell); }
    int sells(const QImage &shot) { return paintedRows(shot, blotterTable(), kSellCell); }
    // Lines of the program's error output that hold text.
    int linesWith(const QString &text) { return m_desktop.countLines(text); }
    // Waits until the screen shows what judge sees (saying what it sees in why); when it does
    // not, the last picture is kept under step.
    bool waitForScreen(const QString &step, QString *why, const std::function<bool(const QImage &, QString *)> &judge)
    {
        const bool seen = QTest::qWaitFor([&] { return judge(m_desktop.grab(), why); }, testsupport::scaledMs(20000));
        if (!seen)
            fail(step);
        return seen;
    }
    void fail(const QString &picture) { m_desktop.keepLastPicture(QStringLiteral("broker-order-entry-%1.png").arg(picture)); }

    BrokerDesktop m_desktop;
    QString m_main;
    QString m_blotter;
    QRect m_window;
    bool m_entryWasBuy = true;
};

void tst_brokerorderentry::initTestCase()
{
    // The whole screen for the main window, its charts with bars.
    E2E_OPEN_BROKER_DESKTOP(m_desktop, emptyBook,
                            BrokerDesktop::WholeScreen | BrokerDesktop::Charted | BrokerDesktop::WithControl);
    m_main = m_desktop.mainWindow();
    m_window = m_desktop.mainRect();
    QVERIFY(m_window.width() > 1000);

    // The session is up once the mini ticket under the markets panel shows its prices.
    const bool priced = QTest::qWaitFor([&] { return !buyQuoteButton(m_desktop.grab(), m_window).isNull(); },
                                        testsupport::scaledMs(60000));
    if (!priced)
        fail(QStringLiteral("no-prices"));
    QVERIFY2(priced, "the mini ticket shows no prices");

    // The active chart draws the orders and the trades: Studies > Overlay Trades > Orders, and
    // > Trades (Alt+T, O, then O or T). The first start leaves the m15 or the H1 chart active,
    // and the blotter placed below the charts hides the lower part of the m15 chart, where the
    // stop line goes: the H1 chart, whose right part stays in sight beside the blotter, is
    // clicked first (the hand tool moves nothing on a click).
    const QRect h1 = BrokerDesktop::pricePanes(m_window).at(2);
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY(m_desktop.click(QPoint(h1.right() - h1.width() / 4, h1.top() + h1.height() * 3 / 10)));
    m_desktop.moveMouseAway(m_window);
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY2(m_desktop.menu({QStringLiteral("alt+t"), QStringLiteral("o"), QStringLiteral("o")}),
             "the Studies menu did not open or close");
    QVERIFY(m_desktop.focus(m_main));
    QVERIFY2(m_desktop.menu({QStringLiteral("alt+t"), QStringLiteral("o"), QStringLiteral("t")}),
             "the Studies menu did not open or close");

    // Window > Extensions > Trade Blotter, below the charts, on its orders table (the tab after
    // the accounts; the tab bar has the focus).
    m_blotter = m_desktop.openBlotter(m_main, QRect(0, 610, 900, 290));
    if (m_blotter.isEmpty())
        fail(QStringLiteral("blotter"));
    QVERIFY2(!m_blotter.isEmpty(), "the blotter did not open");
    QVERIFY(m_desktop.focus(m_blotter));
    m_desktop.keys({QStringLiteral("Right")});
}

QRect tst_brokerorderentry::blotterTable()
{
    // Below the tab bar and the table's header.
    return m_desktop.windowRect(m_blotter).adjusted(0, 50, 0, -20);
}

// Order Entry opens on the active chart's EUR/USD as a limit entry; from its first field (the
// symbol button) the rate is five fields on, Sell four more and Buy five. What reaches the
// broker is a limit entry of 1 K EUR/USD on that side at that rate.
bool tst_brokerorderentry::placeLimitEntry(bool buy, double rate)
{
    const QString ticket = m_desktop.openWindow(m_main, {QStringLiteral("alt+w"), QStringLiteral("e"), QStringLiteral("o")},
                                                QStringLiteral("^Order Entry$"));
    if (ticket.isEmpty()) {
        fail(QStringLiteral("ticket"));
        qWarning("the order entry did not open");
        return false;
    }
    m_desktop.xdotool({"windowmove", ticket, "1010", "60"});
    const int sentBefore = linesWith(QStringLiteral("received CreateOrder type LE"));
    const QString text = QString::number(rate, 'f', kEurUsdDigits);
    if (!m_desktop.focus(ticket))
        return false;
    m_desktop.keys(BrokerDesktop::tabs(5), 150);
    m_desktop.keys({QStringLiteral("ctrl+a")});
    m_desktop.type(text);
    m_desktop.keys(BrokerDesktop::tabs(buy ? 5 : 4), 150);
    m_desktop.keys({QStringLiteral("space")});

    const QRegularExpression sent(QStringLiteral("received CreateOrder type LE account (\\S+) offer (\\S+) side ([BS]) "
                                                 "amount (\\d+) rate ([0-9.]+)"));
    QRegularExpressionMatch match;
    const bool received = QTest::qWaitFor([&] {
        if (linesWith(QStringLiteral("received CreateOrder type LE")) == sentBefore)
            return false;
        QRegularExpressionMatchIterator all = sent.globalMatch(m_desktop.programErrors());
        while (all.hasNext())
            match = all.next();
        return true;
    }, testsupport::scaledMs(20000));
    m_desktop.focus(ticket);
    m_desktop.keys({QStringLiteral("Escape")});
    const QString expected = QStringLiteral("offer %1 side %2 amount 1000 rate %3")
                                 .arg(QString::fromLatin1(kEurUsd), buy ? QStringLiteral("B") : QStringLiteral("S"), text);
    const QString got = received && match.hasMatch()
        ? QStringLiteral("offer %1 side %2 amount %3 rate %4")
              .arg(match.captured(2), match.captured(3), match.captured(4),
                   QString::number(match.captured(5).toDouble(), 'f', kEurUsdDigits))
        : QString();
    if (got != expected) {
        fail(QStringLiteral("not-sent"));
        qWarning("expected \"%s\", the broker got \"%s\"; its output ends with:\n%s", qPrintable(expected),
                 qPrintable(got), qPrintable(m_desktop.programErrors().right(1500)));
        return false;
    }
    return true;
}

void tst_brokerorderentry::limitEntryFromTheTicketFillsIntoATrade()
{
    QImage shot = m_desktop.grab();
    QCOMPARE(buys(shot) + sells(shot), 0);
    const int orderLineBefore = e2e::countColour(shot, shot.rect(), kOrderLine);

    // The prices stand still (BrokerDesktop::holdPricesForLimitEntry) until the order is seen
    // waiting, or the step fails; the rate is planned on the prices the demo holds.
    e2e::LimitEntry plan;
    QString why;
    QVERIFY2(m_desktop.holdPricesForLimitEntry(&plan, &why), qPrintable(why));
    auto release = qScopeGuard([this] { m_desktop.releasePrices(); });
    m_entryWasBuy = plan.buy;

    QVERIFY(placeLimitEntry(plan.buy, plan.rate));

    // Waiting: a row of the orders table on its side and a line on the chart.
    QVERIFY2(waitForScreen(QStringLiteral("order"), &why, [&](const QImage &shot, QString *why) {
        const int rows = plan.buy ? buys(shot) : sells(shot);
        const int line = e2e::countColour(shot, shot.rect(), kOrderLine) - orderLineBefore;
        *why = QStringLiteral("%1 order rows, %2 pixels of the order line").arg(rows).arg(line);
        return rows == 1 && line >= 150;
    }), qPrintable(why));
    QCOMPARE(linesWith(QStringLiteral("Demo broker: opened trade")), 0);

    // The prices move again: the broker goes through the walk's seconds it held, and the
    // first of them beyond the rate fills the order (or a later one, when the walk had not
    // reached it yet).
    release.dismiss();
    QVERIFY(m_desktop.releasePrices());

    // Filled when the walk reaches the rate: a trade the broker opened, gone from the orders,
    // in the trades table (the next tab) and on the chart as a trade.
    const QString opened = QStringLiteral("Demo broker: opened trade");
    const bool filled = QTest::qWaitFor([&] { return linesWith(opened) == 1; }, m_desktop.fillWaitMs(plan));
    if (!filled)
        fail(QStringLiteral("not-filled"));
    QVERIFY2(filled, qPrintable(m_desktop.programErrors().right(2000)));
    QVERIFY(m_desktop.programErrors().contains(
        QStringLiteral(", %1 1000 of offer %2 at").arg(plan.buy ? QLatin1Char('B') : QLatin1Char('S')).arg(QString::fromLatin1(kEurUsd))));
    QVERIFY2(waitForScreen(QStringLiteral("order-left"), &why, [&](const QImage &shot, QString *why) {
        const int line = e2e::countColour(shot, shot.rect(), kOrderLine) - orderLineBefore;
        *why = QStringLiteral("%1 order rows, %2 pixels of the order line").arg(buys(shot) + sells(shot)).arg(line);
        return buys(shot) + sells(shot) == 0 && line < 50;
    }), qPrintable(why));
    QVERIFY(m_desktop.focus(m_blotter));
    m_desktop.keys({QStringLiteral("Right")});
    QVERIFY2(waitForScreen(QStringLiteral("trade"), &why, [&](const QImage &shot, QString *why) {
        const int rows = plan.buy ? buys(shot) : sells(shot);
        const int line = e2e::countColour(shot, shot.rect(), kTradeLine);
        *why = QStringLiteral("%1 trade rows, %2 pixels of the trade line").arg(rows).arg(line);
        return rows == 1 && line >= 150;
    }), qPrintable(why));
}

void tst_brokerorderentry::miniTicketBuyOpensATradeWithItsPegs()
{
    // One click on the Buy price of the markets panel's mini ticket (1 K, stop 50 p, limit
    // 200 p, no range).
    QImage shot = m_desktop.grab();
    const QPoint buy = buyQuoteButton(shot, m_window);
    if (buy.isNull())
        fail(QStringLiteral("no-mini-ticket"));
    QVERIFY2(!buy.isNull(), "the mini ticket's Buy price is not on the screen");
    const int tradesBefore = linesWith(QStringLiteral("Demo broker: opened trade"));
    QVERIFY(m_desktop.click(buy));

    // The broker got a market buy with the stop and the limit as signed pegs, and opened it.
    const QString sent =
        QStringLiteral("received CreateOrder type OM account DEMO-1001 offer 1 side B amount 1000 stop-pips -50 limit-pips 200");
    const bool received = m_desktop.waitForError(sent, 20000);
    if (!received)
        fail(QStringLiteral("mini-not-sent"));
    QVERIFY2(received, qPrintable(m_desktop.programErrors().right(2000)));
    QVERIFY(QTest::qWaitFor([&] { return linesWith(QStringLiteral("Demo broker: opened trade")) == tradesBefore + 1; },
                            testsupport::scaledMs(20000)));

    // The trades table holds it beside the filled entry, and the chart draws its stop line
    // under the trades' entry lines: a buy's stop 50 p below the fill (the limit, 200 p above,
    // is beyond the chart's prices).
    QString why;
    QVERIFY2(waitForScreen(QStringLiteral("mini-trade"), &why, [&](const QImage &shot, QString *why) {
        const QVector<int> entries = linesOf(shot, m_window, kTradeLine);
        const QVector<int> stops = linesOf(shot, m_window, kStopLine);
        *why = QStringLiteral("%1 buys, %2 sells; entry lines at %3, stop lines at %4")
                   .arg(buys(shot)).arg(sells(shot)).arg(rowsText(entries), rowsText(stops));
        return buys(shot) == (m_entryWasBuy ? 2 : 1) && sells(shot) == (m_entryWasBuy ? 0 : 1) && !entries.isEmpty()
            && !stops.isEmpty() && stops.first() > entries.last();
    }), qPrintable(why));

    // Fifty pips away, the stop does not close the trade at the next prices.
    QTest::qWait(5000);
    QCOMPARE(linesWith(QStringLiteral("Demo broker: closed trade")), 0);
}

void tst_brokerorderentry::tradingDesktopPicture()
{
    // One more limit entry for the picture's order line: a buy below every ask of the next ten
    // minutes, so it waits.
    const qint64 now = m_desktop.walk().clockMs();
    double lowestAsk = std::numeric_limits<double>::max();
    for (qint64 t = now; t <= now + 600000; t += 100)
        lowestAsk = qMin(lowestAsk, m_desktop.walk().askAt(kEurUsd, t));
    QVERIFY(placeLimitEntry(true, lowestAsk - 0.0005));

    // The blotter window leaves the screen; the main window shows its own mini blotter
    // (View > Mini Blotter, Ctrl+Shift+Y) under the charts, lowered to give the charts room, on
    // its trades table (the third tab).
    QVERIFY(m_desktop.xdotool({"windowmove", m_blotter, "1700", "0"}));
    QVERIFY(m_desktop.focus(m_main));
    m_desktop.keys({QStringLiteral("ctrl+shift+y")});
    QPoint grip;
    const bool docked = QTest::qWaitFor([&] {
        grip = BrokerDesktop::dockGrip(m_desktop.grab(), m_window);
        return !grip.isNull();
    }, testsupport::scaledMs(10000));
    if (!docked)
        fail(QStringLiteral("mini-blotter"));
    QVERIFY2(docked, "the mini blotter did not show");
    const int lowered = qMin(grip.y() + 220, m_window.bottom() - 180);
    QVERIFY(m_desktop.drag(grip, QPoint(grip.x(), lowered)));
    // The trades tab is clicked where the lowered blotter shows it, once it stands there.
    QPoint droppedGrip;
    QVERIFY2(QTest::qWaitFor([&] {
        droppedGrip = BrokerDesktop::dockGrip(m_desktop.grab(), m_window);
        return !droppedGrip.isNull() && droppedGrip.y() > grip.y() + (lowered - grip.y()) / 2;
    }, testsupport::scaledMs(10000)), "the mini blotter was not lowered");
    QVERIFY(m_desktop.click(QPoint(m_window.left() + 270, droppedGrip.y() + 20)));

    QImage shot;
    QString why;
    const bool drawn = QTest::qWaitFor([&] {
        shot = m_desktop.grab();
        const int trade = e2e::countColour(shot, m_window, kTradeLine);
        const int order = e2e::countColour(shot, m_window, kOrderLine);
        why = QStringLiteral("%1 pixels of trade lines, %2 of the order line").arg(trade).arg(order);
        return trade >= 150 && order >= 150;
    }, testsupport::scaledMs(20000));
    if (!shot.isNull())
        e2e::keepPicture(shot, QStringLiteral("trading-desktop.png"));
    const QString docs = qEnvironmentVariable("ORVANE_DOC_SCREENSHOTS");
    if (!docs.isEmpty() && !shot.isNull())
        QVERIFY(shot.copy(m_window & shot.rect()).save(QDir(docs).filePath(QStringLiteral("trading-desktop.png"))));
    QVERIFY2(drawn, qPrintable(why));
}

void tst_brokerorderentry::cleanupTestCase()
{
    m_desktop.stop();
}

QTEST_GUILESS_MAIN(tst_brokerorderentry)
#include "tst_brokerorderentry.moc"
