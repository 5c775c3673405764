/*
 * Holds the small rules by which statement windows talk to a broker session: whether it is
 * connected, whether it offers account reports, and which period to ask for. The period presets
 * and lastDaysPeriod belong together, as the day count stored with a preset is what lastDaysPeriod
 * takes. The functions keep no state of their own.
 */
#include "reports/statementsession.h"

#include <QComboBox>
#include <QCoreApplication>

#include "core/clock.h"

#include "marketdata/iaccountreports.h"
#include "marketdata/itradingsession.h"

bool isConnectedState(cxdata::session::SessionState state)
{
    return state == cxdata::session::SessionState::Connected
        || state == cxdata::session::SessionState::ConnectedPasswordChangeDue;
}

bool isStatementSessionConnected(const ITradingSession *session)
{
    return session && isConnectedState(session->sessionState());
}

IAccountReports *accountReportsOf(ITradingSession *session)
{
    // The cast gives null both for a null session and for one that does not implement
    // IAccountReports, so callers need a single test.
    return dynamic_cast<IAccountReports *>(session);
}

void enableForSession(bool hasAccountReports, cxdata::session::SessionState state, QWidget *accountChoice,
                      QWidget *downloadButton)
{
    // Stricter than isConnectedState: a session in ConnectedPasswordChangeDue leaves both widgets
    // disabled.
    const bool enabled = hasAccountReports && state == cxdata::session::SessionState::Connected;
    accountChoice->setEnabled(enabled);
    downloadButton->setEnabled(enabled);
}

void selectFirstAccount(QComboBox *accountChoice)
{
    accountChoice->setModelColumn(0);
    // A choice already showing an account is left alone, so this can run again after each table
    // load.
    if (accountChoice->currentText().isEmpty() && accountChoice->count() > 0)
        accountChoice->setCurrentIndex(0);
}

void fillStatementDateRanges(QComboBox *combo)
{
    const QList<QPair<const char *, int>> ranges = {
        {QT_TRANSLATE_NOOP("ReportDownloaderDialog", "All of Time"), 0},
        {QT_TRANSLATE_NOOP("ReportDownloaderDialog", "Last 1 Day"), 1},
        {QT_TRANSLATE_NOOP("ReportDownloaderDialog", "Last 7 Days"), 7},
        {QT_TRANSLATE_NOOP("ReportDownloaderDialog", "Last 30 Days"), 30},
        {QT_TRANSLATE_NOOP("ReportDownloaderDialog", "Last 90 Days"), 90},
        {QT_TRANSLATE_NOOP("ReportDownloaderDialog", "Last 180 Days"), 180},
        {QT_TRANSLATE_NOOP("ReportDownloaderDialog", "Last 360 Days"), 360}};
    for (const auto &range : ranges)
        combo->addItem(QCoreApplication::translate("ReportDownloaderDialog", range.first), range.second);
}

QPair<QDateTime, QDateTime> lastDaysPeriod(int days)
{
    if (days <= 0)
        return {};
    // The clock is read once so that both ends share one instant: 7 days at 10:00 UTC starts at
    // 10:00 UTC a week earlier.
    const QDateTime now = cxdata::Clock::instance()->currentDateTimeUtc();
    return {now.addDays(-days), now};
}
