#include "trading_gui/margincallnotices.h"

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
    Told &told = m_told[key(call)];
    if (m_log) {
        if (!told.logged)
            m_log->error(marginCallHeadline(call));
        told.logged = true;
        const QStringList lines = marginCallTradeLines(call);
        for (int i = told.loggedTrades; i < lines.size(); ++i)
            m_log->error(lines.at(i));
        told.loggedTrades = qMax(told.loggedTrades, int(lines.size()));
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
