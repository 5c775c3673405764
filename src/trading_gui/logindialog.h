#pragma once

// The FXCM broker login. It hands login id, password, connection and host to the broker
// facade and starts the login; a busy bar runs until the facade reports connected() (the
// dialog closes) or loginFailed() (a message box, the dialog stays). The last login is kept in
// the group "dataFeed" of "config.ini", any number of saved logins in "accounts.ini"; a
// password is only ever written there in its stored (encrypted) form, and both files are kept
// readable by their owner only.

#include <QDialog>
#include <QString>

#include "app/facade/appservices.h"

class PasswordLineEdit;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QForexConnect;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    // The last and the saved logins live in the services' configuration folder.
    LoginDialog(const AppServices &services, QForexConnect *forexConnect, QWidget *parent = nullptr);
    ~LoginDialog() override;

    bool isAutoLogin() const;

    // The default host address (the broker's host list) and the practice-account sign-up
    // page: "broker/hostListUrl" and "broker/practiceAccountUrl" of "config.ini" when they hold
    // an http(s) address, else the built-in defaults (which the setters replace).
    static QString defaultHostUrl(const AppServices &services);
    static void setDefaultHostUrl(const QString &url);
    static QString practiceAccountUrl(const AppServices &services);
    static void setPracticeAccountUrl(const QString &url);

    // After a change of the broker password: the new one (in the stored-credential form)
    // replaces the old one wherever a password of this login id is remembered, the last login
    // of "config.ini" and the saved login of "accounts.ini"; where none is remembered, none is
    // written.
    static void replaceRememberedPassword(const AppServices &services, const QString &loginId,
                                          const QString &storedPassword);

signals:
    void loginFailed(QString errorString);

public slots:
    void login();

private slots:
    void loadLoginSettings();
    void saveLoginSettings(bool saveLoginId, bool savePassword);
    void saveLoginSettings(bool saveLoginId);
    void saveLoginSettings();
    void writeCurrentAccount();
    void readAccountList();
    void removeAccount(const QString &loginId);
    void readAccount(const QString &loginId);
    void setSavedAccountIndexEmpty();
    void updateRemoveButton(int index);
    void onRemoveAccountClicked();
    void updateAutoLoginAvailable();
    void beginLogin();
    void onLoginFailed(const QString &errorString);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString password();
    // A login that is not remembered leaves no login id, no password and no automatic login
    // behind in "config.ini", and no password in a saved login of that id.
    void forgetLastLogin();
    void forgetSavedPassword(const QString &loginId);
    void setLoginFields(const QString &loginId, const QString &password, const QString &connection,
                        const QString &host);
    // A remembered password of an older version (plain Base64) is read once and stored again
    // in the encrypted form; an unreadable or unencryptable one is dropped rather than kept in
    // clear. Returns the value to use.
    QString migratedPassword(const QString &stored, const QString &fileName, const QString &key);
    void retranslateUi();
    void buildForm();

    const AppServices m_services;
    QForexConnect *m_forexConnect;
    QLabel *m_titleLabel = nullptr;
    QComboBox *m_savedLogins = nullptr;
    QPushButton *m_removeButton = nullptr;
    QLabel *m_loginIdLabel = nullptr;
    QLineEdit *m_loginIdEdit = nullptr;
    QLabel *m_passwordLabel = nullptr;
    PasswordLineEdit *m_passwordEdit = nullptr;
    QLabel *m_connectionLabel = nullptr;
    QComboBox *m_connectionBox = nullptr;
    QLabel *m_hostLabel = nullptr;
    QLineEdit *m_hostEdit = nullptr;
    QCheckBox *m_rememberLoginId = nullptr;
    QCheckBox *m_rememberPassword = nullptr;
    QCheckBox *m_autoLogin = nullptr;
    QLabel *m_practiceAccountLink = nullptr;
    QGroupBox *m_formGroup = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QProgressBar *m_progressBar = nullptr;
};
