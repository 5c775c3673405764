#include "reports/statementsession.h"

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
    return dynamic_cast<IAccountReports *>(session);
}
