#pragma once

// The few things the statement windows ask of a broker session, in one place: whether it is
// connected, and its statement side (null for a session without accounts).

#include "marketdata/marketdatatypes.h"

class IAccountReports;
class ITradingSession;

bool isStatementSessionConnected(const ITradingSession *session);
bool isConnectedState(cxdata::session::SessionState state);
IAccountReports *accountReportsOf(ITradingSession *session);
