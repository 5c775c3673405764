/*
 * Translates session state numbers into status bar contents and decides whether clearing a message
 * has to wait for an alert. raiseAlert() stores the caller's time, holdsClear() compares its local
 * minute with the present one, and cleared() ends the hold.
 */
#include "mainwindow/statusline.h"

#include <QDateTime>

namespace {
// Local date, hour and minute as one number, so two instants compare by their wall minute.
qint64 localMinute(qint64 msecs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    // The day term keeps equal wall times on different dates apart: 10:05 on day d gives d * 1440
    // + 605.
    return local.date().toJulianDay() * 1440 + local.time().hour() * 60 + local.time().minute();
}
} // namespace

ConnectionStatusInfo StatusLine::lookup(int sessionState)
{
    switch (sessionState) {
    case 0:
        return {QStringLiteral("Disconnected"), 0, 1};
    case 1:
        return {QStringLiteral("Connecting"), 1, -1};
    case 3:
        return {QStringLiteral("Connected"), 3, 0};
    case 4:
        return {QStringLiteral("Reconnecting"), 1, -1};
    case 5:
        return {QStringLiteral("Disconnecting"), 1, -1};
    case 6:
        return {QStringLiteral("Session lost"), 0, 1};
    case 7:
        return {QStringLiteral("Price session reconnecting"), 7, -1};
    default:
        // A state without a case, such as 2, gets no text, keeps its number as the code and leaves
        // the login actions alone.
        return {QString(), sessionState, -1};
    }
}

void StatusLine::raiseAlert(qint64 nowMSecs)
{
    m_alertActive = true;
    m_alertMSecs = nowMSecs;
}

bool StatusLine::holdsClear(qint64 nowMSecs) const
{
    // An alert raised at 10:05:50 holds through 10:05:59 and no longer at 10:06:00.
    return m_alertActive && localMinute(nowMSecs) == localMinute(m_alertMSecs);
}
