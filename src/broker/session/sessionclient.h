#pragma once

// Stand-in: the broker session client. There is no broker library yet, so it never logs in;
// it owns the table mirror that listeners reach through it.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

class ForexConnectTableModel;

class SessionClient : public QObject
{
    Q_OBJECT

public:
    SessionClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~SessionClient() override;

    ForexConnectTableModel *tableModel() const { return m_tableModel; }

private:
    QSharedPointer<kestal::Log> m_log;
    ForexConnectTableModel *m_tableModel;
};
