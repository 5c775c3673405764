#include "broker/session/sessionclient.h"

#include "broker/session/forexconnectrecords.h"
#include "broker/session/forexconnecttablemodel.h"

SessionClient::SessionClient(QSharedPointer<kestal::Log> log, QObject *parent)
    : QObject(parent), m_log(std::move(log))
{
    // The rows travel through queued connections once a real session feeds them.
    corvexa::forexconnect::registerForexConnectRecordMetaTypes();
    m_tableModel = new ForexConnectTableModel(this);
}

SessionClient::~SessionClient() = default;
