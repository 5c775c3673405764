#include "platform/forexconnect/scriptedbackend.h"

#include <QMutexLocker>

#include "platform/forexconnect/requestparameters.h"

namespace o2gstandin {

RecordedValueMap record(ValueMap *map)
{
    RecordedValueMap recorded;
    if (!map)
        return recorded;
    recorded.entries = map->entries();
    for (int i = 0; i < map->childCount(); ++i)
        recorded.children.append(record(map->child(i)));
    return recorded;
}

ScriptedBackend::ScriptedBackend() = default;

void ScriptedBackend::setLoginStatuses(const QVector<int> &statuses)
{
    QMutexLocker lock(&m_mutex);
    m_loginStatuses = statuses;
}

void ScriptedBackend::setLogoutStatuses(const QVector<int> &statuses)
{
    QMutexLocker lock(&m_mutex);
    m_logoutStatuses = statuses;
}

void ScriptedBackend::setLoginFailure(const QByteArray &error)
{
    QMutexLocker lock(&m_mutex);
    m_loginFailure = error;
}

void ScriptedBackend::setTableRows(const QVector<RowData> &rows)
{
    QMutexLocker lock(&m_mutex);
    m_tableRows = rows;
}

void ScriptedBackend::setTableLoadFails(bool fails)
{
    QMutexLocker lock(&m_mutex);
    m_tableLoadFails = fails;
}

void ScriptedBackend::setTradingSessions(const QVector<TradingSessionDescriptor> &sessions)
{
    session()->setTradingSessions(sessions);
}

void ScriptedBackend::setReply(Reply reply, const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_reply = reply;
    m_replyText = text;
}

void ScriptedBackend::setReplyFor(const QByteArray &command, Reply reply, const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_commandReplies.insert(command, qMakePair(reply, text));
}

void ScriptedBackend::setHistory(const QVector<SnapshotBar> &bars)
{
    QMutexLocker lock(&m_mutex);
    m_history = bars;
}

void ScriptedBackend::setServerTime(double oleTime)
{
    {
        QMutexLocker lock(&m_mutex);
        m_serverTime = oleTime;
    }
    session()->setServerTime(oleTime);
}

void ScriptedBackend::pushStatus(int status)
{
    session()->post([this, status] {
        session()->setStatus(static_cast<IO2GSessionStatus::O2GSessionStatus>(status));
    });
}

void ScriptedBackend::pushUpdates(const QVector<TableUpdate> &updates)
{
    session()->post([this, updates] { session()->applyUpdates(updates); });
}

void ScriptedBackend::refuseRequests(const QByteArray &error)
{
    session()->setRequestRefusal(error);
}

void ScriptedBackend::setQueryDepth(const QByteArray &timeframe, int rows)
{
    session()->setQueryDepth(timeframe, rows);
}

QVector<RecordedValueMap> ScriptedBackend::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

QByteArrayList ScriptedBackend::chosenTradingSessions() const
{
    QMutexLocker lock(&m_mutex);
    return m_chosenSessions;
}

int ScriptedBackend::historyRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_historyParameters.size();
}

QVector<SnapshotParameters> ScriptedBackend::historyParameters() const
{
    QMutexLocker lock(&m_mutex);
    return m_historyParameters;
}

void ScriptedBackend::playStatuses(const QVector<int> &statuses)
{
    for (int status : statuses) {
        session()->setStatus(static_cast<IO2GSessionStatus::O2GSessionStatus>(status));
        if (status == IO2GSessionStatus::Connected || status == IO2GSessionStatus::ConnectedWithNeedToChangePassword)
            loadTables();
    }
}

void ScriptedBackend::loadTables()
{
    QVector<RowData> rows;
    bool fails = false;
    {
        QMutexLocker lock(&m_mutex);
        rows = m_tableRows;
        fails = m_tableLoadFails;
        session()->setServerTime(m_serverTime);
    }
    session()->announceTables(TablesLoading);
    if (fails) {
        session()->announceTables(TablesLoadFailed);
        return;
    }
    for (const RowData &row : qAsConst(rows)) {
        if (Table *table = session()->tables()->table(row.table))
            table->apply(UpdateInsert, row);
    }
    session()->announceTables(TablesLoaded);
}

void ScriptedBackend::login(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &)
{
    QVector<int> statuses;
    QByteArray failure;
    {
        QMutexLocker lock(&m_mutex);
        statuses = m_loginStatuses;
        failure = m_loginFailure;
    }
    playStatuses(statuses);
    if (!failure.isEmpty())
        session()->failLogin(failure);
}

void ScriptedBackend::logout()
{
    QVector<int> statuses;
    {
        QMutexLocker lock(&m_mutex);
        statuses = m_logoutStatuses;
    }
    playStatuses(statuses);
}

void ScriptedBackend::chooseTradingSession(const QByteArray &id, const QByteArray &)
{
    {
        QMutexLocker lock(&m_mutex);
        m_chosenSessions.append(id);
    }
    playStatuses({IO2GSessionStatus::Connected});
}

void ScriptedBackend::command(const O2G2Ptr<Request> &request)
{
    Reply reply;
    QByteArray text;
    QByteArray orderId;
    {
        QMutexLocker lock(&m_mutex);
        m_commands.append(record(request->valueMap()));
        reply = m_reply;
        text = m_replyText;
        for (const ValueMap::Entry &entry : m_commands.last().entries) {
            if (entry.id != requestparam::Command)
                continue;
            const auto own = m_commandReplies.constFind(entry.text);
            if (own != m_commandReplies.cend()) {
                reply = own->first;
                text = own->second;
            }
        }
        orderId = QByteArray::number(m_nextOrderId++);
    }
    // A request of several child maps is answered child by child, as the broker does.
    QVector<QByteArray> ids;
    for (int i = 0; i < request->getChildrenCount(); ++i)
        ids.append(request->child(i)->id());
    if (ids.isEmpty())
        ids.append(request->id());
    for (const QByteArray &id : qAsConst(ids)) {
        switch (reply) {
        case Reply::Complete: {
            ResponseData data;
            data.type = ResponseCommand;
            data.orderId = text.isEmpty() ? orderId : text;
            session()->complete(id, std::move(data));
            break;
        }
        case Reply::Fail:
            session()->fail(id, text);
            break;
        case Reply::Never:
            break;
        }
    }
}

bool ScriptedBackend::history(const SnapshotParameters &parameters, QVector<SnapshotBar> *bars, QByteArray *error)
{
    QMutexLocker lock(&m_mutex);
    m_historyParameters.append(parameters);
    if (m_history.isEmpty()) {
        *error = "No data found for the period";
        return false;
    }
    *bars = m_history;
    return true;
}

} // namespace o2gstandin
