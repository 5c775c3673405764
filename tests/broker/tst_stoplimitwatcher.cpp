// The watcher of the stops and limits traders ask for, on the orders, trades and messages
// stores: which rejection of the broker it tells, of which trade or order, with which words,
// when it lets an order go, and what it leaves alone (a stop placed, a stop taken off, another
// program's order, a refused order, a message read again after a reload). Each row plays what
// the broker reports, one step a line:
//   watch R S L          the order request R left asking for a stop (S), a limit (L) or both
//   fail R               the broker refused R
//   trade T R [o=O] [s=1.1] [l=1.2]   the trade T that R (its order O) opened, with its stop
//                        and limit rates
//   trade- T             the trade closed
//   entry O R [s=..] [l=..]     the entry order O of R, waiting (again: its row changed)
//   entry- O             the entry order left the table (filled or deleted)
//   placed O R T S|L     the stop or limit order O the broker put on trade T for R
//   msg M [@order:O|@trade:T] <text>   the broker's message M, its subject naming O or T
//   load, loaded         the tables are read in whole (a login, a reconnection: the stores are
//                        emptied first), then done
//   wait N               N seconds pass
//   told-to R, tied R    the last rejection told (or told again to its request, once its row
//                        came) was of request R ("-": of none)
// And the same through the facade against the demo broker and its control: a market order's
// stop rejected at once, an entry order's stop rejected when the walk fills it, and a stop
// given to a waiting entry order by an edit, rejected at the fill, a fill that lands while a
// reconnection reads the tables, and a fill whose trade is reported before the order leaves;
// and the facade's table load on a scripted broker.

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/rowstores.h"
#include "broker/session/sentorders.h"
#include "broker/session/sessionclient.h"
#include "broker/session/stoplimitwatcher.h"
#include "platform/forexconnect/demobroker.h"
#include "platform/forexconnect/requestparameters.h"
#include "platform/forexconnect/standinobjects.h"
#include "platform/forexconnect/standinsession.h"
#include "scriptedsession.h"
#include "shippeddemo.h"
#include "support/drivenclock.h"
#include "support/recordinglog.h"
#include "support/testtime.h"

using corvexa::forexconnect::Message;
using corvexa::forexconnect::Order;
using corvexa::forexconnect::Trade;

namespace {

struct Stores
{
    // First: the watcher keeps the clock it was made with.
    DrivenClock clock;
    OrderTableModel orders;
    TradeTableModel trades;
    MessageTableModel messages;
    QSharedPointer<RecordingLogHandler> logged;
    StopLimitWatcher watcher{&orders, &trades, &messages, recordingLog(&logged)};
    QSignalSpy told{&watcher, &StopLimitWatcher::rejected};
    QSignalSpy ended{&watcher, &StopLimitWatcher::watchEnded};
    QSignalSpy tied{&watcher, &StopLimitWatcher::rejectionTied};

    QStringList toldTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &signal : told)
            texts << stopLimitRejectionText(signal.first().value<StopLimitRejection>());
        return texts;
    }

    // "s=1.1" and "l=1.2" among the words.
    static void rates(const QStringList &words, double *stop, double *limit)
    {
        for (const QString &word : words) {
            if (word.startsWith(QLatin1String("s=")))
                *stop = word.mid(2).toDouble();
            else if (word.startsWith(QLatin1String("l=")))
                *limit = word.mid(2).toDouble();
        }
    }
    // "o=51" among the words.
    static QByteArray openOrder(const QStringList &words)
    {
        for (const QString &word : words) {
            if (word.startsWith(QLatin1String("o=")))
                return word.mid(2).toLatin1();
        }
        return QByteArray();
    }

    void play(const QString &step)
    {
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString verb = words.value(0);
        const QByteArray first = words.value(1).toLatin1();
        const QByteArray second = words.value(2).toLatin1();
        if (verb == QLatin1String("watch")) {
            watcher.watch(first, words.contains(QStringLiteral("S")), words.contains(QStringLiteral("L")));
        } else if (verb == QLatin1String("fail")) {
            watcher.forget(first);
        } else if (verb == QLatin1String("trade")) {
            Trade trade;
            trade.tradeId = first;
            trade.openOrderReqId = second;
            trade.openOrderId = openOrder(words);
            trade.offerId = "1";
            trade.instrument = "EUR/USD";
            rates(words, &trade.stop, &trade.limit);
            trades.slotInsert(trade);
        } else if (verb == QLatin1String("trade-")) {
            trades.slotDelete(first);
        } else if (verb == QLatin1String("entry") || verb == QLatin1String("placed")) {
            Order order;
            order.orderId = first;
            order.requestId = second;
            order.offerId = "1";
            order.instrument = "EUR/USD";
            if (verb == QLatin1String("entry")) {
                order.type = "LE";
                rates(words, &order.stop, &order.limit);
            } else {
                order.tradeId = words.value(3).toLatin1();
                order.type = words.value(4).toLatin1();
            }
            orders.slotInsert(order);
        } else if (verb == QLatin1String("entry-")) {
            orders.slotDelete(first);
        } else if (verb == QLatin1String("msg")) {
            Message message;
            message.msgId = first;
            QStringList text = words.mid(2);
            if (!text.isEmpty() && text.first().startsWith(QLatin1Char('@')))
                message.subject = text.takeFirst().mid(1).replace(QLatin1Char(':'), QLatin1Char(' ')).toUtf8();
            message.text = text.join(QLatin1Char(' ')).toUtf8();
            messages.slotInsert(message);
        } else if (verb == QLatin1String("load")) {
            // As a reconnection: the stores are emptied, then read again.
            orders.reset();
            trades.reset();
            messages.reset();
            watcher.tableLoadStarted();
        } else if (verb == QLatin1String("loaded")) {
            watcher.tableLoadEnded();
        } else if (verb == QLatin1String("wait")) {
            clock.advanceSeconds(first.toInt());
        } else if (verb == QLatin1String("told-to") || verb == QLatin1String("tied")) {
            const QSignalSpy &spy = verb == QLatin1String("tied") ? tied : told;
            QVERIFY2(!spy.isEmpty(), qPrintable(step));
            const QByteArray request = spy.last().first().value<StopLimitRejection>().requestId;
            QCOMPARE(request, first == "-" ? QByteArray() : first);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }
};

} // namespace

class tst_stoplimitwatcher : public QObject
{
    Q_OBJECT

private slots:
    void rejectionsAreTold_data();
    void rejectionsAreTold();
    void textOfEveryKind_data();
    void textOfEveryKind();
    void demoBrokerRejectionsAreTold();
    void demoBrokerEditedStopIsTold();
    void demoBrokerFillWhileTablesAreReadIsTold();
    void demoBrokerTradeBeforeTheOrderLeavesIsTold();
    void facadeTellsLiveRejectionsNotLoadedOnes();
    void sendingWindowHearsARejectionWhoseTradeCameLate();
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void tst_stoplimitwatcher::rejectionsAreTold_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("told");
    // Whether a request is still watched at the end.
    QTest::addColumn<bool>("stillWatched");

    const QString closeStop = QStringLiteral("The broker rejected the stop of trade 50 (EUR/USD): Stop too close to "
                                             "market. The position has no stop.");
    QTest::newRow("market order, its stop rejected")
        << QStringList{"watch R1 S L", "trade 50 R1", "msg M1 Stop rejected: Stop too close to market",
                       "placed 60 R1 50 L", "trade 50 R1 l=1.2"}
        << QStringList{closeStop} << false;
    QTest::newRow("market order, its limit rejected")
        << QStringList{"watch R1 S L", "trade 50 R1", "placed 60 R1 50 S", "trade 50 R1 s=1.09",
                       "msg M1 Limit rejected: No limits today"}
        << QStringList{"The broker rejected the limit of trade 50 (EUR/USD): No limits today. The position has no "
                       "limit."}
        << false;
    // Placed: the watch ends, and a rejection after it is some other order's.
    QTest::newRow("market order, both placed")
        << QStringList{"watch R1 S L", "trade 50 R1", "placed 60 R1 50 S", "placed 61 R1 50 L",
                       "trade 50 R1 s=1.09 l=1.2", "msg M1 Stop rejected: late"}
        << QStringList{} << false;
    // Told; the order waits and is followed still, so that a stop given again is watched.
    QTest::newRow("entry order, its stop rejected when placed")
        << QStringList{"watch R1 S", "entry 51 R1", "msg M1 Stop rejected: Stop too close to market"}
        << QStringList{"The broker rejected the stop of order 51 (EUR/USD): Stop too close to market. The order has "
                       "no stop."}
        << true;
    QTest::newRow("entry order, its stop rejected when it fills")
        << QStringList{"watch R1 S L", "entry 51 R1 s=1.09 l=1.2", "entry- 51", "trade 52 R1",
                       "msg M1 Stop rejected: Stop too close to market", "placed 60 R1 52 L", "trade 52 R1 l=1.2"}
        << QStringList{"The broker rejected the stop of trade 52 (EUR/USD), opened by order 51: Stop too close to "
                       "market. The position has no stop."}
        << false;
    // Told once, when placed; the fill brings the limit, and nothing more is said.
    QTest::newRow("entry order, its stop rejected when placed and its limit placed at the fill")
        << QStringList{"watch R1 S L", "entry 51 R1 l=1.2", "msg M1 Stop rejected: a", "entry- 51", "trade 52 R1",
                       "trade 52 R1 l=1.2"}
        << QStringList{"The broker rejected the stop of order 51 (EUR/USD): a. The order has no stop."} << false;
    // Waiting with its stop, the entry order is followed until it fills.
    QTest::newRow("entry order waiting with its stop")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.09"} << QStringList{} << true;
    QTest::newRow("another program's order")
        << QStringList{"trade 50 R9", "msg M1 Stop rejected: a"} << QStringList{} << false;
    QTest::newRow("a refused order")
        << QStringList{"watch R1 S", "fail R1", "trade 50 R1", "msg M1 Stop rejected: a"} << QStringList{} << false;
    // The broker says it right after the row it concerns: the later of two orders without
    // their stop, not a waiting entry order that has its own.
    QTest::newRow("the later order takes the rejection")
        << QStringList{"watch R1 S", "watch R2 S", "watch R3 S", "entry 51 R3 s=1.09", "trade 50 R1", "trade 53 R2",
                       "msg M1 Stop rejected: b"}
        << QStringList{"The broker rejected the stop of trade 53 (EUR/USD): b. The position has no stop."} << true;
    // The tables read again after a reconnection bring the messages once more.
    QTest::newRow("a message read again")
        << QStringList{"watch R1 S L", "trade 50 R1", "msg M1 Stop rejected: a", "trade 50 R1",
                       "msg M1 Stop rejected: a"}
        << QStringList{"The broker rejected the stop of trade 50 (EUR/USD): a. The position has no stop."} << true;
    QTest::newRow("the trade closed") << QStringList{"watch R1 S", "trade 50 R1", "trade- 50"} << QStringList{}
                                      << false;
    QTest::newRow("other messages")
        << QStringList{"watch R1 S", "trade 50 R1", "msg M1 Stop rejectedness", "msg M2 Bought 1000 EUR/USD"}
        << QStringList{} << true;

    // Whatever sent the order, what its row carries is asked for: a stop (or limit) an edit
    // gives a waiting entry order is followed until its trade has it.
    QTest::newRow("a stop given to a waiting order later")
        << QStringList{"entry 51 R1", "entry 51 R1 s=1.459", "entry- 51", "trade 52 R1",
                       "msg M1 Stop rejected: Stop too close to market"}
        << QStringList{"The broker rejected the stop of trade 52 (EUR/USD), opened by order 51: Stop too close to "
                       "market. The position has no stop."}
        << false;
    QTest::newRow("a limit given to a waiting order later")
        << QStringList{"entry 51 R1", "entry 51 R1 l=1.47", "entry- 51", "trade 52 R1",
                       "msg M1 Limit rejected: No limits today"}
        << QStringList{"The broker rejected the limit of trade 52 (EUR/USD), opened by order 51: No limits today. "
                       "The position has no limit."}
        << false;
    // Told on the waiting order, given again by the trader, rejected again at the fill.
    QTest::newRow("stop and limit given again after their rejection")
        << QStringList{"watch R1 S L", "entry 51 R1", "msg M1 Stop rejected: a", "msg M2 Limit rejected: b",
                       "entry 51 R1 s=1.09 l=1.2", "entry- 51", "trade 52 R1", "msg M3 Stop rejected: c",
                       "msg M4 Limit rejected: d"}
        << QStringList{"The broker rejected the stop of order 51 (EUR/USD): a. The order has no stop.",
                       "The broker rejected the limit of order 51 (EUR/USD): b. The order has no limit.",
                       "The broker rejected the stop of trade 52 (EUR/USD), opened by order 51: c. The position "
                       "has no stop.",
                       "The broker rejected the limit of trade 52 (EUR/USD), opened by order 51: d. The position "
                       "has no limit."}
        << false;
    // Order 54's stop was taken off; order 55 got one, rejected when it filled.
    QTest::newRow("a stop taken off is never blamed")
        << QStringList{"watch R4 S", "entry 54 R4 s=1.1", "entry 55 R5", "entry 54 R4", "entry 55 R5 s=1.46",
                       "entry- 55", "trade 56 R5", "msg M1 Stop rejected: x"}
        << QStringList{"The broker rejected the stop of trade 56 (EUR/USD), opened by order 55: x. The position has "
                       "no stop."}
        << true;
    QTest::newRow("a stop taken off, then a rejection after its row")
        << QStringList{"entry 54 R4 s=1.1", "entry 54 R4", "msg M1 Stop rejected: x"} << QStringList{} << true;
    // The broker says it right after the row it concerns, not the newest row without a stop.
    QTest::newRow("two orders whose rows interleave")
        << QStringList{"watch R1 S", "watch R2 S", "entry 51 R1 s=1.1", "entry 52 R2 s=1.2", "entry- 51",
                       "entry- 52", "trade 61 R1", "trade 62 R2", "trade 61 R1", "msg M1 Stop rejected: a",
                       "placed 70 R2 62 S", "trade 62 R2 s=1.2"}
        << QStringList{"The broker rejected the stop of trade 61 (EUR/USD), opened by order 51: a. The position has "
                       "no stop."}
        << false;
    QTest::newRow("the subject names the trade")
        << QStringList{"watch R1 S", "watch R2 S", "trade 61 R1", "trade 62 R2", "msg M1 @trade:61 Stop rejected: a",
                       "placed 70 R2 62 S", "trade 62 R2 s=1.2"}
        << QStringList{"The broker rejected the stop of trade 61 (EUR/USD): a. The position has no stop."} << false;
    QTest::newRow("the subject names another program's trade")
        << QStringList{"trade 50 R9", "trade 53 R8 s=1.1", "msg M1 @trade:50 Stop rejected: a"}
        << QStringList{"The broker rejected the stop of trade 50 (EUR/USD): a. The position has no stop."} << false;
    QTest::newRow("the subject names an order with its stop")
        << QStringList{"entry 51 R1 s=1.1", "msg M1 @order:51 Stop rejected: a", "wait 16"} << QStringList{} << true;
    // An order that came with the tables (placed before a restart, or elsewhere) is followed;
    // the messages of the load are history, their place among the rows says nothing.
    QTest::newRow("an order loaded at login")
        << QStringList{"load", "entry 51 R7 s=1.1 l=1.3", "trade 40 R3", "msg M0 Stop rejected: yesterday",
                       "loaded", "entry- 51", "trade 52 R7", "msg M1 Stop rejected: x", "placed 60 R7 52 L",
                       "trade 52 R7 l=1.3"}
        << QStringList{"The broker rejected the stop of trade 52 (EUR/USD), opened by order 51: x. The position has "
                       "no stop."}
        << false;
    QTest::newRow("a reload's message naming a followed trade")
        << QStringList{"watch R1 S", "trade 50 R1", "load", "trade 50 R1", "msg M1 Stop rejected: a",
                       "msg M2 @trade:50 Stop rejected: b", "loaded"}
        << QStringList{"The broker rejected the stop of trade 50 (EUR/USD): b. The position has no stop."} << false;

    // A broker that names the order it took, not the trade it opened: once the order has
    // filled, the rejection is its trade's.
    const QString filledStop = QStringLiteral("The broker rejected the stop of trade 52 (EUR/USD), opened by order "
                                              "51: x. The position has no stop.");
    QTest::newRow("the subject names an order that has filled")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "trade 52 R1 o=51",
                       "msg M1 @order:51 Stop rejected: x"}
        << QStringList{filledStop} << false;
    QTest::newRow("the subject names a filled order loaded at login")
        << QStringList{"load", "entry 51 R7 s=1.1", "loaded", "entry- 51", "trade 52 R7 o=51",
                       "msg M1 @order:51 Stop rejected: x"}
        << QStringList{filledStop} << false;
    QTest::newRow("a reload's message naming a filled followed order")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "trade 52 R1 o=51", "load",
                       "trade 52 R1 o=51", "msg M1 @order:51 Stop rejected: x", "loaded"}
        << QStringList{filledStop} << false;
    QTest::newRow("the subject names another program's filled order")
        << QStringList{"trade 52 R9 o=51", "msg M1 @order:51 Stop rejected: x"} << QStringList{filledStop} << false;

    // A message that comes before the row it names waits for it.
    QTest::newRow("a rejection before the trade it names")
        << QStringList{"watch R1 S", "msg M1 @trade:50 Stop rejected: a", "wait 14", "trade 50 R1"}
        << QStringList{"The broker rejected the stop of trade 50 (EUR/USD): a. The position has no stop."} << false;
    QTest::newRow("a rejection before the order it names")
        << QStringList{"watch R1 S", "msg M1 @order:51 Stop rejected: a", "entry 51 R1"}
        << QStringList{"The broker rejected the stop of order 51 (EUR/USD): a. The order has no stop."} << true;
    // An entry order fills while a reconnection reads the tables: the trades table was read
    // already, the message comes with the messages table, the trade's row after the walk.
    QTest::newRow("a fill while the tables are read")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "load", "entry 51 R1 s=1.1",
                       "msg M1 @trade:52 Stop rejected: a", "entry- 51", "trade 52 R1 o=51",
                       "msg M1 @trade:52 Stop rejected: a", "loaded"}
        << QStringList{"The broker rejected the stop of trade 52 (EUR/USD), opened by order 51: a. The position "
                       "has no stop."}
        << false;
    // Told once with what the message says when the row does not come in time, without its
    // request; the row that comes later names it, and the request's window hears of it then,
    // the log not twice. Its watch ends there.
    QTest::newRow("a rejection whose trade comes too late")
        << QStringList{"watch R1 S", "msg M1 @trade:50 Stop rejected: a", "wait 16", "told-to -", "trade 50 R1",
                       "tied R1", "msg M1 @trade:50 Stop rejected: a"}
        << QStringList{"The broker rejected the stop of trade 50: a. The position has no stop."} << false;
    // The message names a trade that has not come, and an order that asked for a stop has left
    // without its trade yet: that order is followed until the told rejection may be tied.
    QTest::newRow("a rejection of a trade that comes after the wait, its order gone")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "msg M1 @trade:52 Stop rejected: x", "wait 16",
                       "told-to -", "trade 52 R1 o=51", "tied R1"}
        << QStringList{"The broker rejected the stop of trade 52: x. The position has no stop."} << false;
    QTest::newRow("a rejection of a trade that never comes, its order gone")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "msg M1 @trade:52 Stop rejected: x", "wait 16",
                       "wait 15"}
        << QStringList{"The broker rejected the stop of trade 52: x. The position has no stop."} << false;
    QTest::newRow("a load's rejection of a trade long gone")
        << QStringList{"load", "msg M0 @trade:40 Stop rejected: old", "loaded", "wait 60", "trade 41 R2"}
        << QStringList{} << false;

    // The broker reports the trade before it deletes the order, and names the order: the
    // order's row still shows the stop, its trade has none.
    QTest::newRow("the order named after its trade came, before its row left")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "trade 52 R1 o=51", "msg M1 @order:51 Stop rejected: x",
                       "told-to R1", "entry- 51"}
        << QStringList{filledStop} << false;
    QTest::newRow("a loaded order named after its trade came, before its row left")
        << QStringList{"load", "entry 51 R7 s=1.1", "loaded", "trade 52 R7 o=51", "msg M1 @order:51 Stop rejected: x",
                       "told-to R7", "entry- 51"}
        << QStringList{filledStop} << false;
    // Before the order's first row, which shows the stop: the fill comes without it.
    QTest::newRow("a rejection before the row of the order that keeps the stop until it fills")
        << QStringList{"watch R1 S", "msg M1 @order:51 Stop rejected: x", "entry 51 R1 s=1.1", "entry- 51",
                       "trade 52 R1 o=51", "told-to R1"}
        << QStringList{filledStop} << false;
    QTest::newRow("a rejection before the row of another program's order")
        << QStringList{"msg M1 @order:51 Stop rejected: x", "entry 51 R9 s=1.1", "entry- 51", "trade 52 R9 o=51"}
        << QStringList{filledStop} << false;
    // The order showed its stop only until it left: it lost it at the fill, whose trade comes
    // after the message's own wait, while the order that left is still followed.
    QTest::newRow("a rejection before the order's row, its trade after the wait")
        << QStringList{"watch R1 S", "msg M1 @order:51 Stop rejected: x", "entry 51 R1 s=1.1", "wait 4", "entry- 51",
                       "wait 12", "trade 52 R1 o=51", "told-to R1"}
        << QStringList{filledStop} << false;
    // The order kept its stop all the while: after the wait, nothing true is left to say.
    QTest::newRow("a rejection of an order that keeps its stop")
        << QStringList{"watch R1 S", "msg M1 @order:51 Stop rejected: x", "entry 51 R1 s=1.1", "wait 16",
                       "entry 51 R1 s=1.1"}
        << QStringList{} << true;
    // Another platform's fill while a reconnection reads the tables: the row comes after the
    // message, so the message is no history.
    QTest::newRow("another program's trade comes after its message, while the tables are read")
        << QStringList{"load", "msg M1 @trade:50 Stop rejected: a", "trade 50 R9", "loaded"}
        << QStringList{"The broker rejected the stop of trade 50 (EUR/USD): a. The position has no stop."} << false;
    QTest::newRow("another program's filled order named while the tables are read")
        << QStringList{"load", "msg M1 @order:51 Stop rejected: x", "trade 52 R9 o=51", "loaded"}
        << QStringList{filledStop} << false;
    // A message waiting for its row arrives again with the tables read after a reconnection.
    QTest::newRow("a waiting message read again")
        << QStringList{"watch R1 S", "msg M1 @trade:50 Stop rejected: a", "load", "msg M1 @trade:50 Stop rejected: a",
                       "trade 50 R1", "loaded"}
        << QStringList{"The broker rejected the stop of trade 50 (EUR/USD): a. The position has no stop."} << false;

    // An entry order deleted with its stop: no trade comes, the watch ends.
    QTest::newRow("an order deleted with its stop")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "wait 16"} << QStringList{} << false;
    QTest::newRow("an order gone when the tables are read again")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "load", "loaded"} << QStringList{} << false;
    // A fill may report the trade a while after the order's delete.
    QTest::newRow("a trade soon after its order left")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "wait 14", "trade 52 R1 o=51",
                       "msg M1 Stop rejected: x"}
        << QStringList{filledStop} << false;
    // Named after it left, the order filled: nothing is said of the order, the trade is told.
    QTest::newRow("a filled order named after it left, its trade after the wait")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "msg M1 @order:51 Stop rejected: x", "wait 16",
                       "trade 52 R1 o=51", "told-to R1"}
        << QStringList{filledStop} << false;
    // No trade came after all: the order was deleted, and it lacks nothing.
    QTest::newRow("an order named after it left, and no trade")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "msg M1 @order:51 Stop rejected: x", "wait 31"}
        << QStringList{} << false;
    QTest::newRow("an order id given again")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "watch R2 S", "entry 51 R2 s=1.2", "entry- 51",
                       "trade 52 R2 o=51", "msg M1 @order:51 Stop rejected: x", "told-to R2"}
        << QStringList{filledStop} << false;
    // A deleted entry order's id given to a market order: its trade is the market order's.
    QTest::newRow("an order id given again to a market order")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "watch R2 S", "trade 52 R2 o=51",
                       "msg M1 @trade:52 Stop rejected: x", "told-to R2"}
        << QStringList{"The broker rejected the stop of trade 52 (EUR/USD): x. The position has no stop."} << false;
    // A message held for the trade of an order that left speaks of that order, not of a later
    // one given its id: nothing is told of the later order's trade.
    QTest::newRow("a held rejection, the order id given again")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "msg M1 @order:51 Stop rejected: x", "wait 16",
                       "watch R2 S", "entry 51 R2 s=1.2", "entry- 51", "trade 53 R2 o=51"}
        << QStringList{} << true;
    QTest::newRow("a held rejection, the order id given again to a market order")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "msg M1 @order:51 Stop rejected: x", "wait 16",
                       "watch R2 S", "trade 52 R2 o=51"}
        << QStringList{} << true;
    // An edit's request on the order's row: its trade may carry that request, still the order's.
    QTest::newRow("an order whose row came to name another request")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry 51 R3 s=1.1", "entry- 51", "trade 52 R3 o=51",
                       "msg M1 Stop rejected: x", "told-to R1"}
        << QStringList{filledStop} << false;

    // The trade closed before the broker said it.
    QTest::newRow("a rejection of a trade that closed")
        << QStringList{"watch R1 S", "trade 50 R1", "trade- 50", "msg M1 @trade:50 Stop rejected: a", "told-to R1",
                       "wait 16"}
        << QStringList{"The broker rejected the stop of trade 50 (EUR/USD): a. The position has closed."} << false;
    QTest::newRow("a rejection of a filled order whose trade closed")
        << QStringList{"watch R1 S", "entry 51 R1 s=1.1", "entry- 51", "trade 52 R1 o=51", "trade- 52",
                       "msg M1 @order:51 Stop rejected: x", "wait 16"}
        << QStringList{"The broker rejected the stop of trade 52 (EUR/USD), opened by order 51: x. The position has "
                       "closed."}
        << false;
    QTest::newRow("a rejection of a trade that closed with its stop")
        << QStringList{"trade 50 R9 s=1.1", "trade- 50", "msg M1 @trade:50 Stop rejected: a", "wait 16"}
        << QStringList{} << false;

    // Two waiting orders of one request: each trade is the one its own order opened.
    QTest::newRow("two orders of one request, the second fills")
        << QStringList{"entry 51 R1 s=1.1", "entry 52 R1 s=1.2", "entry- 52", "trade 53 R1 o=52",
                       "msg M1 @trade:53 Stop rejected: x"}
        << QStringList{"The broker rejected the stop of trade 53 (EUR/USD), opened by order 52: x. The position "
                       "has no stop."}
        << true;
    QTest::newRow("two orders of one request, both fill")
        << QStringList{"entry 51 R1 s=1.1", "entry 52 R1 s=1.2", "entry- 52", "trade 53 R1 o=52",
                       "placed 60 R1 53 S", "trade 53 R1 o=52 s=1.2", "entry- 51", "trade 54 R1 o=51",
                       "msg M1 Stop rejected: y"}
        << QStringList{"The broker rejected the stop of trade 54 (EUR/USD), opened by order 51: y. The position "
                       "has no stop."}
        << false;
}

void tst_stoplimitwatcher::rejectionsAreTold()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, told);
    QFETCH(bool, stillWatched);
    Stores stores;
    // The requests of the orders: watched when sent, or followed from their rows.
    QSet<QByteArray> requests;
    QSet<QByteArray> everWatched;
    int ties = 0;
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("watch ")))
            requests.insert(step.section(QLatin1Char(' '), 1, 1).toLatin1());
        else if (step.startsWith(QLatin1String("entry ")) || step.startsWith(QLatin1String("trade ")))
            requests.insert(step.section(QLatin1Char(' '), 2, 2).toLatin1());
        ties += step.startsWith(QLatin1String("tied ")) ? 1 : 0;
        stores.play(step);
        if (QTest::currentTestFailed())
            return;
        for (const QByteArray &request : qAsConst(requests)) {
            if (stores.watcher.isWatching(request))
                everWatched.insert(request);
        }
    }
    // Each told once: to all, and to its request's followers when its row came late.
    QCOMPARE(stores.tied.size(), ties);
    QCOMPARE(stores.toldTexts(), told);
    // The log keeps what was told.
    QCOMPARE(stores.logged->messages(), told);
    bool watching = false;
    for (const QByteArray &request : qAsConst(requests))
        watching = watching || stores.watcher.isWatching(request);
    QCOMPARE(watching, stillWatched);
    // Every request no longer watched was let go once.
    QSet<QByteArray> ended;
    for (const QList<QVariant> &signal : stores.ended) {
        const QByteArray request = signal.first().toByteArray();
        QVERIFY2(!ended.contains(request), request.constData());
        QVERIFY(!stores.watcher.isWatching(request));
        ended.insert(request);
    }
    for (const QByteArray &request : qAsConst(everWatched))
        QVERIFY2(stores.watcher.isWatching(request) || ended.contains(request), request.constData());
    // Told of a known request, or of none when the row never came.
    for (const QList<QVariant> &signal : stores.told) {
        const QByteArray request = signal.first().value<StopLimitRejection>().requestId;
        QVERIFY2(request.isEmpty() || requests.contains(request), request.constData());
    }
}

void tst_stoplimitwatcher::textOfEveryKind_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<QByteArray>("tradeId");
    QTest::addColumn<QByteArray>("orderId");
    QTest::addColumn<QByteArray>("instrument");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    const int stop = StopLimitRejection::Stop;
    const int limit = StopLimitRejection::Limit;
    QTest::newRow("stop of a trade, no reason given")
        << stop << QByteArray("50") << QByteArray() << QByteArray("EUR/USD") << QString()
        << "The broker rejected the stop of trade 50 (EUR/USD). The position has no stop.";
    QTest::newRow("a reason ending its sentence")
        << stop << QByteArray("50") << QByteArray() << QByteArray() << "Too close."
        << "The broker rejected the stop of trade 50: Too close. The position has no stop.";
    QTest::newRow("limit of a waiting order")
        << limit << QByteArray() << QByteArray("51") << QByteArray("GBP/USD") << "No limits"
        << "The broker rejected the limit of order 51 (GBP/USD): No limits. The order has no limit.";
    QTest::newRow("limit of a filled order")
        << limit << QByteArray("52") << QByteArray("51") << QByteArray("GBP/USD") << "No limits"
        << "The broker rejected the limit of trade 52 (GBP/USD), opened by order 51: No limits. The position has "
           "no limit.";
}

void tst_stoplimitwatcher::textOfEveryKind()
{
    QFETCH(int, part);
    QFETCH(QByteArray, tradeId);
    QFETCH(QByteArray, orderId);
    QFETCH(QByteArray, instrument);
    QFETCH(QString, reason);
    QFETCH(QString, text);
    StopLimitRejection rejection;
    rejection.part = StopLimitRejection::Part(part);
    rejection.tradeId = tradeId;
    rejection.orderId = orderId;
    rejection.instrument = instrument;
    rejection.reason = reason;
    QCOMPARE(stopLimitRejectionText(rejection), text);
}

namespace {

// The demo broker behind a facade, driven from the test: its clock, its control.
struct DemoRig
{
    o2gstandin::DemoBroker *broker = nullptr;
    std::unique_ptr<QForexConnect> facade;

    DemoRig()
    {
        o2gstandin::setBackendFactory([this] {
            auto made = std::make_unique<o2gstandin::DemoBroker>(shippedDemoSettings(), false);
            broker = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(nullptr);
        o2gstandin::setBackendFactory(nullptr);
    }
    ~DemoRig()
    {
        facade->logout();
        QTRY_VERIFY(!facade->isConnected());
    }
    o2gstandin::StandInSession *session() const { return static_cast<o2gstandin::StandInSession *>(facade->session()); }

    // Runs on the broker's thread and waits for it.
    bool onBrokerThread(const std::function<void()> &task)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        session()->post([task, done] {
            task();
            done->store(true);
        });
        return QTest::qWaitFor([&] { return done->load(); }, testsupport::scaledMs(5000));
    }
    bool control(const QByteArray &target)
    {
        int status = 0;
        return onBrokerThread([&] {
                   QByteArray body;
                   status = broker->control(o2gstandin::parseDemoControl("GET", target), &body);
               })
            && status == 200;
    }
    // The walk moved to the highest EUR/USD price of the coming days, where it has to fall;
    // the rate of a buy limit entry 20 pips under the ask there.
    bool goToPeak(double *entryRate)
    {
        qint64 now = 0;
        if (!onBrokerThread([&] { now = broker->now(); }))
            return false;
        qint64 peak = now;
        for (qint64 t = now; t < now + 60 * 24 * 3600 * 1000LL; t += 900 * 1000)
            peak = broker->bidAt("1", t) > broker->bidAt("1", peak) ? t : peak;
        double ask = 0;
        if (!onBrokerThread([&] {
                broker->advanceTo(peak);
                ask = broker->askAt("1", broker->now());
            }))
            return false;
        *entryRate = std::round((ask - 0.0020) * 1e5) / 1e5;
        return true;
    }
    // The id of the order the request made, once its row is there; empty until then.
    QByteArray orderOf(const QByteArray &requestId) const
    {
        for (const Order &order : facade->client()->tableModel()->orderTableModel()->records()) {
            if (order.requestId == requestId)
                return order.orderId;
        }
        return QByteArray();
    }
    // Moves the walk an hour at a time until more than `count` rejections were told.
    bool walkUntilTold(const QSignalSpy &told, int count)
    {
        for (int hour = 1; hour <= 24 * 60; ++hour) {
            if (!onBrokerThread([&] { broker->advanceTo(broker->now() + 3600 * 1000); }))
                return false;
            if (told.size() > count || QTest::qWaitFor([&] { return told.size() > count; }, 20))
                return true;
        }
        return false;
    }
};

} // namespace

void tst_stoplimitwatcher::demoBrokerRejectionsAreTold()
{
    DemoRig rig;
    QVERIFY(logInToDemo(*rig.facade));
    QSignalSpy told(rig.facade.get(), &QForexConnect::stopLimitRejected);
    OrderRequestManager *orders = rig.facade->orderRequestManager();

    // A market buy with a stop 50 pips under the fill and a limit 200 over it: the stop goes.
    QVERIFY(rig.control("/control/rejectstop?text=Stop%20too%20close%20to%20market"));
    const QByteArray market = orders->createTrueMarketOrder("1", "DEMO-1002", 1000, cxdata::trading::Buy, -50, 200);
    QVERIFY(!market.isEmpty());
    QVERIFY(told.wait(5000));
    StopLimitRejection rejection = told.last().first().value<StopLimitRejection>();
    QCOMPARE(rejection.requestId, market);
    QCOMPARE(rejection.part, StopLimitRejection::Stop);
    QCOMPARE(rejection.reason, QStringLiteral("Stop too close to market"));
    const QByteArray tradeId = rejection.tradeId;
    QVERIFY(!tradeId.isEmpty());
    QCOMPARE(stopLimitRejectionText(rejection),
             QStringLiteral("The broker rejected the stop of trade %1 (EUR/USD): Stop too close to market. The "
                            "position has no stop.")
                 .arg(QString::fromLatin1(tradeId)));
    // The limit went on; the watch ends there.
    QTRY_VERIFY(!rig.facade->stopLimitWatcher()->isWatching(market));

    // A buy limit entry 20 pips under the ask with its stop and limit: taken whole, it waits.
    // The stop is rejected from then on, and the walk is moved until it fills.
    double rate = 0;
    QVERIFY(rig.goToPeak(&rate));
    const QByteArray entry = orders->createEntryLimitStopOrder("1", "DEMO-1002", 1000, rate, cxdata::trading::Buy, "LE",
                                                               QByteArray(), rate - 0.0100, rate + 0.0200);
    QVERIFY(!entry.isEmpty());
    QTRY_VERIFY(!rig.orderOf(entry).isEmpty());
    QVERIFY(rig.control("/control/rejectstop?text=No%20stops%20after%20hours"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(rig.walkUntilTold(told, 1), "the walk never reached the entry order");
    rejection = told.last().first().value<StopLimitRejection>();
    QCOMPARE(rejection.requestId, entry);
    QVERIFY(!rejection.tradeId.isEmpty());
    QVERIFY(!rejection.orderId.isEmpty());
    QVERIFY(stopLimitRejectionText(rejection).startsWith(
        QStringLiteral("The broker rejected the stop of trade %1 (EUR/USD), opened by order %2: No stops after hours.")
            .arg(QString::fromLatin1(rejection.tradeId), QString::fromLatin1(rejection.orderId))));
    QTRY_VERIFY(!rig.facade->stopLimitWatcher()->isWatching(entry));
}

// A limit entry sent without a stop, given one afterwards by an edit of the order alone (as the
// Edit Stop Order dialog sends it, around the order request manager): the broker rejects the
// stop when the order fills, and the trade is named with the order it came from.
void tst_stoplimitwatcher::demoBrokerEditedStopIsTold()
{
    DemoRig rig;
    QVERIFY(logInToDemo(*rig.facade));
    QSignalSpy told(rig.facade.get(), &QForexConnect::stopLimitRejected);
    double rate = 0;
    QVERIFY(rig.goToPeak(&rate));
    const QByteArray entry = rig.facade->orderRequestManager()->createEntryLimitStopOrder(
        "1", "DEMO-1002", 1000, rate, cxdata::trading::Buy, "LE");
    QVERIFY(!entry.isEmpty());
    QByteArray orderId;
    QTRY_VERIFY(!(orderId = rig.orderOf(entry)).isEmpty());
    QVERIFY(!rig.facade->stopLimitWatcher()->isWatching(entry));

    using Parameter = OrderRequestManager::Parameter;
    const O2G2Ptr<IO2GRequestFactory> factory(rig.facade->session()->getRequestFactory());
    QVERIFY(factory);
    const O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    QVERIFY(OrderRequestManager::writeParameters(
        map, {Parameter::textValue(requestparam::Command, "EditOrder"), Parameter::textValue(requestparam::OrderId, orderId),
              Parameter::textValue(requestparam::AccountId, "DEMO-1002"),
              Parameter::realValue(requestparam::StopRate, rate - 0.0100)}));
    const O2G2Ptr<IO2GRequest> edit(factory->createOrderRequest(map));
    QVERIFY(edit);
    QVERIFY(rig.facade->client()->sendRequest(edit));
    const OrderTableModel *orders = rig.facade->client()->tableModel()->orderTableModel();
    QTRY_VERIFY(orders->find(orderId) && orders->find(orderId)->stop > 0);
    QVERIFY(rig.facade->stopLimitWatcher()->isWatching(entry));

    QVERIFY(rig.control("/control/rejectstop?text=Stop%20too%20close%20to%20market"));
    QVERIFY2(rig.walkUntilTold(told, 0), "the walk never reached the entry order");
    QCOMPARE(told.size(), 1);
    const StopLimitRejection rejection = told.last().first().value<StopLimitRejection>();
    QCOMPARE(rejection.requestId, entry);
    QCOMPARE(rejection.orderId, orderId);
    QVERIFY(!rejection.tradeId.isEmpty());
    QCOMPARE(stopLimitRejectionText(rejection),
             QStringLiteral("The broker rejected the stop of trade %1 (EUR/USD), opened by order %2: Stop too close to "
                            "market. The position has no stop.")
                 .arg(QString::fromLatin1(rejection.tradeId), QString::fromLatin1(orderId)));
    QTRY_VERIFY(!rig.facade->stopLimitWatcher()->isWatching(entry));
}

// A buy limit entry with a stop waits; the session reconnects, and while the program reads the
// tables again the order fills and the broker rejects its stop: the trades table was read
// already, the message comes with the messages table, the trade's row only after the walk.
// The stand-in runs the broker's step exactly there, between the two tables, every run.
void tst_stoplimitwatcher::demoBrokerFillWhileTablesAreReadIsTold()
{
    DemoRig rig;
    QVERIFY(logInToDemo(*rig.facade));
    QSignalSpy told(rig.facade.get(), &QForexConnect::stopLimitRejected);
    o2gstandin::Table *trades = rig.session()->tables()->table(TradesTable);
    QVERIFY(trades);
    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        double ask = 0;
        QVERIFY(rig.onBrokerThread([&] { ask = rig.broker->askAt("1", rig.broker->now()); }));
        // Over the ask: it fills at the broker's next step.
        const double rate = std::round((ask + 0.0050) * 1e5) / 1e5;
        const QByteArray entry = rig.facade->orderRequestManager()->createEntryLimitStopOrder(
            "1", "DEMO-1002", 1000, rate, cxdata::trading::Buy, "LE", QByteArray(), rate - 0.0100);
        QVERIFY(!entry.isEmpty());
        QByteArray orderId;
        QTRY_VERIFY(!(orderId = rig.orderOf(entry)).isEmpty());
        QVERIFY(rig.control("/control/rejectstop?text=Stop%20too%20close%20to%20market"));

        bool stepped = false;
        trades->runAfterLastRow([&] {
            // On the walk's thread, which waits without turning its event loop: the reports of
            // the step reach the program after the walk, as they would.
            QSemaphore done;
            rig.session()->post([&] {
                rig.broker->advanceTo(rig.broker->now() + 1000);
                done.release();
            });
            stepped = done.tryAcquire(1, testsupport::scaledMs(10000));
        });
        QSignalSpy loaded(rig.facade.get(), &QForexConnect::tablesLoaded);
        rig.facade->client()->reconnect();
        QVERIFY(loaded.wait(testsupport::scaledMs(10000)));
        QVERIFY2(stepped, "the broker did not step during the walk");
        // Everything the step reported came before the end of the load: the order filled.
        QVERIFY(rig.orderOf(entry).isEmpty());
        QCOMPARE(told.size(), run + 1);
        const StopLimitRejection rejection = told.last().first().value<StopLimitRejection>();
        QCOMPARE(rejection.requestId, entry);
        QCOMPARE(rejection.orderId, orderId);
        QVERIFY(!rejection.tradeId.isEmpty());
        QCOMPARE(stopLimitRejectionText(rejection),
                 QStringLiteral("The broker rejected the stop of trade %1 (EUR/USD), opened by order %2: Stop too "
                                "close to market. The position has no stop.")
                     .arg(QString::fromLatin1(rejection.tradeId), QString::fromLatin1(orderId)));
        QVERIFY(!rig.facade->stopLimitWatcher()->isWatching(entry));
    }
    QCOMPARE(told.size(), kRuns);
}

// The demo reports a fill as a broker may: the trade's row, the rejection naming the order,
// then the order's delete. The order's row shows the stop until it leaves; the trade has none.
void tst_stoplimitwatcher::demoBrokerTradeBeforeTheOrderLeavesIsTold()
{
    DemoRig rig;
    QVERIFY(logInToDemo(*rig.facade));
    QSignalSpy told(rig.facade.get(), &QForexConnect::stopLimitRejected);
    QSignalSpy ended(rig.facade.get(), &QForexConnect::stopLimitWatchEnded);
    const ForexConnectTableModel *tables = rig.facade->client()->tableModel();
    // What the program saw of the fill, in the order it saw it.
    QStringList seen;
    connect(tables->tradeTableModel(), &TradeTableModel::inserted, this,
            [&](const Trade &trade) { seen << QStringLiteral("trade o=") + QString::fromLatin1(trade.openOrderId); });
    connect(tables->messageTableModel(), &MessageTableModel::inserted, this, [&](const Message &message) {
        if (message.text.startsWith("Stop rejected"))
            seen << QStringLiteral("message ") + QString::fromLatin1(message.subject);
    });
    connect(tables->orderTableModel(), &OrderTableModel::removed, this,
            [&](const QByteArray &orderId) { seen << QStringLiteral("order- ") + QString::fromLatin1(orderId); });

    double ask = 0;
    QVERIFY(rig.onBrokerThread([&] { ask = rig.broker->askAt("1", rig.broker->now()); }));
    // Over the ask: it fills at the broker's next step.
    const double rate = std::round((ask + 0.0050) * 1e5) / 1e5;
    const QByteArray entry = rig.facade->orderRequestManager()->createEntryLimitStopOrder(
        "1", "DEMO-1002", 1000, rate, cxdata::trading::Buy, "LE", QByteArray(), rate - 0.0100);
    QVERIFY(!entry.isEmpty());
    QByteArray orderId;
    QTRY_VERIFY(!(orderId = rig.orderOf(entry)).isEmpty());
    QVERIFY(tables->orderTableModel()->find(orderId)->stop > 0);
    QVERIFY(rig.control("/control/rejectstop?text=Stop%20too%20close%20to%20market"));
    QVERIFY(rig.control("/control/tradefirst"));
    QVERIFY(rig.onBrokerThread([&] { rig.broker->advanceTo(rig.broker->now() + 1000); }));
    QTRY_VERIFY(rig.orderOf(entry).isEmpty());

    const QString order = QString::fromLatin1(orderId);
    QCOMPARE(seen, (QStringList{QStringLiteral("trade o=") + order, QStringLiteral("message order ") + order,
                                QStringLiteral("order- ") + order}));
    QCOMPARE(told.size(), 1);
    const StopLimitRejection rejection = told.last().first().value<StopLimitRejection>();
    QCOMPARE(rejection.requestId, entry);
    QCOMPARE(rejection.orderId, orderId);
    QVERIFY(!rejection.tradeId.isEmpty());
    QCOMPARE(stopLimitRejectionText(rejection),
             QStringLiteral("The broker rejected the stop of trade %1 (EUR/USD), opened by order %2: Stop too close to "
                            "market. The position has no stop.")
                 .arg(QString::fromLatin1(rejection.tradeId), order));
    QVERIFY(!rig.facade->stopLimitWatcher()->isWatching(entry));
    QCOMPARE(ended.count(QList<QVariant>{entry}), 1);
    // Only the next fill: the one after it leaves its order first again.
    const QByteArray state = [&] {
        QByteArray body;
        rig.onBrokerThread([&] { rig.broker->control(o2gstandin::parseDemoControl("GET", "/control/state"), &body); });
        return body;
    }();
    QVERIFY(state.contains("\"tradeFirstNext\":false"));
}

// The facade marks its table load for the watcher. A trade placed elsewhere without its stop
// and the old message naming it come with the tables at login: history, nothing told. The
// broker's live message naming that trade is told, once.
void tst_stoplimitwatcher::facadeTellsLiveRejectionsNotLoadedOnes()
{
    using o2gstandin::RowData;
    const auto message = [](const QByteArray &id, const QByteArray &subject, const QByteArray &text) {
        return RowData(MessagesTable, {{IO2GMessageRow::MsgID, id},
                                       {IO2GMessageRow::Subject, subject},
                                       {IO2GMessageRow::Text, text}});
    };
    o2gstandin::ScriptedBackend *backend = nullptr;
    auto facade = madeOnBackend(&backend, [] { return std::make_unique<QForexConnect>(nullptr); });
    backend->setTableRows(
        {RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::Instrument, "EUR/USD"}}),
         RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}}),
         RowData(TradesTable, {{IO2GTradeRow::TradeID, "50"},
                               {IO2GTradeRow::AccountID, "A1"},
                               {IO2GTradeRow::OfferID, "1"},
                               {IO2GTradeRow::Amount, 1000},
                               {IO2GTradeRow::BuySell, "B"},
                               {IO2GTradeRow::OpenRate, 1.1000},
                               {IO2GTradeRow::OpenOrderID, "49"},
                               {IO2GTradeRow::OpenOrderReqID, "elsewhere-1"}}),
         message("M0", "trade 50", "Stop rejected: yesterday")});
    QSignalSpy told(facade.get(), &QForexConnect::stopLimitRejected);
    loginAndLoadTables(facade.get());
    const MessageTableModel *messages = facade->client()->tableModel()->messageTableModel();
    QVERIFY(messages->find("M0"));
    QCOMPARE(told.size(), 0);

    backend->pushUpdates({{MessagesTable, UpdateInsert, message("M1", "trade 50", "Stop rejected: too close")}});
    QTRY_COMPARE(told.size(), 1);
    const StopLimitRejection rejection = told.last().first().value<StopLimitRejection>();
    QCOMPARE(rejection.tradeId, QByteArray("50"));
    QCOMPARE(rejection.reason, QStringLiteral("too close"));
    // Nothing more once a later message is in.
    backend->pushUpdates({{MessagesTable, UpdateInsert, message("M2", QByteArray(), "Bought 1000 EUR/USD")}});
    QTRY_VERIFY(messages->find("M2"));
    QCOMPARE(told.size(), 1);
    facade->logout();
    QTRY_VERIFY(!facade->isConnected());
}

// A market order's stop rejected by a message whose trade's row comes only after the wait:
// told to the log without the request, then to the window that sent the order once the row
// names the request, and the watch ends.
void tst_stoplimitwatcher::sendingWindowHearsARejectionWhoseTradeCameLate()
{
    using o2gstandin::RowData;
    DrivenClock clock; // before the facade, whose watcher keeps it
    o2gstandin::ScriptedBackend *backend = nullptr;
    auto facade = madeOnBackend(&backend, [] { return std::make_unique<QForexConnect>(nullptr); });
    backend->setTableRows({RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::Instrument, "EUR/USD"}}),
                           RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}})});
    loginAndLoadTables(facade.get());
    SentOrders window(facade.get(), nullptr);
    QSignalSpy told(facade.get(), &QForexConnect::stopLimitRejected);
    QSignalSpy said(&window, &SentOrders::stopLimitRejected);
    QSignalSpy ended(facade.get(), &QForexConnect::stopLimitWatchEnded);
    const QByteArray request =
        facade->orderRequestManager()->createTrueMarketOrder("1", "A1", 1000, cxdata::trading::Buy, -50, 0);
    QVERIFY(!request.isEmpty());
    window.add(request);
    QVERIFY(facade->stopLimitWatcher()->isWatching(request));

    const MessageTableModel *messages = facade->client()->tableModel()->messageTableModel();
    backend->pushUpdates({{MessagesTable, UpdateInsert,
                           RowData(MessagesTable, {{IO2GMessageRow::MsgID, "M1"},
                                                   {IO2GMessageRow::Subject, "trade 50"},
                                                   {IO2GMessageRow::Text, "Stop rejected: too close"}})}});
    QTRY_VERIFY(messages->find("M1"));
    clock.advanceSeconds(16);
    QCOMPARE(told.size(), 1);
    QVERIFY(told.last().first().value<StopLimitRejection>().requestId.isEmpty());
    QCOMPARE(said.size(), 0);

    backend->pushUpdates({{TradesTable, UpdateInsert,
                           RowData(TradesTable, {{IO2GTradeRow::TradeID, "50"},
                                                 {IO2GTradeRow::AccountID, "A1"},
                                                 {IO2GTradeRow::OfferID, "1"},
                                                 {IO2GTradeRow::Amount, 1000},
                                                 {IO2GTradeRow::BuySell, "B"},
                                                 {IO2GTradeRow::OpenRate, 1.1000},
                                                 {IO2GTradeRow::OpenOrderReqID, request}})}});
    QTRY_COMPARE(said.size(), 1);
    QCOMPARE(said.last().first().toString(),
             QStringLiteral("The broker rejected the stop of trade 50 (EUR/USD): too close. The position has no stop."));
    QCOMPARE(told.size(), 1);
    QTRY_VERIFY(!facade->stopLimitWatcher()->isWatching(request));
    QCOMPARE(ended.count(QList<QVariant>{request}), 1);
    facade->logout();
    QTRY_VERIFY(!facade->isConnected());
}

QTEST_GUILESS_MAIN(tst_stoplimitwatcher)
#include "tst_stoplimitwatcher.moc"
