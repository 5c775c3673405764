#pragma once

// Turns a request to terminate (SIGTERM from the session manager or a service supervisor,
// SIGINT from a terminal) into the ordinary way out: every window is closed, so the program
// runs its normal shut-down, saves its settings and exits with status 0 instead of dying
// with the signal. Does nothing on systems without these signals.

#include <QObject>

class QSocketNotifier;

class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    // One watcher per process; a second one stays inactive.
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

    bool isActive() const { return m_notifier != nullptr; }

private slots:
    void onSignalled();

private:
    QSocketNotifier *m_notifier = nullptr;
};
