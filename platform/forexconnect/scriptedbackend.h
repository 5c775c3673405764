#pragma once

// A backend that does what a test tells it: the statuses a login plays, the tables it loads,
// how requests are answered (completed, failed or never), which command requests the factory
// refuses, and the table updates it pushes. It records every command's value map as it came.
// Configuration and actions may be called from any thread; the backend acts on the library
// thread.

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QMutex>
#include <QVector>

#include "platform/forexconnect/standinobjects.h"
#include "platform/forexconnect/standinsession.h"

namespace o2gstandin {

// A value map as the library received it: entries in writing order, then the child maps.
struct RecordedValueMap
{
    QVector<ValueMap::Entry> entries;
    QVector<RecordedValueMap> children;
};

RecordedValueMap record(ValueMap *map);

class ScriptedBackend : public Backend
{
public:
    enum class Reply { Complete, Fail, Never };

    ScriptedBackend();

    // Statuses a login reports, in order (default 1, 3); a 3 or 8 loads the tables.
    void setLoginStatuses(const QVector<int> &statuses);
    // Statuses a logout reports (default 5, 0).
    void setLogoutStatuses(const QVector<int> &statuses);
    // A login that fails with this text after the statuses (empty: none).
    void setLoginFailure(const QByteArray &error);
    // Rows the tables hold when they load (default none) and whether the load fails.
    void setTableRows(const QVector<RowData> &rows);
    void setTableLoadFails(bool fails);
    void setTradingSessions(const QVector<TradingSessionDescriptor> &sessions);
    // How command requests are answered (default completed with order id "1").
    void setReply(Reply reply, const QByteArray &text = QByteArray());
    // How requests of one command ("DeleteOrder") are answered, over setReply's: a command
    // that sends several kinds of request (a flatten) partly refused.
    void setReplyFor(const QByteArray &command, Reply reply, const QByteArray &text = QByteArray());
    // What history requests get, and the failure text when there are no bars.
    void setHistory(const QVector<SnapshotBar> &bars);
    void setServerTime(double oleTime);

    // Reported from the library thread, in order with everything else it does.
    void pushStatus(int status);
    void pushUpdates(const QVector<TableUpdate> &updates);
    void refuseRequests(const QByteArray &error);
    // The most rows one history answer holds for a timeframe (300 for every one until set).
    void setQueryDepth(const QByteArray &timeframe, int rows);

    QVector<RecordedValueMap> commands() const;
    QByteArrayList chosenTradingSessions() const;
    int historyRequests() const;
    QVector<SnapshotParameters> historyParameters() const;

    void login(const QByteArray &user, const QByteArray &password, const QByteArray &url,
               const QByteArray &connection) override;
    void logout() override;
    void chooseTradingSession(const QByteArray &id, const QByteArray &pin) override;
    void command(const O2G2Ptr<Request> &request) override;
    bool history(const SnapshotParameters &parameters, QVector<SnapshotBar> *bars, QByteArray *error) override;

private:
    void playStatuses(const QVector<int> &statuses);
    void loadTables();

    mutable QMutex m_mutex;
    QVector<int> m_loginStatuses{1, 3};
    QVector<int> m_logoutStatuses{5, 0};
    QByteArray m_loginFailure;
    QVector<RowData> m_tableRows;
    bool m_tableLoadFails = false;
    Reply m_reply = Reply::Complete;
    QByteArray m_replyText;
    QHash<QByteArray, QPair<Reply, QByteArray>> m_commandReplies;
    QVector<SnapshotBar> m_history;
    double m_serverTime = 45000.0;
    QVector<RecordedValueMap> m_commands;
    QByteArrayList m_chosenSessions;
    QVector<SnapshotParameters> m_historyParameters;
    int m_nextOrderId = 1;
};

} // namespace o2gstandin
