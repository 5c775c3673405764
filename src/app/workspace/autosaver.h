#pragma once

// The periodic workspace-save trigger of one main window: emits save() every interval while
// enabled, and once more on request.

#include <QDateTime>
#include <QObject>

class QTimer;

class Autosaver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(QDateTime lastSaved READ lastSaved WRITE setLastSaved NOTIFY lastSavedChanged)

public:
    // Stopped, with an interval of one minute.
    explicit Autosaver(QObject *parent = nullptr);
    ~Autosaver() override;

    bool isEnabled() const;
    // Minutes.
    int interval() const;
    // UTC; null until the first save.
    QDateTime lastSaved() const { return m_lastSaved; }

public slots:
    // Emits save() from the event loop, however recently the last save happened.
    void triggerSave();
    void setEnabled(bool arg);
    // Minutes; a running timer restarts with the new period. Values below one minute are
    // ignored: a zero period would save continuously.
    void setInterval(int min);
    void setLastSaved(QDateTime arg);

signals:
    void save();
    void enabledChanged(bool arg);
    void intervalChanged(int min);
    void lastSavedChanged(QDateTime arg);

private slots:
    void timedOut();

private:
    static constexpr int kMillisecondsPerMinute = 60000;

    QTimer *m_timer = nullptr;
    QDateTime m_lastSaved;
};
