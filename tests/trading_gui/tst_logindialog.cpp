// The broker login dialog: its first-start form, what it remembers where (and that a password
// is only ever stored encrypted, in files only the owner may read), the saved logins, and the
// failure message with its hint chosen by the broker's trading week.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include "app/security/credentialcipher.h"
#include "brokerdialogrig.h"
#include "support/drivenclock.h"
#include "trading_gui/logindialog.h"
#include "trading_gui/passwordlineedit.h"

namespace {

// The tests seed this file before a dialog is built and read it back after a login. The last login
// is under the "dataFeed" group.
QString configFile(const BrokerDialogRig &rig)
{
    return rig.services.settingsFile();
}

// Holds one group per saved login, named by the login id, with the keys loginId, connection and
// url, and a password key only when a password is kept for it.
QString accountsFile(const BrokerDialogRig &rig)
{
    return rig.services.settingsFile(QStringLiteral("accounts.ini"));
}

// Compares the whole permission set instead of testing single bits, so one extra group, other or
// execute bit fails the check. Qt reports the rights of the current user beside those of the
// owner, so both pairs are listed. A file that does not exist has no permissions and fails too.
bool ownerOnly(const QString &path)
{
    return QFile(path).permissions() == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                         | QFileDevice::WriteUser);
}

} // namespace

// Each test builds its own rig, so no settings carry over from one to the next. Where earlier
// settings matter, they are written before the dialog is constructed, inside a block of their own:
// the QSettings destructor at its end puts them on disk. The widgets are then found by object
// name, and the answer to a login is given by emitting the facade's signal by hand, after which
// the files are opened anew and compared.
class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void firstStart();
    void autoLoginNeedsBothRememberBoxes();
    void rememberLoginIdOnly();
    void neitherRememberedLeavesSettings();
    void loginIdNotRememberedForgetsThePassword();
    void rememberedPasswordIsNeverInClear();
    void plainBase64PasswordIsStoredEncrypted();
    void savedLogins();
    void loginFailure_data();
    void loginFailure();

private:
    // Starts a login from the form as OK does; the backend never answers by itself.
    static void clickOk(LoginDialog &dialog)
    {
        // The slots run inside click(), so callers can check the dialog's state on the next line
        // without waiting for events.
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
};

void TestLoginDialog::firstStart()
{
    BrokerDialogRig rig;
    LoginDialog dialog(rig.services, rig.facade.get());
    QCoreApplication::processEvents(); // the saved logins are read from the event loop
    QCOMPARE(dialog.windowTitle(), QStringLiteral("FXCM Login"));
    QCOMPARE(child<QComboBox>(&dialog, "connectionBox")->currentText(), QStringLiteral("Demo"));
    QCOMPARE(child<QLineEdit>(&dialog, "hostEdit")->text(), LoginDialog::defaultHostUrl(rig.services));
    // The line above compares the field with the same function that may have filled it, so it
    // would pass for an empty address too. The ending is checked separately for that reason.
    QVERIFY(LoginDialog::defaultHostUrl(rig.services).endsWith(QLatin1String("/Hosts.jsp")));
    for (const char *name : {"rememberLoginId", "rememberPassword", "autoLogin"})
        QVERIFY2(!child<QCheckBox>(&dialog, name)->isChecked(), name);
    QVERIFY(child<QCheckBox>(&dialog, "rememberLoginId")->isEnabled());
    QVERIFY(!child<QCheckBox>(&dialog, "rememberPassword")->isEnabled());
    QVERIFY(!child<QCheckBox>(&dialog, "autoLogin")->isEnabled());
    QVERIFY(!dialog.isAutoLogin());
    // isHidden() tells whether the bar itself was hidden. The dialog is never shown here, so
    // isVisible() would be false for each of its children and prove nothing.
    QVERIFY(child<QProgressBar>(&dialog, "progressBar")->isHidden());
    QComboBox *saved = child<QComboBox>(&dialog, "savedLogins");
    // The one entry is the empty one that stands for no saved login, which is why there is nothing
    // to remove.
    QCOMPARE(saved->count(), 1);
    QVERIFY(!child<QPushButton>(&dialog, "removeButton")->isEnabled());
    // Both files must exist by now, although no login has taken place.
    QVERIFY(ownerOnly(configFile(rig)));
    QVERIFY(ownerOnly(accountsFile(rig)));
}

void TestLoginDialog::autoLoginNeedsBothRememberBoxes()
{
    BrokerDialogRig rig;
    LoginDialog dialog(rig.services, rig.facade.get());
    auto *loginId = child<QCheckBox>(&dialog, "rememberLoginId");
    auto *password = child<QCheckBox>(&dialog, "rememberPassword");
    auto *autoLogin = child<QCheckBox>(&dialog, "autoLogin");
    // The boxes form a chain: the login id enables the password, and the two together enable the
    // automatic login.
    loginId->setChecked(true);
    QVERIFY(password->isEnabled());
    QVERIFY(!autoLogin->isEnabled());
    password->setChecked(true);
    QVERIFY(autoLogin->isEnabled());
    // Clearing the first box must reach the last one as well, even though "rememberPassword" was
    // ticked just before.
    loginId->setChecked(false);
    QVERIFY(!password->isEnabled());
    QVERIFY(!autoLogin->isEnabled());
}

void TestLoginDialog::rememberLoginIdOnly()
{
    BrokerDialogRig rig;
    rig.backend->setLoginStatuses({1});
    {
        // A password remembered by an earlier login stays as it is.
        QSettings accounts(accountsFile(rig), QSettings::IniFormat);
        // rig.stored() and rig.plain() are opposites: what is written here as "earlier" has to
        // come back as "earlier" through plain() after the login.
        accounts.setValue(QStringLiteral("alice/password"), rig.stored("earlier"));
    }
    LoginDialog dialog(rig.services, rig.facade.get());
    child<QCheckBox>(&dialog, "rememberLoginId")->setChecked(true);
    child<QLineEdit>(&dialog, "loginIdEdit")->setText(QStringLiteral("alice"));
    child<QLineEdit>(&dialog, "passwordEdit")->setText(QStringLiteral("Secret-1"));
    clickOk(dialog);
    // This is the state between the click and the answer: the progress bar is out and the form is
    // locked against changes.
    QVERIFY(!child<QProgressBar>(&dialog, "progressBar")->isHidden());
    QVERIFY(!child<QGroupBox>(&dialog, "formGroup")->isEnabled());
    // The facade is given the password in its stored form, so it has to go through plain() before
    // it can be compared with what was typed.
    QCOMPARE(rig.plain(rig.facade->password()), QByteArray("Secret-1"));

    // Stands for the broker's answer. The dialog reacts within the emit, so its result and the
    // files can be checked at once.
    emit rig.facade->connected();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QSettings config(configFile(rig), QSettings::IniFormat);
    QCOMPARE(config.value(QStringLiteral("dataFeed/username")).toString(), QStringLiteral("alice"));
    // A missing key also reads as an empty string, so contains() is needed to show that the key is
    // there and was left empty.
    QVERIFY(config.contains(QStringLiteral("dataFeed/password")));
    QCOMPARE(config.value(QStringLiteral("dataFeed/password")).toString(), QString());
    QCOMPARE(config.value(QStringLiteral("dataFeed/connection")).toString(), QStringLiteral("Demo"));
    QCOMPARE(config.value(QStringLiteral("dataFeed/autologin")).toBool(), false);
    QSettings accounts(accountsFile(rig), QSettings::IniFormat);
    QCOMPARE(accounts.childGroups(), QStringList{QStringLiteral("alice")});
    accounts.beginGroup(QStringLiteral("alice"));
    QCOMPARE(accounts.value(QStringLiteral("loginId")).toString(), QStringLiteral("alice"));
    QCOMPARE(accounts.value(QStringLiteral("connection")).toString(), QStringLiteral("Demo"));
    QCOMPARE(accounts.value(QStringLiteral("url")).toString(), LoginDialog::defaultHostUrl(rig.services));
    // Logging in without "Remember Password" neither replaces the saved password with "Secret-1"
    // nor removes it. Compare loginIdNotRememberedForgetsThePassword, where the login id's box is
    // cleared while the password's tick remains, and the saved password goes.
    QCOMPARE(rig.plain(accounts.value(QStringLiteral("password")).toString()), QByteArray("earlier"));
    QVERIFY(rig.filesHolding("Secret-1").isEmpty());

    // With nothing remembered before, the group gets no password key at all.
    QObject::disconnect(rig.facade.get(), nullptr, &dialog, nullptr);
    // Takes alice's group away, so that the complete key list can be compared at the end.
    QFile::remove(accountsFile(rig));
    LoginDialog again(rig.services, rig.facade.get());
    child<QLineEdit>(&again, "loginIdEdit")->setText(QStringLiteral("bob"));
    // No box is ticked in this dialog, yet bob gets a group: the settings still hold alice as the
    // remembered login id. In neitherRememberedLeavesSettings nothing is remembered, and carol
    // gets none.
    clickOk(again);
    // The first dialog is still alive, and this signal would reach it as well had it not been
    // disconnected from the facade above. It could then save alice again beside bob.
    emit rig.facade->connected();
    QSettings fresh(accountsFile(rig), QSettings::IniFormat);
    QCOMPARE(fresh.allKeys(), (QStringList{"bob/connection", "bob/loginId", "bob/url"}));
}

void TestLoginDialog::neitherRememberedLeavesSettings()
{
    BrokerDialogRig rig;
    rig.backend->setLoginStatuses({1});
    {
        QSettings config(configFile(rig), QSettings::IniFormat);
        // "Real" differs from the "Demo" of a first start, so a dialog that ignored or overwrote
        // the stored values would be noticed.
        config.setValue(QStringLiteral("dataFeed/connection"), QStringLiteral("Real"));
        config.setValue(QStringLiteral("dataFeed/url"), QStringLiteral("http://127.0.0.1:9/Hosts.jsp"));
    }
    QFile before(configFile(rig));
    QVERIFY(before.open(QIODevice::ReadOnly));
    // Taken after the seeding is on disk and before the dialog exists. Comparing the bytes later
    // also catches keys that were added, which a check of the two known values would miss.
    const QByteArray contents = before.readAll();
    LoginDialog dialog(rig.services, rig.facade.get());
    QCOMPARE(child<QComboBox>(&dialog, "connectionBox")->currentText(), QStringLiteral("Real"));
    child<QLineEdit>(&dialog, "loginIdEdit")->setText(QStringLiteral("carol"));
    child<QLineEdit>(&dialog, "passwordEdit")->setText(QStringLiteral("Secret-2"));
    clickOk(dialog);
    emit rig.facade->connected();
    QFile after(configFile(rig));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), contents);
    QVERIFY(QSettings(accountsFile(rig), QSettings::IniFormat).childGroups().isEmpty());
}

// Unticking "Remember Login ID" disables "Remember Password" but leaves its tick: the login
// that follows remembers no password, neither as the last login nor in its saved login.
void TestLoginDialog::loginIdNotRememberedForgetsThePassword()
{
    BrokerDialogRig rig;
    rig.backend->setLoginStatuses({1});
    {
        QSettings config(configFile(rig), QSettings::IniFormat);
        config.setValue(QStringLiteral("dataFeed/username"), QStringLiteral("frank"));
        config.setValue(QStringLiteral("dataFeed/password"), rig.stored("Secret-5"));
        config.setValue(QStringLiteral("dataFeed/autologin"), true);
        QSettings accounts(accountsFile(rig), QSettings::IniFormat);
        accounts.setValue(QStringLiteral("frank/loginId"), QStringLiteral("frank"));
        accounts.setValue(QStringLiteral("frank/password"), rig.stored("Secret-5"));
        // grace is the control: forgetting frank's password must not touch a saved login that took
        // no part.
        accounts.setValue(QStringLiteral("grace/loginId"), QStringLiteral("grace"));
        accounts.setValue(QStringLiteral("grace/password"), rig.stored("Secret-6"));
    }
    LoginDialog dialog(rig.services, rig.facade.get());
    auto *rememberPassword = child<QCheckBox>(&dialog, "rememberPassword");
    // The tick comes from the stored password, as nothing in the test has set it.
    QVERIFY(rememberPassword->isChecked());
    child<QCheckBox>(&dialog, "rememberLoginId")->setChecked(false);
    QVERIFY(rememberPassword->isChecked() && !rememberPassword->isEnabled());
    clickOk(dialog);
    // Forgetting concerns only what is saved afterwards. The login under way still uses the stored
    // password, since none was typed.
    QCOMPARE(rig.plain(rig.facade->password()), QByteArray("Secret-5"));
    emit rig.facade->connected();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    QSettings config(configFile(rig), QSettings::IniFormat);
    QCOMPARE(config.value(QStringLiteral("dataFeed/username")).toString(), QString());
    QCOMPARE(config.value(QStringLiteral("dataFeed/password")).toString(), QString());
    QCOMPARE(config.value(QStringLiteral("dataFeed/autologin")).toBool(), false);
    QSettings accounts(accountsFile(rig), QSettings::IniFormat);
    QCOMPARE(accounts.value(QStringLiteral("frank/loginId")).toString(), QStringLiteral("frank"));
    // The saved login itself stays, as its loginId above shows, and only the password key is
    // dropped from its group.
    QVERIFY(!accounts.contains(QStringLiteral("frank/password")));
    QCOMPARE(rig.plain(accounts.value(QStringLiteral("grace/password")).toString()), QByteArray("Secret-6"));

    // Checks the same outcome from the user's side: a new dialog finds no login to run by itself
    // and no name to show.
    LoginDialog next(rig.services, rig.facade.get());
    QVERIFY(!next.isAutoLogin());
    QVERIFY(child<QLineEdit>(&next, "loginIdEdit")->text().isEmpty());
}

void TestLoginDialog::rememberedPasswordIsNeverInClear()
{
    BrokerDialogRig rig;
    rig.backend->setLoginStatuses({1});
    {
        // The block destroys this dialog before the next one is made, so a single dialog is
        // attached to the facade in the second half.
        LoginDialog dialog(rig.services, rig.facade.get());
        child<QCheckBox>(&dialog, "rememberLoginId")->setChecked(true);
        child<QCheckBox>(&dialog, "rememberPassword")->setChecked(true);
        child<QCheckBox>(&dialog, "autoLogin")->setChecked(true);
        child<QLineEdit>(&dialog, "loginIdEdit")->setText(QStringLiteral("dave"));
        child<QLineEdit>(&dialog, "passwordEdit")->setText(QStringLiteral("Secret-3"));
        clickOk(dialog);
        emit rig.facade->connected();
    }
    QVERIFY2(rig.filesHolding("Secret-3").isEmpty(), qPrintable(rig.filesHolding("Secret-3").join(',')));
    // Base64 is an encoding that anyone can reverse, so finding it in a file would be as bad as
    // finding the plain text.
    QVERIFY(rig.filesHolding(QByteArray("Secret-3").toBase64()).isEmpty());
    QSettings config(configFile(rig), QSettings::IniFormat);
    const QString stored = config.value(QStringLiteral("dataFeed/password")).toString();
    // Two checks are needed: this one for the form of the value, the next one that it still yields
    // the right password.
    QVERIFY(isCipherStoredForm(stored.toLatin1()));
    QCOMPARE(rig.plain(stored), QByteArray("Secret-3"));
    const QString saved = QSettings(accountsFile(rig), QSettings::IniFormat).value(QStringLiteral("dave/password")).toString();
    QVERIFY(isCipherStoredForm(saved.toLatin1()));
    QCOMPARE(rig.plain(saved), QByteArray("Secret-3"));
    QVERIFY(ownerOnly(configFile(rig)));
    QVERIFY(ownerOnly(accountsFile(rig)));

    // The next start shows the remembered login without the password, and uses it unchanged.
    LoginDialog next(rig.services, rig.facade.get());
    QVERIFY(next.isAutoLogin());
    auto *password = child<PasswordLineEdit>(&next, "passwordEdit");
    QVERIFY(password->text().isEmpty());
    QCOMPARE(password->placeholderText(), QStringLiteral("Using saved password"));
    QCOMPARE(child<QLineEdit>(&next, "loginIdEdit")->text(), QStringLiteral("dave"));
    next.login();
    // Compares the stored strings themselves, not what they decrypt to, so a changed stored form
    // fails even if it holds the same password.
    QCOMPARE(rig.facade->password(), stored);
    // Typing replaces it.
    password->setText(QStringLiteral("Secret-4"));
    next.login();
    QCOMPARE(rig.plain(rig.facade->password()), QByteArray("Secret-4"));
}

void TestLoginDialog::plainBase64PasswordIsStoredEncrypted()
{
    BrokerDialogRig rig;
    // Plain Base64 in both files is the starting point here, in contrast to the other tests, which
    // seed passwords with rig.stored().
    const QByteArray old = QByteArray("Old-Secret").toBase64();
    {
        QSettings config(configFile(rig), QSettings::IniFormat);
        config.setValue(QStringLiteral("dataFeed/username"), QStringLiteral("erin"));
        config.setValue(QStringLiteral("dataFeed/password"), QString::fromLatin1(old));
        QSettings accounts(accountsFile(rig), QSettings::IniFormat);
        accounts.setValue(QStringLiteral("erin/loginId"), QStringLiteral("erin"));
        accounts.setValue(QStringLiteral("erin/password"), QString::fromLatin1(old));
    }
    LoginDialog dialog(rig.services, rig.facade.get());
    // Constructing the dialog is enough for this. No login has been started, and the facade
    // already holds the encrypted form.
    QVERIFY(isCipherStoredForm(rig.facade->password().toLatin1()));
    QCOMPARE(rig.plain(rig.facade->password()), QByteArray("Old-Secret"));
    // The list fills from the event loop, hence the waiting comparison. Two entries are the empty
    // one and erin.
    QTRY_COMPARE(child<QComboBox>(&dialog, "savedLogins")->count(), 2);
    child<QComboBox>(&dialog, "savedLogins")->setCurrentIndex(1);
    // Checked only after erin's entry has been chosen, when both places that held the old form
    // have been used by the dialog.
    QVERIFY(rig.filesHolding(old).isEmpty());
    QSettings config(configFile(rig), QSettings::IniFormat);
    QCOMPARE(rig.plain(config.value(QStringLiteral("dataFeed/password")).toString()), QByteArray("Old-Secret"));
    QSettings accounts(accountsFile(rig), QSettings::IniFormat);
    QCOMPARE(rig.plain(accounts.value(QStringLiteral("erin/password")).toString()), QByteArray("Old-Secret"));
}

void TestLoginDialog::savedLogins()
{
    BrokerDialogRig rig;
    {
        QSettings accounts(accountsFile(rig), QSettings::IniFormat);
        // The ids are in alphabetical order, so a1, b2 and c3 end up at indexes 1, 2 and 3, behind
        // the empty entry at 0.
        for (const QString &id : {QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")}) {
            accounts.setValue(id + QStringLiteral("/loginId"), id);
            accounts.setValue(id + QStringLiteral("/url"), QStringLiteral("http://127.0.0.1:9/") + id);
            // b2 gets a name the connection list does not have, the others "real" in lower case,
            // so that both ways of matching a name are covered.
            accounts.setValue(id + QStringLiteral("/connection"), id == QLatin1String("b2") ? QStringLiteral("Custom")
                                                                                           : QStringLiteral("real"));
        }
    }
    LoginDialog dialog(rig.services, rig.facade.get());
    auto *saved = child<QComboBox>(&dialog, "savedLogins");
    QTRY_COMPARE(saved->count(), 4);
    QCOMPARE(saved->itemText(0), QString());
    auto *loginId = child<QLineEdit>(&dialog, "loginIdEdit");
    auto *connection = child<QComboBox>(&dialog, "connectionBox");
    auto *host = child<QLineEdit>(&dialog, "hostEdit");
    auto *remove = child<QPushButton>(&dialog, "removeButton");

    // A connection name the list lacks is added and chosen; a known one matches in any case.
    saved->setCurrentIndex(2);
    QCOMPARE(loginId->text(), QStringLiteral("b2"));
    QCOMPARE(connection->currentText(), QStringLiteral("Custom"));
    // Demo and Real, plus the added Custom.
    QCOMPARE(connection->count(), 3);
    QCOMPARE(host->text(), QStringLiteral("http://127.0.0.1:9/b2"));
    // Choosing an entry fills in the login id, and a change of the login id selects the empty
    // entry. The dialog must keep the first from setting off the second, or the choice would jump
    // back to 0.
    QCOMPARE(saved->currentIndex(), 2);
    QVERIFY(remove->isEnabled());
    saved->setCurrentIndex(1);
    QCOMPARE(connection->currentText(), QStringLiteral("Real"));

    // Typing a login id selects the empty entry and leaves the other fields.
    loginId->setText(QStringLiteral("someone"));
    QCOMPARE(saved->currentIndex(), 0);
    QVERIFY(!remove->isEnabled());
    QCOMPARE(host->text(), QStringLiteral("http://127.0.0.1:9/a1"));

    // Removing moves the selection to the entry before. Here c3 at index 3 goes, which leaves the
    // empty entry, a1 and b2, with b2 at index 2 selected.
    saved->setCurrentIndex(3);
    remove->click();
    QCOMPARE(saved->count(), 3);
    QCOMPARE(saved->currentIndex(), 2);
    QCOMPARE(saved->currentText(), QStringLiteral("b2"));
    // Now a1 at index 1 goes and the selection falls to the empty entry at 0, although b2 is still
    // in the list.
    saved->setCurrentIndex(1);
    remove->click();
    QCOMPARE(saved->currentIndex(), 0);
    QCOMPARE(QSettings(accountsFile(rig), QSettings::IniFormat).childGroups(), QStringList{QStringLiteral("b2")});
}

// The rows follow the order of the decision: on a Saturday in New York the trading hours are named
// whatever the account. On a weekday a hint appears only if the connection name contains "demo"
// and the error speaks of expiry, both in any case. An empty last column means no hint.
void TestLoginDialog::loginFailure_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("informative");
    const QDateTime saturday(QDate(2018, 1, 20), QTime(15, 0), Qt::UTC);  // 10:00 in New York
    // The same hour as the Saturday, so that only the day of the week differs.
    const QDateTime wednesday(QDate(2018, 1, 17), QTime(15, 0), Qt::UTC);
    const QString hours = QStringLiteral("FXCM servers may not be available outside of normal trading hours.");
    const QString demo = QStringLiteral("If this is a Trading Station demo account, the account may have expired.");
    const QString expired = QStringLiteral("Your account has EXPIRED");
    QTest::newRow("Saturday in New York") << saturday << QStringLiteral("Demo") << QStringLiteral("X") << hours;
    QTest::newRow("Saturday, real account") << saturday << QStringLiteral("Real") << QStringLiteral("X") << hours;
    QTest::newRow("weekday, demo, expiry in any case") << wednesday << QStringLiteral("my dEMO") << expired << demo;
    // The same error as in the row above, so the missing hint is down to the connection name
    // alone.
    QTest::newRow("weekday, real account, expiry") << wednesday << QStringLiteral("Real") << expired << QString();
    // Refusals with a reason of their own carry no guess about the account.
    QTest::newRow("weekday, demo, no user name")
        << wednesday << QStringLiteral("Demo") << QStringLiteral("A user name is required") << QString();
    QTest::newRow("weekday, demo, unusable description")
        << wednesday << QStringLiteral("Demo")
        << QStringLiteral("The demo broker's file is not usable: more than 100 offers") << QString();
    QTest::newRow("weekday, demo, wrong password")
        << wednesday << QStringLiteral("Demo") << QStringLiteral("Wrong user name or password") << QString();
}

void TestLoginDialog::loginFailure()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, connection);
    QFETCH(QString, error);
    QFETCH(QString, informative);
    // Declared first, so the chosen time is in force before the rig and the dialog are built and
    // until both are gone.
    DrivenClock clock(now);
    BrokerDialogRig rig;
    rig.backend->setLoginStatuses({1});
    LoginDialog dialog(rig.services, rig.facade.get());
    // Sets free text, since a name such as "my dEMO" is not in the list to be selected.
    child<QComboBox>(&dialog, "connectionBox")->setEditText(connection);
    clickOk(dialog);
    emit rig.facade->loginFailed(error);
    // The box has to be opened without blocking: with exec() the emit above would not return until
    // someone closed it. It is found as a child of the dialog.
    auto *box = dialog.findChild<QMessageBox *>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Login Failed"));
    QCOMPARE(box->text(), error);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->informativeText(), informative);
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    // The failure undoes what the click on OK did, so the user can correct the form and try again.
    QVERIFY(child<QProgressBar>(&dialog, "progressBar")->isHidden());
    QVERIFY(child<QGroupBox>(&dialog, "formGroup")->isEnabled());
    // Rejected is also the value before any result is set, so this shows that the dialog was not
    // accepted, not that it was closed.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
