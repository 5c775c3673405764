#pragma once

// Puts the broker's margin calls in front of the user: one window per call over the window
// the user works in (margincalldialog.h), brought up to date while the call's closed trades
// arrive and left until the user closes it, and a line in the log for the call and for each
// trade it closed, so the log keeps what the window said.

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
        bool logged = false;
        int loggedTrades = 0;
    };
    static QString key(const MarginCall &call);

    std::shared_ptr<IBrokerDialogOpener> m_opener;
    QSharedPointer<kestal::Log> m_log;
    QHash<QString, Told> m_told; // by account and time of the call
};
