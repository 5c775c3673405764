#pragma once

// The crypto session's connect dialog, in place of a broker login: a busy bar while the
// catalogue loads, closing itself when it has; on failure the message with Retry and Cancel.
// Closing it never stops a download: the session still reaches its new state.

#include <QDialog>
#include <QPointer>

namespace rp {

namespace Ui {
class RpLoginDialog;
}

class RpClient;

class RpLoginDialog : public QDialog
{
    Q_OBJECT

public:
    RpLoginDialog(RpClient *client, QWidget *parent = nullptr);
    ~RpLoginDialog() override;

    // Busy bar, no error, only Close, and a login of the session.
    void startConnectionAttempt();

public slots:
    // Closes once the session has its symbol list; otherwise tries again (Retry lands here).
    void accept() override;

private slots:
    void onLoginFailed(const QString &errorMessage);

private:
    Ui::RpLoginDialog *m_ui;
    QPointer<RpClient> m_client;
};

} // namespace rp
