// The broker login end to end against the demo broker, through the main window as the program
// builds it: the first start's login dialog remembers the login and Automatic Login, the next
// start logs in unseen, the status bar says "Connected"; Change Password goes to the broker,
// and from then on the broker takes the new password only.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "app/security/credentialcipher.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sessionclient.h"
#include "mainwindow/mainwindowrig.h"
#include "platform/forexconnect/demobroker.h"
#include "shippeddemo.h"
#include "trading_gui/changepassworddialog.h"
#include "trading_gui/logindialog.h"

using cxdata::session::SessionState;
using mainwindowtest::MainWindowRig;

namespace {

template <class T>
T *named(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// A broker facade on a demo broker of its own, as one run of the program has: its password
// secret in the rig's configuration folder.
std::unique_ptr<QForexConnect> startBroker(const QString &settingsFolder)
{
    o2gstandin::setBackendFactory([] { return std::make_unique<o2gstandin::DemoBroker>(shippedDemoSettings(), false); });
    auto facade = std::make_unique<QForexConnect>(QSharedPointer<kestal::Log>(), settingsFolder);
    o2gstandin::setBackendFactory(nullptr);
    return facade;
}

bool statusSays(OrvaneMainWindow *window, const QString &text)
{
    return window->statusLabel() && window->statusLabel()->text().contains(text);
}

} // namespace

class TestDemoBrokerLogin : public QObject
{
    Q_OBJECT

private slots:
    void rememberedLoginAutomaticLoginAndPasswordChange();
};

void TestDemoBrokerLogin::rememberedLoginAutomaticLoginAndPasswordChange()
{
    MainWindowRig rig;

    // First start: the window opens the login dialog; the user fills it in and remembers all.
    {
        std::unique_ptr<QForexConnect> broker = startBroker(rig.folders().settingsPath());
        rig.broker = broker.get();
        OrvaneMainWindow *window = rig.createWindow(BrokerType::Fxcm);
        window->loginFirst();
        auto *dialog = window->findChild<LoginDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        named<QLineEdit>(dialog, "loginIdEdit")->setText(QStringLiteral("demo-trader"));
        named<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("Pw-Demo-1"));
        named<QCheckBox>(dialog, "rememberLoginId")->setChecked(true);
        named<QCheckBox>(dialog, "rememberPassword")->setChecked(true);
        named<QCheckBox>(dialog, "autoLogin")->setChecked(true);
        QPointer<LoginDialog> guard(dialog);
        named<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(broker->isConnected(), 10000);
        QTRY_VERIFY(guard.isNull()); // accepted and deleted
        QTRY_VERIFY(statusSays(window, QStringLiteral("Connected")));
        broker->logout();
        QTRY_COMPARE_WITH_TIMEOUT(broker->sessionState(), SessionState::Disconnected, 10000);
        delete window;
    }

    // Next start: Automatic Login, without a dialog on screen.
    std::unique_ptr<QForexConnect> broker = startBroker(rig.folders().settingsPath());
    rig.broker = broker.get();
    OrvaneMainWindow *window = rig.createWindow(BrokerType::Fxcm);
    window->loginFirst();
    for (LoginDialog *dialog : window->findChildren<LoginDialog *>())
        QVERIFY(!dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(broker->isConnected(), 10000);
    QTRY_VERIFY(statusSays(window, QStringLiteral("Connected")));
    QCOMPARE(broker->username(), QStringLiteral("demo-trader"));
    QCOMPARE(broker->client()->decryptPassword(broker->password().toLatin1()), QByteArray("Pw-Demo-1"));
    const QString oldStored = broker->password();

    // Change Password from the Broker menu.
    window->form()->actionChange_Password->trigger();
    auto *change = window->findChild<ChangePasswordDialog *>();
    QVERIFY(change && change->isVisible());
    named<QLineEdit>(change, "currentPassword")->setText(QStringLiteral("Pw-Demo-1"));
    named<QLineEdit>(change, "newPassword")->setText(QStringLiteral("Pw-Demo-2"));
    named<QLineEdit>(change, "confirmPassword")->setText(QStringLiteral("Pw-Demo-2"));
    named<QDialogButtonBox>(change, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(named<QLabel>(change, "errorString")->text(),
                              QStringLiteral("Your password was changed successfully."), 10000);
    change->close();

    // The next login uses the new password, which the broker now asks for.
    broker->logout();
    QTRY_COMPARE_WITH_TIMEOUT(broker->sessionState(), SessionState::Disconnected, 10000);
    broker->login();
    QTRY_VERIFY_WITH_TIMEOUT(broker->isConnected(), 10000);
    QCOMPARE(broker->client()->decryptPassword(broker->password().toLatin1()), QByteArray("Pw-Demo-2"));
    broker->logout();
    QTRY_COMPARE_WITH_TIMEOUT(broker->sessionState(), SessionState::Disconnected, 10000);
    QSignalSpy failed(broker.get(), &QForexConnect::loginFailed);
    broker->setPassword(oldStored);
    broker->login();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Wrong user name or password"));
    delete window;
}

QTEST_MAIN(TestDemoBrokerLogin)
#include "tst_demobrokerlogin.moc"
