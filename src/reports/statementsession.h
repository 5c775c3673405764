#pragma once

// What the statement windows (the trade analysis window and the download dialog) share: the
// few things they ask of a broker session, the account choice and the period presets.

#include "marketdata/marketdatatypes.h"

#include <QDateTime>
#include <QPair>

class IAccountReports;
class ITradingSession;
class QComboBox;
class QWidget;

bool isStatementSessionConnected(const ITradingSession *session);
bool isConnectedState(cxdata::session::SessionState state);
IAccountReports *accountReportsOf(ITradingSession *session);

// The account choice and the download button follow the session: usable only while it is
// connected and has a statement side.
void enableForSession(bool hasAccountReports, cxdata::session::SessionState state, QWidget *accountChoice,
                      QWidget *downloadButton);
// The account choice shows the account ids and, when it shows none, the first account.
void selectFirstAccount(QComboBox *accountChoice);

// "All of Time" (0) and the presets of 1 to 360 days, the number of days as item data.
void fillStatementDateRanges(QComboBox *combo);
// The last days x 24 hours up to now, in UTC; both invalid (the whole history) for 0 days.
QPair<QDateTime, QDateTime> lastDaysPeriod(int days);
