/*
 * Tells the user of margin calls through one dialog and one set of log lines per call, both kept
 * in a Told entry found by key(). tell() stores the newest report, books the log write for the
 * next turn of the event loop and then updates the open dialog or opens one. writeLog() compares
 * the trade count with the one logged before and writes what is new.
 */
#include "trading_gui/margincallnotices.h"

#include <QTimer>

#include <algorithm>

#include "core/log.h"
#include "marketdata/ibrokerdialogopener.h"

MarginCallNotices::MarginCallNotices(std::shared_ptr<IBrokerDialogOpener> opener, QSharedPointer<kestal::Log> log,
                                     QObject *parent)
    : QObject(parent), m_opener(std::move(opener)), m_log(std::move(log))
{
}

QString MarginCallNotices::key(const MarginCall &call)
{
    return QString::fromUtf8(call.accountId) + QLatin1Char('\n') + call.time.toString(Qt::ISODateWithMs);
}

MarginCallDialog *MarginCallNotices::dialogOf(const MarginCall &call) const
{
    return m_told.value(key(call)).dialog.data();
}

void MarginCallNotices::tell(const MarginCall &call)
{
    const QString callKey = key(call);
    Told &told = m_told[callKey];
    told.latest = call;
    if (m_log && !told.logPending) {
        told.logPending = true;
        // The key is captured, not the entry: a reference into the hash need not stay valid until
        // the timer fires.
        QTimer::singleShot(0, this, [this, callKey] { writeLog(callKey); });
    }
    if (told.dialog) {
        told.dialog->setMarginCall(call);
        told.dialog->raise();
        return;
    }
    // Closed already (or never opened): a trade of the call that arrives later is told anew,
    // with the whole call.
    const auto make = [call](QWidget *parent) -> QDialog * {
        auto *dialog = new MarginCallDialog(parent);
        dialog->setMarginCall(call);
        return dialog;
    };
    QDialog *opened = m_opener ? m_opener->openDialog(make) : nullptr;
    if (!opened) {
        opened = make(nullptr);
        opened->show();
    }
    told.dialog = static_cast<MarginCallDialog *>(opened);
}

void MarginCallNotices::writeLog(const QString &key)
{
    const auto found = m_told.find(key);
    if (found == m_told.end())
        return;
    Told &told = *found;
    told.logPending = false;
    const MarginCall &call = told.latest;
    const int count = int(call.closed.size());
    // The start value -1 equals no count, so a call without closed trades still gets its headline
    // once.
    if (count == told.loggedTrades)
        return;
    // The lines after a headline are the trades it added to the count the log gave before.
    m_log->error(marginCallHeadline(call));
    const QStringList lines = marginCallTradeLines(call);
    for (int i = std::max(told.loggedTrades, 0); i < lines.size(); ++i)
        m_log->error(lines.at(i));
    told.loggedTrades = count;
}
