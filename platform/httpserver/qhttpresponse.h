#pragma once

// The answer to one request. The caller sets headers, writes the status line once, then
// body bytes exactly as it wants them on the wire, and ends. done() comes once: when the
// response was ended or its connection went away; the response deletes itself afterwards,
// and its children with it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class QHttpConnection;

class QHttpResponse : public QObject
{
    Q_OBJECT

public:
    explicit QHttpResponse(QHttpConnection *connection);
    ~QHttpResponse() override;

    // Before writeHead only; a second value for the same name (any letter case) replaces it.
    void setHeader(const QByteArray &name, const QByteArray &value);
    // The status line and the headers set so far. A response that names neither a length nor
    // chunked transfer is delimited by closing the connection.
    void writeHead(int status);
    void write(const QByteArray &data);
    // Sends data (writing a 200 head first when none was written) and finishes the response.
    void end(const QByteArray &data = QByteArray());

    bool headWritten() const { return m_headWritten; }
    bool isFinished() const { return m_finished; }
    // True when the caller asked for the connection to close after this response.
    bool closesConnection() const { return m_closeConnection; }

    static QByteArray reasonPhrase(int status);

signals:
    void done();

private:
    friend class QHttpConnection;
    // Called by the connection when it closes under a response that has not ended.
    void connectionClosed();
    void finish();

    QPointer<QHttpConnection> m_connection;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    bool m_headWritten = false;
    bool m_finished = false;
    bool m_closeConnection = false;
};
