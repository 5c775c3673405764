/*
 * Follows margin calls by joining two streams: account updates start, replace or clear the call
 * remembered for an account, and newly closed trades are added to it. m_calls ties the two
 * together, so a trade counts only while its account has an entry there. A new call or an added
 * trade is emitted as a whole MarginCall, which the free functions turn into a headline and one
 * text line per trade.
 */
#include "broker/session/margincallwatcher.h"

#include <QCoreApplication>

#include <algorithm>

#include "broker/session/rowstores.h"

using corvexa::forexconnect::Account;
using corvexa::forexconnect::ClosedTrade;

namespace {

// The flag of an account the broker has called; the others warn or say nothing was called.
const QByteArray kCalledFlag("Y");

// The free functions have no tr() of their own, so the translation context is named here.
QString translated(const char *text)
{
    return QCoreApplication::translate("MarginCallWatcher", text);
}

// Up to ten significant digits without trailing zeros, so 1.16100 reads 1.161.
QString rateText(double rate)
{
    return QString::number(rate, 'g', 10);
}

} // namespace

QString marginCallHeadline(const MarginCall &call)
{
    QString account = QString::fromUtf8(call.accountId);
    if (!call.accountName.isEmpty() && call.accountName != call.accountId)
        account += QStringLiteral(" (%1)").arg(QString::fromUtf8(call.accountName));
    const QString when = call.time.isValid()
        ? translated(" at %1").arg(call.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        : QString();
    QString closed;
    if (call.closed.isEmpty())
        closed = translated("no closed position has been reported yet.");
    else if (call.closed.size() == 1)
        closed = translated("the broker closed 1 position at market.");
    else
        closed = translated("the broker closed %1 positions at market.").arg(call.closed.size());
    // The three texts are filled in by one arg() call, so a "%2" inside an account name is not
    // taken for a place marker.
    return translated("Margin call on account %1%2: %3").arg(account, when, closed);
}

QStringList marginCallTradeLines(const MarginCall &call)
{
    QStringList lines;
    for (const ClosedTrade &trade : call.closed) {
        const QString side = trade.buySell == "B" ? translated("Buy") : translated("Sell");
        const QString instrument = trade.instrument.isEmpty()
            ? translated("offer %1").arg(QString::fromUtf8(trade.offerId))
            : QString::fromUtf8(trade.instrument);
        lines << translated("Trade %1: %2 %3 %4, opened at %5, closed at %6, P/L %7")
                     .arg(QString::fromUtf8(trade.tradeId), side, QString::number(trade.amount), instrument,
                          rateText(trade.openRate), rateText(trade.closeRate), QString::number(trade.grossPl, 'f', 2));
    }
    return lines;
}

MarginCallWatcher::MarginCallWatcher(AccountTableModel *accounts, ClosedTradeTableModel *closedTrades, QObject *parent)
    : QObject(parent), m_closedTrades(closedTrades)
{
    qRegisterMetaType<MarginCall>("MarginCall");
    connect(accounts, &AccountTableModel::inserted, this, &MarginCallWatcher::accountChanged);
    connect(accounts, &AccountTableModel::updated, this, &MarginCallWatcher::accountChanged);
    connect(closedTrades, &ClosedTradeTableModel::inserted, this, &MarginCallWatcher::tradeClosed);
}

bool MarginCallWatcher::closedBy(const MarginCall &call, const ClosedTrade &trade)
{
    // A trade closed in the same instant as the call counts: with a call at 17:05:01, one closed
    // at 17:05:01 belongs to it and one closed at 17:05:00 does not.
    return trade.accountId == call.accountId && (!call.time.isValid() || trade.closeTime >= call.time);
}

void MarginCallWatcher::accountChanged(const Account &account)
{
    // Once the flag is gone the call is forgotten without a signal, so a later flag is told as new
    // even with the same time.
    if (account.marginCallFlag != kCalledFlag) {
        m_calls.remove(account.accountId);
        return;
    }
    const auto known = m_calls.constFind(account.accountId);
    // An update that leaves the call's time unchanged stops here, which also keeps the trades
    // gathered so far.
    if (known != m_calls.cend() && known->time == account.lastMarginCallDate)
        return;
    MarginCall call;
    call.accountId = account.accountId;
    call.accountName = account.accountName;
    call.time = account.lastMarginCallDate;
    // Trades the broker reported closed before it flagged the account. Without a time there
    // is no telling them from the day's other closed trades.
    if (call.time.isValid()) {
        for (const ClosedTrade &trade : m_closedTrades->records()) {
            if (closedBy(call, trade))
                call.closed.append(trade);
        }
        std::stable_sort(call.closed.begin(), call.closed.end(),
                         [](const ClosedTrade &a, const ClosedTrade &b) { return a.closeTime < b.closeTime; });
    }
    // Stored before the signal, replacing an earlier call of this account together with its
    // trades.
    m_calls.insert(account.accountId, call);
    emit marginCalled(call);
}

void MarginCallWatcher::tradeClosed(const ClosedTrade &trade)
{
    const auto found = m_calls.find(trade.accountId);
    if (found == m_calls.end() || !closedBy(*found, trade))
        return;
    // The tables read again after a reconnection bring the call's trades once more.
    const bool known = std::any_of(found->closed.cbegin(), found->closed.cend(),
                                   [&](const ClosedTrade &told) { return told.tradeId == trade.tradeId; });
    if (known)
        return;
    found->closed.append(trade);
    // A copy goes out, since a slot that changes the accounts could alter m_calls and leave the
    // iterator dangling.
    const MarginCall call = *found;
    emit marginCalled(call);
}
