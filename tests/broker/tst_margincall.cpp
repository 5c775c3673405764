// The margin-call watcher on the accounts and closed-trades stores: which account a call names,
// which closed trades it claims whichever comes first (the flag or the trades), that a call is
// told once and again only when it closed one more trade, across tables read again, and the
// text it is told with.

#include <QSignalSpy>
#include <QtTest>

#include "broker/session/margincallwatcher.h"
#include "broker/session/rowstores.h"

using corvexa::forexconnect::Account;
using corvexa::forexconnect::ClosedTrade;

namespace {

const QDateTime kCallTime(QDate(2026, 12, 16), QTime(17, 5, 1));

Account account(const QByteArray &id, const QByteArray &flag, const QDateTime &called = QDateTime())
{
    Account record;
    record.accountId = id;
    record.accountName = "Demo account " + id.right(4);
    record.marginCallFlag = flag;
    record.lastMarginCallDate = called;
    return record;
}

ClosedTrade closed(const QByteArray &id, const QByteArray &accountId, const QDateTime &at, const QByteArray &side = "B")
{
    ClosedTrade record;
    record.tradeId = id;
    record.accountId = accountId;
    record.offerId = "1";
    record.instrument = "EUR/USD";
    record.amount = 10000;
    record.buySell = side;
    record.openRate = 1.16234;
    record.closeRate = 1.161;
    record.grossPl = -13.4;
    record.closeTime = at;
    return record;
}

QStringList tradeIds(const MarginCall &call)
{
    QStringList ids;
    for (const ClosedTrade &trade : call.closed)
        ids << QString::fromUtf8(trade.tradeId);
    return ids;
}

struct Stores
{
    AccountTableModel accounts;
    ClosedTradeTableModel closedTrades;
    MarginCallWatcher watcher{&accounts, &closedTrades};
    QSignalSpy told{&watcher, &MarginCallWatcher::marginCalled};

    MarginCall last() const { return told.last().first().value<MarginCall>(); }
};

} // namespace

class tst_margincall : public QObject
{
    Q_OBJECT

private slots:
    void callNamesTheAccountAndWhatItClosed();
    void callIsToldOnceAcrossAReload();
    void nextCallIsToldAgain();
    void callWithoutATimeClaimsOnlyLaterTrades();
    void textNamesAccountAndTrades();
};

// As the broker reports a call: the first trade closed, the account flagged, the second trade
// closed. A trade closed before the call and another account's trade are not the call's.
void tst_margincall::callNamesTheAccountAndWhatItClosed()
{
    Stores s;
    s.accounts.slotInsert(account("DEMO-1001", "N"));
    s.accounts.slotInsert(account("DEMO-1002", "N"));
    s.closedTrades.slotInsert(closed("7", "DEMO-1001", kCallTime.addSecs(-60)));
    s.closedTrades.slotInsert(closed("12", "DEMO-1001", kCallTime));
    QCOMPARE(s.told.count(), 0);

    s.accounts.slotUpdate(account("DEMO-1001", "Y", kCallTime));
    QCOMPARE(s.told.count(), 1);
    QCOMPARE(s.last().accountId, QByteArray("DEMO-1001"));
    QCOMPARE(s.last().accountName, QByteArray("Demo account 1001"));
    QCOMPARE(s.last().time, kCallTime);
    QCOMPARE(tradeIds(s.last()), QStringList{"12"});

    s.closedTrades.slotInsert(closed("13", "DEMO-1001", kCallTime, "S"));
    QCOMPARE(s.told.count(), 2);
    QCOMPARE(tradeIds(s.last()), (QStringList{"12", "13"}));

    // The account's later updates during the same call, and another account's trade.
    s.accounts.slotUpdate(account("DEMO-1001", "Y", kCallTime));
    s.closedTrades.slotInsert(closed("14", "DEMO-1002", kCallTime));
    QCOMPARE(s.told.count(), 2);
}

// A lost session empties the tables and a login reads them again: the same call is not told
// again, nor are its trades.
void tst_margincall::callIsToldOnceAcrossAReload()
{
    Stores s;
    s.closedTrades.slotInsert(closed("12", "DEMO-1001", kCallTime));
    s.accounts.slotInsert(account("DEMO-1001", "Y", kCallTime));
    QCOMPARE(s.told.count(), 1);

    s.accounts.reset();
    s.closedTrades.reset();
    s.accounts.slotInsert(account("DEMO-1001", "Y", kCallTime));
    s.closedTrades.slotInsert(closed("12", "DEMO-1001", kCallTime));
    QCOMPARE(s.told.count(), 1);
}

// The flag goes when the account trades again; the next call is a call of its own, with only
// its own trades.
void tst_margincall::nextCallIsToldAgain()
{
    Stores s;
    s.closedTrades.slotInsert(closed("12", "DEMO-1001", kCallTime));
    s.accounts.slotInsert(account("DEMO-1001", "Y", kCallTime));
    s.accounts.slotUpdate(account("DEMO-1001", "N", kCallTime));
    const QDateTime next = kCallTime.addSecs(3600);
    s.closedTrades.slotInsert(closed("20", "DEMO-1001", next));
    QCOMPARE(s.told.count(), 1);
    s.accounts.slotUpdate(account("DEMO-1001", "Y", next));
    QCOMPARE(s.told.count(), 2);
    QCOMPARE(s.last().time, next);
    QCOMPARE(tradeIds(s.last()), QStringList{"20"});
}

// A broker that gives no time of the call: the day's closed trades are not the call's, the
// trades that close while the flag stands are.
void tst_margincall::callWithoutATimeClaimsOnlyLaterTrades()
{
    Stores s;
    s.closedTrades.slotInsert(closed("12", "DEMO-1001", kCallTime));
    s.accounts.slotInsert(account("DEMO-1001", "Y"));
    QCOMPARE(s.told.count(), 1);
    QVERIFY(s.last().closed.isEmpty());
    s.closedTrades.slotInsert(closed("13", "DEMO-1001", kCallTime.addSecs(1)));
    QCOMPARE(s.told.count(), 2);
    QCOMPARE(tradeIds(s.last()), QStringList{"13"});
}

void tst_margincall::textNamesAccountAndTrades()
{
    MarginCall call;
    call.accountId = "DEMO-1001";
    call.accountName = "Demo account 1001";
    call.time = kCallTime;
    QCOMPARE(marginCallHeadline(call),
             QStringLiteral("Margin call on account DEMO-1001 (Demo account 1001) at 2026-12-16 17:05:01: "
                            "no closed position has been reported yet."));
    call.closed = {closed("12", "DEMO-1001", kCallTime), closed("13", "DEMO-1001", kCallTime, "S")};
    call.closed[1].instrument.clear(); // not attached yet: the offer id stands for it
    QCOMPARE(marginCallHeadline(call),
             QStringLiteral("Margin call on account DEMO-1001 (Demo account 1001) at 2026-12-16 17:05:01: "
                            "the broker closed 2 positions at market."));
    QCOMPARE(marginCallTradeLines(call),
             (QStringList{"Trade 12: Buy 10000 EUR/USD, opened at 1.16234, closed at 1.161, P/L -13.40",
                          "Trade 13: Sell 10000 offer 1, opened at 1.16234, closed at 1.161, P/L -13.40"}));
    call.closed.removeLast();
    call.accountName = call.accountId;
    call.time = QDateTime();
    QCOMPARE(marginCallHeadline(call),
             QStringLiteral("Margin call on account DEMO-1001: the broker closed 1 position at market."));
}

QTEST_GUILESS_MAIN(tst_margincall)
#include "tst_margincall.moc"
