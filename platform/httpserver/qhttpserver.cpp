#include "platform/httpserver/qhttpserver.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include "platform/httpserver/qhttpconnection.h"
#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"

QHttpServer::QHttpServer(QObject *parent) : QObject(parent) {}

QHttpServer::~QHttpServer()
{
    close();
    // Open responses end as if their clients had left, so whoever waits for done() hears it.
    for (QHttpConnection *connection : findChildren<QHttpConnection *>(QString(), Qt::FindDirectChildrenOnly))
        connection->abort();
}

bool QHttpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_tcpServer) {
        m_tcpServer = new QTcpServer(this);
        connect(m_tcpServer, &QTcpServer::newConnection, this, &QHttpServer::acceptConnections);
        connect(m_tcpServer, &QTcpServer::acceptError, this, &QHttpServer::acceptFailed);
        m_acceptRetry = new QTimer(this);
        m_acceptRetry->setSingleShot(true);
        connect(m_acceptRetry, &QTimer::timeout, this, [this] {
            if (m_tcpServer->isListening())
                m_tcpServer->resumeAccepting();
        });
    }
    if (m_tcpServer->isListening())
        m_tcpServer->close();
    return m_tcpServer->listen(address, port);
}

void QHttpServer::close()
{
    if (m_acceptRetry)
        m_acceptRetry->stop();
    if (m_tcpServer)
        m_tcpServer->close();
}

bool QHttpServer::isListening() const
{
    return m_tcpServer && m_tcpServer->isListening();
}

quint16 QHttpServer::serverPort() const
{
    return m_tcpServer ? m_tcpServer->serverPort() : 0;
}

void QHttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_tcpServer->nextPendingConnection()) {
        makeRoom();
        addConnection(socket);
    }
}

void QHttpServer::acceptFailed()
{
    // The toolkit has paused accepting. Out of descriptors (or buffers) is passing: take the
    // newcomers again once some are free. Any other failure leaves the listener as it is.
    if (m_tcpServer->serverError() == QAbstractSocket::SocketResourceError)
        m_acceptRetry->start(kAcceptRetryMs);
}

int QHttpServer::waitingConnectionCount() const
{
    int count = 0;
    for (QHttpConnection *connection : findChildren<QHttpConnection *>(QString(), Qt::FindDirectChildrenOnly))
        count += connection->isWaitingForRequest() ? 1 : 0;
    return count;
}

QList<QHttpConnection *> QHttpServer::waitingConnections() const
{
    QList<QHttpConnection *> waiting;
    for (QHttpConnection *connection : findChildren<QHttpConnection *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (connection->isWaitingForRequest())
            waiting.append(connection);
    }
    return waiting;
}

void QHttpServer::makeRoom()
{
    QList<QHttpConnection *> waiting = waitingConnections();
    if (waiting.size() < std::max(m_maxConnections, 1))
        return;
    // Clients that connect in a burst have often sent their requests already, though the event
    // loop has not read them yet. Read what has arrived first, so that only connections that
    // really hold a place without a request are closed.
    QList<QPointer<QHttpConnection>> held(waiting.begin(), waiting.end());
    for (const QPointer<QHttpConnection> &connection : held) {
        if (connection)
            connection->readArrived();
    }
    waiting = waitingConnections();
    if (waiting.size() < std::max(m_maxConnections, 1))
        return;
    std::sort(waiting.begin(), waiting.end(), [](const QHttpConnection *a, const QHttpConnection *b) {
        return a->waitingSince() < b->waitingSince();
    });
    const int excess = waiting.size() - std::max(m_maxConnections, 1) + 1;
    for (int i = 0; i < excess; ++i)
        waiting.at(i)->abort();
}

QHttpConnection *QHttpServer::addConnection(QIODevice *device)
{
    QHttpConnection::Limits limits;
    limits.maxHeaderBytes = m_maxHeaderBytes;
    limits.idleTimeoutMs = m_idleTimeoutMs;
    limits.maxPendingBytes = m_maxPendingBytes;
    auto *connection = new QHttpConnection(device, limits, this);
    ++m_connectionCount;
    connect(connection, &QObject::destroyed, this, [this] { --m_connectionCount; });
    connect(connection, &QHttpConnection::newRequest, this, &QHttpServer::newRequest);
    return connection;
}
