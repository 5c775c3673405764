#pragma once

// Puts the broker's margin calls in front of the user: one window per call over the window
// the user works in (margincalldialog.h), brought up to date while the call's closed trades
// arrive and left until the user closes it, and a line in the log for the call and for each
// trade it closed, so the log keeps what the window said.
//
// The broker reports a call's closed trades one row at a time, the first of them often before
// the others of the same update. The log is written once the update has been taken in (the
// next turn of the event loop), so its headline counts what the window shows then; a trade of
// the call reported later is logged under a headline with the new count.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>

#include "broker/session/margincallwatcher.h"
#include "trading_gui/margincalldialog.h"

namespace kestal {
class Log;
}

class IBrokerDialogOpener;

class MarginCallNotices : public QObject
{
    Q_OBJECT

public:
    MarginCallNotices(std::shared_ptr<IBrokerDialogOpener> opener, QSharedPointer<kestal::Log> log,
                      QObject *parent = nullptr);

    // The window of a call, while it is open; null once the user closed it.
    MarginCallDialog *dialogOf(const MarginCall &call) const;

public slots:
    void tell(const MarginCall &call);

private:
    struct Told
    {
        QPointer<MarginCallDialog> dialog;
        MarginCall latest;       // the call as last told
        int loggedTrades = -1;   // the trades the log's last headline counted; -1: none yet
        bool logPending = false; // a write of the log is on its way
    };
    static QString key(const MarginCall &call);
    void writeLog(const QString &key);

    std::shared_ptr<IBrokerDialogOpener> m_opener;
    QSharedPointer<kestal::Log> m_log;
    QHash<QString, Told> m_told; // by account and time of the call
};
