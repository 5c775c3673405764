#pragma once

// Changes the password of the logged-in broker account: the three entries are checked against
// each other and against the session's stored password, one "ChangePassword" request goes to
// the broker, and on success the session profile keeps the new password (encrypted), and so
// do the settings file and the saved logins where they remembered the old one (nowhere else).
// No password is ever logged.

#include <QByteArray>
#include <QDialog>
#include <QPointer>

#include "app/facade/appservices.h"
#include "platform/forexconnect/forexconnect.h"

class QCheckBox;
class QDialogButtonBox;
class QForexConnect;
class QFrame;
class QLabel;
class QLineEdit;

class ChangePasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // A changed password replaces the one remembered in the services' configuration folder.
    explicit ChangePasswordDialog(const AppServices &services, QWidget *parent = nullptr);
    ~ChangePasswordDialog() override;

    void setForexConnect(QForexConnect *forexConnect);

public slots:
    void accept() override;

private slots:
    void on_showPassword_toggled(bool checked);
    void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response);
    void onRequestFailed(QByteArray requestId, QByteArray error);
    void canRejectDialog(bool yes);

protected:
    void changeEvent(QEvent *event) override;

private:
    QByteArray changePassword(const QByteArray &current, const QByteArray &newPassword,
                              const QByteArray &confirmation, QString *error);
    void retranslateUi();

    const AppServices m_services;
    QPointer<QForexConnect> m_forexConnect;
    QByteArray m_pendingRequestId;
    QFrame *m_frame;
    QLabel *m_label4;
    QLabel *m_username;
    QLabel *m_label;
    QLineEdit *m_currentPassword;
    QLabel *m_label2;
    QLineEdit *m_newPassword;
    QLabel *m_label3;
    QLineEdit *m_confirmPassword;
    QCheckBox *m_showPassword;
    QLabel *m_errorString;
    QDialogButtonBox *m_buttonBox;
};
