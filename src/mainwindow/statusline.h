#pragma once

// What the status bar shows for a session state, and when a message may be cleared. Kept
// apart from the window so the timing rules can be checked with plain numbers.
//
// An alert turns the bar red and holds it for the rest of the minute it was raised in: a
// clear asked for in that minute waits. Only a showing alert holds the bar, so a quiet bar
// clears on time in every minute of the hour, including the first.

#include <QString>
#include <QtGlobal>

struct ConnectionStatusInfo
{
    QString text;
    int code = 0;
    // 1: login on, logout and password change off; 0: the reverse; -1: leave them.
    int loginEnabled = -1;
};

class StatusLine
{
public:
    static ConnectionStatusInfo lookup(int sessionState);

    int lastConnectionStatus() const { return m_lastConnectionStatus; }
    void setLastConnectionStatus(int code) { m_lastConnectionStatus = code; }

    void raiseAlert(qint64 nowMSecs);
    bool isAlertActive() const { return m_alertActive; }
    // True while an alert raised in the current local minute is showing.
    bool holdsClear(qint64 nowMSecs) const;
    // The message is gone; any alert with it.
    void cleared() { m_alertActive = false; }

private:
    int m_lastConnectionStatus = 0;
    bool m_alertActive = false;
    qint64 m_alertMSecs = 0;
};
