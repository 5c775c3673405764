#pragma once

// The small window shown while the broker logs out at shut-down: titled with the application
// title, the application's icon and a goodbye, a status line and a busy bar. The application closes it when the broker reports the
// disconnection or after a time limit.

#include <QDialog>

class QLabel;
class QProgressBar;

class LogoutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogoutDialog(QWidget *parent = nullptr);
    ~LogoutDialog() override;

    QString statusMessage() const;

public slots:
    void setStatusMessage(const QString &message);

private:
    QLabel *m_status;
    QProgressBar *m_busy;
};
