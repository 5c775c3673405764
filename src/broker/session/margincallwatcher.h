#pragma once

// Tells when the broker has called margin on an account. The broker closes the account's
// positions at market and flags the account ("MarginCallFlag" Y, with the time of the call);
// in the tables that leaves a letter in a column, the closed trades and one message among
// the others. The watcher follows the accounts and closed-trades stores and says, once per
// call, which account was called and which trades the call closed, and again whenever one
// more of that call's closed trades arrives (the broker may report them before or after the
// flag). A call is remembered until the flag goes, so the tables read again after a lost
// session or a new login do not tell it twice.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "broker/session/forexconnectrecords.h"

class AccountTableModel;
class ClosedTradeTableModel;

struct MarginCall
{
    QByteArray accountId;
    QByteArray accountName;
    QDateTime time; // the broker's time of the call; null when it gave none
    QVector<corvexa::forexconnect::ClosedTrade> closed; // in the order they closed
};

// "Margin call on account DEMO-1001 (Demo account 1001) at 2026-12-16 17:05:01: the broker
// closed 2 positions at market."
QString marginCallHeadline(const MarginCall &call);
// One line per closed trade: "Trade 12: Buy 1000 EUR/USD, opened at 1.16234, closed at
// 1.161, P/L -13.40".
QStringList marginCallTradeLines(const MarginCall &call);

class MarginCallWatcher : public QObject
{
    Q_OBJECT

public:
    MarginCallWatcher(AccountTableModel *accounts, ClosedTradeTableModel *closedTrades, QObject *parent = nullptr);

signals:
    // A new call, or a call told before that closed one more trade since.
    void marginCalled(MarginCall call);

private:
    void accountChanged(const corvexa::forexconnect::Account &account);
    void tradeClosed(const corvexa::forexconnect::ClosedTrade &trade);
    // Whether the call closed the trade: the account's, closed at the call or after it. A
    // call without a time claims only the trades that close while it stands.
    static bool closedBy(const MarginCall &call, const corvexa::forexconnect::ClosedTrade &trade);

    ClosedTradeTableModel *m_closedTrades;
    QHash<QByteArray, MarginCall> m_calls; // by account, while its flag stands
};

Q_DECLARE_METATYPE(MarginCall)
