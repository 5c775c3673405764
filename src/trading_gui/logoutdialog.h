#pragma once

// The small window shown while the broker logs out (the Logout command, and shut-down while
// the session is still up): titled with the application title, the application's icon and a
// goodbye, a status line in a small font and a busy bar. Its creators close it when the broker
// reports the disconnection (or, at shut-down, after a time limit).

#include <QDialog>

class QLabel;
class QProgressBar;
class QVBoxLayout;

class LogoutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogoutDialog(QWidget *parent = nullptr);
    ~LogoutDialog() override;

    QString statusMessage() const;

public slots:
    void setStatusMessage(const QString &statusMessage);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    QVBoxLayout *m_layout;
    QLabel *m_label;
    QLabel *m_status;
    QProgressBar *m_busy;
};
