/*
 * Keeps one socket per subscribed symbol and passes its signals on as this object's own. A socket
 * announces a state change with its symbol alone; the slot then reads the state from the socket,
 * records it under the symbol and re-emits it. The folded state is computed from those records on
 * demand, so a symbol whose socket has not reported yet does not count in it.
 */
#include "exchanges/clients/gemini/geminiqt.h"

#include "exchanges/clients/gemini/gemwebsocket.h"

namespace gemq {

ConnectionState foldConnectionStates(const QList<ConnectionState> &states)
{
    if (states.isEmpty())
        return Disconnected;
    // Active, Connecting and Reconnecting together give Reconnecting, which is tried before
    // Connecting.
    for (ConnectionState first : {Disconnected, Disconnecting, Reconnecting, Connecting}) {
        if (states.contains(first))
            return first;
    }
    return Active;
}

GeminiQt::GeminiQt(QObject *parent)
    : QObject(parent)
    , m_url(QString::fromLatin1(cxfeed::policies::Gemini.defaultAddress))
{
    qRegisterMetaType<gemq::ConnectionState>("gemq::ConnectionState");
}

GeminiQt::~GeminiQt()
{
    qDeleteAll(m_sockets);
}

void GeminiQt::subscribe(const QString &symbol)
{
    if (m_sockets.contains(symbol))
        return;
    auto *socket = new GemWebSocket(symbol, nullptr, m_url);
    connect(socket, &GemWebSocket::updateBatch, this, &GeminiQt::updateBatch);
    connect(socket, &GemWebSocket::lastTradeEvent, this, &GeminiQt::lastTradeEvent);
    connect(socket, &GemWebSocket::bidAskUpdate, this, &GeminiQt::bidAskUpdate);
    connect(socket, &GemWebSocket::connectionStateChanged2, this, &GeminiQt::onSocketConnectionStateChanged);
    // Stored before open(), since the state slot ignores a symbol it cannot find here.
    m_sockets.insert(symbol, socket);
    socket->open();
}

void GeminiQt::unsubscribe(const QString &symbol)
{
    m_states.remove(symbol);
    GemWebSocket *socket = m_sockets.take(symbol);
    if (!socket)
        return;
    // Batches already on their way would otherwise still arrive under the symbol, and a
    // new socket of the same symbol would see them as its own.
    socket->disconnect(this);
    socket->deleteLater();
}

ConnectionState GeminiQt::connectionState() const
{
    return foldConnectionStates(m_states.values());
}

void GeminiQt::onSocketConnectionStateChanged(QString symbol)
{
    GemWebSocket *socket = m_sockets.value(symbol);
    if (!socket)
        return;
    const ConnectionState state = socket->connectionState();
    // Recorded before the signal, so a listener that calls connectionState() gets a fold with the
    // new state in it.
    m_states.insert(symbol, state);
    emit connectionStateChanged(symbol, state);
}

} // namespace gemq
