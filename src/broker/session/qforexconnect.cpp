#include "broker/session/qforexconnect.h"

#include <QStandardItemModel>

#include "broker/session/historicaloffer.h"
#include "broker/session/sessionclient.h"

namespace {
QString &storedApplicationId()
{
    static QString id;
    return id;
}
} // namespace

QForexConnect::QForexConnect(QSharedPointer<kestal::Log> log, QObject *parent)
    : ITradingSession(parent), m_log(std::move(log))
{
    qRegisterMetaType<QForexConnect *>("QForexConnect*");
    qRegisterMetaType<cxdata::session::SessionState>("cxdata::session::SessionState");
    m_client = new SessionClient(m_log, this);
    m_historicalOffer = new HistoricalOffer(this);
    // The offers table's 25 columns, so views and completers address the same columns as
    // they will with a broker.
    m_offerModel = new QStandardItemModel(0, 25, this);
}

QAbstractItemModel *QForexConnect::offerModel() const
{
    return m_offerModel;
}

QForexConnect::~QForexConnect() = default;

void QForexConnect::setApplicationID(const QString &applicationId)
{
    storedApplicationId() = applicationId;
}

QString QForexConnect::applicationID()
{
    return storedApplicationId();
}

cxdata::session::SessionState QForexConnect::sessionState() const
{
    return m_state;
}

bool QForexConnect::isConnected() const
{
    const cxdata::session::SessionState state = sessionState();
    return state == cxdata::session::SessionState::Connected
        || state == cxdata::session::SessionState::ConnectedPasswordChangeDue;
}

QDateTime QForexConnect::serverTime() const
{
    // Without the broker library there is no server to ask.
    return QDateTime();
}

void QForexConnect::login()
{
    // No broker library to log in with: report it the way a refused login is reported.
    emit loginFailed(tr("The broker connection is not available in this build."));
}

void QForexConnect::logout()
{
}

void QForexConnect::shutdown()
{
    if (m_state == cxdata::session::SessionState::Disconnected
        || m_state == cxdata::session::SessionState::SessionLost)
        return;
    logout();
}
