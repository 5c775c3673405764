#pragma once

// What a broker session offers the account statement windows besides ITradingSession: its
// accounts and the address of an account's statement report. The broker's own session
// implements it; a session without accounts (the crypto one) does not, and the statement
// windows then offer the statement import only. Header only: the windows sit above the
// session's library and ask the session for this interface with dynamic_cast.

#include <QDateTime>
#include <QString>

class QAbstractItemModel;

class IAccountReports
{
public:
    virtual ~IAccountReports() = default;

    // The broker's accounts, the account id in column 0; null while there is none.
    virtual QAbstractItemModel *accountModel() const = 0;
    // The address of a statement report of an account for a period (invalid bounds: the
    // whole history), a language ("en", "ja", ...), a file format (empty: "xml") and a report
    // name (empty: the customer account statement); empty when the session cannot make one,
    // for example for an account it does not hold.
    virtual QString reportUrl(const QString &accountId, const QDateTime &from, const QDateTime &to,
                              const QString &language, const QString &format, const QString &reportName) = 0;
};
