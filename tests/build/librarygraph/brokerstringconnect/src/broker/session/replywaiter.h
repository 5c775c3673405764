/*
 * Passes a reply's completed() signal on as its own answered().
 */
#pragma once

#include <QObject>

class ReplyWaiter : public QObject
{
    Q_OBJECT

public:
    void wait(QObject *reply);

signals:
    void answered();

private slots:
    void onRequestCompleted();
};
