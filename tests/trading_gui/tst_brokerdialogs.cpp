// The small broker dialogs: the password change (its checks, the one request it sends, what
// it keeps and that no password reaches the log), the logout waiting window, and the FXCM
// widget factory's login, logout and symbol dialogs.

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "app/facade/applicationtitle.h"
#include "app/security/credentialcipher.h"
#include "brokerdialogrig.h"
#include "broker/session/symbollookup.h"
#include "broker/session/symbolsubscription.h"
#include "marketdata/pricehistorymediator.h"
#include "platform/forexconnect/scriptedbackend.h"
#include "support/fakebrokerwidgetfactory.h"
#include "trading_gui/brokersymboldialogs.h"
#include "trading_gui/changepassworddialog.h"
#include "trading_gui/fxcmbrokerwidgetfactory.h"
#include "trading_gui/logindialog.h"
#include "trading_gui/logoutdialog.h"
#include "widgets/symboldialog.h"
#include "widgets/symbolsubscriptiondialog.h"
#include "widgets/tableview.h"

using o2gstandin::ScriptedBackend;

namespace {

// The two passwords are distinctive and neither contains the other, so a plain text search of the
// log and the files finds exactly the one looked for.
const QByteArray kCurrent("Pw-Current-7");
const QByteArray kNew("Pw-New-8");


// A password dialog with its fields looked up by object name. Default services give a form without
// a session; tests that need one pass the rig's services and then call setForexConnect().
struct PasswordForm
{
    explicit PasswordForm(const AppServices &services = AppServices())
        : dialog(services)
    {
    }

    // Must stay the first member: the pointers below are initialised in order of declaration and
    // search this dialog.
    ChangePasswordDialog dialog;
    QLineEdit *current = child<QLineEdit>(&dialog, "currentPassword");
    QLineEdit *next = child<QLineEdit>(&dialog, "newPassword");
    QLineEdit *confirm = child<QLineEdit>(&dialog, "confirmPassword");
    QLabel *error = child<QLabel>(&dialog, "errorString");
    QDialogButtonBox *buttons = child<QDialogButtonBox>(&dialog, "buttonBox");

    void fill(const QByteArray &a, const QByteArray &b, const QByteArray &c)
    {
        current->setText(QString::fromUtf8(a));
        next->setText(QString::fromUtf8(b));
        confirm->setText(QString::fromUtf8(c));
    }
    // Clicks the real button, so a disabled OK does nothing, just as for a user.
    void ok() { buttons->button(QDialogButtonBox::Ok)->click(); }
    // OK and Cancel are tested together, because both are locked while an answer is awaited. Both
    // must therefore be enabled for true.
    bool buttonsEnabled() const
    {
        return buttons->button(QDialogButtonBox::Ok)->isEnabled()
            && buttons->button(QDialogButtonBox::Cancel)->isEnabled();
    }
};

// A logged-in session of "alice" whose stored password is kCurrent.
void logIn(BrokerDialogRig &rig)
{
    rig.facade->setUsername(QStringLiteral("alice"));
    // The facade holds the password in its encrypted stored form, so the plain bytes are converted
    // first. Checks go the other way through plain().
    rig.facade->setPassword(rig.stored(kCurrent));
    rig.facade->login();
    QTRY_VERIFY(rig.facade->isConnected());
}

// Writes each recorded command as "id=value" parts joined by spaces and keeps the password
// changes, for example "1=ChangePassword 39=Pw-New-8". Other commands of the session are left out,
// so the size of the list is the number of change requests.
QStringList changePasswordCommands(const ScriptedBackend &backend)
{
    QStringList found;
    for (const o2gstandin::RecordedValueMap &map : backend.commands()) {
        QStringList parts;
        for (const o2gstandin::ValueMap::Entry &entry : map.entries)
            parts << QStringLiteral("%1=%2").arg(entry.id).arg(QString::fromLatin1(entry.text));
        // value(0) yields an empty string for a command without entries, where at(0) would stop
        // the test.
        if (parts.value(0) == QLatin1String("1=ChangePassword"))
            found << parts.join(QLatin1Char(' '));
    }
    return found;
}

} // namespace

class TestBrokerDialogs : public QObject
{
    Q_OBJECT

private slots:
    void refusedEntriesSendNothing_data();
    void refusedEntriesSendNothing();
    void validChangeSendsOnceAndKeepsNewPassword();
    void changedPasswordReplacesRememberedOne();
    void brokerRefusalAllowsAnotherTry();
    void showPasswordNeverRevealsCurrent();
    void logoutDialogFontAndTitle_data();
    void logoutDialogFontAndTitle();
    void factoryLogoutWaitsForDisconnection();
    void factoryDialogs();
    void symbolSearchTakesTheProgramsDefaultFeed();
};

// The rows follow the order of the checks: the current password, then whether the new one differs
// from it, then the confirmation. The middle row breaks the last two rules at once, and the
// message shows which is tested first.
void TestBrokerDialogs::refusedEntriesSendNothing_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QByteArray>("confirmation");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong current password")
        << QByteArray("wrong") << kNew << kNew << QStringLiteral("Incorrect current password.");
    QTest::newRow("new equal to current, before the confirmation")
        << kCurrent << kCurrent << QByteArray("other")
        << QStringLiteral("Your new password must be different than your current password.");
    QTest::newRow("confirmation differs")
        << kCurrent << kNew << QByteArray("Pw-New-9")
        << QStringLiteral("Please be sure that your new password matches the confirmation password.");
}

void TestBrokerDialogs::refusedEntriesSendNothing()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, next);
    QFETCH(QByteArray, confirmation);
    QFETCH(QString, error);
    BrokerDialogRig rig;
    logIn(rig);
    PasswordForm form(rig.services);
    form.dialog.setForexConnect(rig.facade.get());
    form.fill(current, next, confirmation);
    form.ok();
    QCOMPARE(form.error->text(), error);
    QVERIFY(form.buttonsEnabled());
    // That nothing is sent cannot be waited for, so the event loop gets 50 ms in which a request
    // could still go out before the list is checked.
    QTest::qWait(50);
    QVERIFY(changePasswordCommands(*rig.backend).isEmpty());
    // A refused entry must leave the session's password as it was.
    QCOMPARE(rig.plain(rig.facade->password()), kCurrent);
}

void TestBrokerDialogs::validChangeSendsOnceAndKeepsNewPassword()
{
    BrokerDialogRig rig;
    logIn(rig);
    // The broker stays silent, which holds the dialog in its waiting state for the checks that
    // follow.
    rig.backend->setReply(ScriptedBackend::Reply::Never);
    PasswordForm form(rig.services);
    // The name shown comes from the session: before setForexConnect() there is none to show.
    QCOMPARE(child<QLabel>(&form.dialog, "username")->text(), QStringLiteral("Invalid account"));
    form.dialog.setForexConnect(rig.facade.get());
    QCOMPARE(form.dialog.windowTitle(), QStringLiteral("Change Password"));
    QCOMPARE(child<QLabel>(&form.dialog, "username")->text(), QStringLiteral("<b>alice</b>"));
    form.fill(kCurrent, kNew, kNew);
    form.ok();
    QVERIFY(form.error->text().isEmpty());
    QVERIFY(!form.buttonsEnabled()); // waiting for the broker
    QTRY_COMPARE(changePasswordCommands(*rig.backend),
                 QStringList{QStringLiteral("1=ChangePassword 39=") + QString::fromLatin1(kNew)});
    form.ok(); // a disabled button: nothing
    QMetaObject::invokeMethod(&form.dialog, "accept"); // and the slot itself sends nothing while waiting
    QCOMPARE(changePasswordCommands(*rig.backend).size(), 1);

    rig.backend->setReply(ScriptedBackend::Reply::Complete);
    // The first dialog waits for good, so a second one makes the successful change. Its current
    // password is still the old one, because the unanswered request changed nothing in the
    // session.
    PasswordForm second(rig.services);
    second.dialog.setForexConnect(rig.facade.get());
    second.fill(kCurrent, kNew, kNew);
    second.ok();
    QTRY_COMPARE(second.error->text(), QStringLiteral("Your password was changed successfully."));
    QVERIFY(second.buttonsEnabled());
    // After success a Close button is there, since the change is done and OK has no more work.
    QVERIFY(second.buttons->button(QDialogButtonBox::Close));
    QCOMPARE(rig.plain(rig.facade->password()), kNew);
    // The new password is kept in the encrypted form, not as the text that was typed.
    QVERIFY(isCipherStoredForm(rig.facade->password().toLatin1()));
    const int sent = changePasswordCommands(*rig.backend).size();
    // One request came from each dialog. The clicks after the success must leave this number at 2.
    QCOMPARE(sent, 2);
    second.ok();
    QTest::qWait(50);
    QCOMPARE(changePasswordCommands(*rig.backend).size(), sent);

    // Neither password is in the log, nor written to any file.
    for (const QString &message : rig.records->messages()) {
        QVERIFY2(!message.contains(QString::fromLatin1(kNew)) && !message.contains(QString::fromLatin1(kCurrent)),
                 qPrintable(message));
    }
    QVERIFY(rig.filesHolding(kNew).isEmpty());
    QVERIFY(rig.filesHolding(kCurrent).isEmpty());
}

// Where the old password was remembered (the last login, alice's saved login) the new one
// takes its place, encrypted; nothing is remembered where nothing was, and other saved logins
// stay. The next login from the dialog sends the new password.
void TestBrokerDialogs::changedPasswordReplacesRememberedOne()
{
    BrokerDialogRig rig;
    logIn(rig);
    const QString configFile = rig.services.settingsFile();
    const QString accountsFile = rig.services.settingsFile(QStringLiteral("accounts.ini"));
    {
        // The scope matters: the QSettings objects write their values to disk when destroyed,
        // before the dialog reads the files.
        QSettings config(configFile, QSettings::IniFormat);
        config.setValue(QStringLiteral("dataFeed/username"), QStringLiteral("alice"));
        config.setValue(QStringLiteral("dataFeed/password"), rig.stored(kCurrent));
        QSettings accounts(accountsFile, QSettings::IniFormat);
        accounts.setValue(QStringLiteral("alice/loginId"), QStringLiteral("alice"));
        accounts.setValue(QStringLiteral("alice/password"), rig.stored(kCurrent));
        accounts.setValue(QStringLiteral("bob/loginId"), QStringLiteral("bob"));
        // Bob has the same password as alice, which shows that entries are replaced by login and
        // not by comparing the old password.
        accounts.setValue(QStringLiteral("bob/password"), rig.stored(kCurrent));
        // A saved login without a password, whose name begins with alice's. It must neither be
        // taken for hers nor be given a password.
        accounts.setValue(QStringLiteral("alice2/loginId"), QStringLiteral("alice2"));
    }
    PasswordForm form(rig.services);
    form.dialog.setForexConnect(rig.facade.get());
    form.fill(kCurrent, kNew, kNew);
    form.ok();
    QTRY_COMPARE(form.error->text(), QStringLiteral("Your password was changed successfully."));

    // Fresh objects are opened to read what the dialog left in the files.
    QSettings config(configFile, QSettings::IniFormat);
    const QString remembered = config.value(QStringLiteral("dataFeed/password")).toString();
    QVERIFY(isCipherStoredForm(remembered.toLatin1()));
    QCOMPARE(rig.plain(remembered), kNew);
    QSettings accounts(accountsFile, QSettings::IniFormat);
    QCOMPARE(rig.plain(accounts.value(QStringLiteral("alice/password")).toString()), kNew);
    QCOMPARE(rig.plain(accounts.value(QStringLiteral("bob/password")).toString()), kCurrent);
    QVERIFY(!accounts.contains(QStringLiteral("alice2/password")));
    QVERIFY(rig.filesHolding(kNew).isEmpty());

    rig.facade->logout();
    QTRY_VERIFY(!rig.facade->isConnected());
    LoginDialog login(rig.services, rig.facade.get());
    // Nothing is typed here: the login dialog takes the remembered password and hands it to the
    // facade, which is checked before the connection is up.
    login.login();
    QCOMPARE(rig.plain(rig.facade->password()), kNew);

    // Nothing remembered: nothing written.
    {
        QSettings cleared(configFile, QSettings::IniFormat);
        // An empty password stands for a login that was not remembered. The next change must leave
        // it empty.
        cleared.setValue(QStringLiteral("dataFeed/password"), QString());
    }
    QTRY_VERIFY(rig.facade->isConnected());
    PasswordForm again(rig.services);
    again.dialog.setForexConnect(rig.facade.get());
    // The session now runs on the new password, so this change goes back from it to the first one.
    again.fill(kNew, kCurrent, kCurrent);
    again.ok();
    QTRY_COMPARE(again.error->text(), QStringLiteral("Your password was changed successfully."));
    QCOMPARE(QSettings(configFile, QSettings::IniFormat).value(QStringLiteral("dataFeed/password")).toString(),
             QString());
}

// After a refusal the server's own words are shown, the session keeps the old password and the
// fields keep their text, so a second OK sends the request again.
void TestBrokerDialogs::brokerRefusalAllowsAnotherTry()
{
    BrokerDialogRig rig;
    logIn(rig);
    rig.backend->setReply(ScriptedBackend::Reply::Fail, "Password rejected by the server");
    PasswordForm form(rig.services);
    form.dialog.setForexConnect(rig.facade.get());
    form.fill(kCurrent, kNew, kNew);
    form.ok();
    QTRY_COMPARE(form.error->text(), QStringLiteral("Password rejected by the server"));
    QVERIFY(form.buttonsEnabled());
    QCOMPARE(rig.plain(rig.facade->password()), kCurrent);
    form.ok();
    QTRY_COMPARE(changePasswordCommands(*rig.backend).size(), 2);
}

// The box switches the new password and its confirmation between plain and masked text. The
// current password stays masked in both states.
void TestBrokerDialogs::showPasswordNeverRevealsCurrent()
{
    PasswordForm form;
    auto *show = child<QCheckBox>(&form.dialog, "showPassword");
    show->setChecked(true);
    QCOMPARE(form.next->echoMode(), QLineEdit::Normal);
    QCOMPARE(form.confirm->echoMode(), QLineEdit::Normal);
    QCOMPARE(form.current->echoMode(), QLineEdit::Password);
    show->setChecked(false);
    QCOMPARE(form.next->echoMode(), QLineEdit::Password);
    QCOMPARE(form.confirm->echoMode(), QLineEdit::Password);
    QCOMPARE(form.current->echoMode(), QLineEdit::Password);
    // Without a session there is nothing to check against.
    form.fill(kCurrent, kNew, kNew);
    form.ok();
    QCOMPARE(form.error->text(), QStringLiteral("Incorrect current password."));
}

void TestBrokerDialogs::logoutDialogFontAndTitle_data()
{
    QTest::addColumn<qreal>("defaultSize");
    QTest::addColumn<qreal>("statusSize");
    QTest::newRow("large desktop font is capped") << 12.0 << 8.0;
    QTest::newRow("small desktop font is scaled") << 9.0 << 7.2;
}

void TestBrokerDialogs::logoutDialogFontAndTitle()
{
    QFETCH(qreal, defaultSize);
    QFETCH(qreal, statusSize);
    // The font and the title belong to the whole application, so both are put back at the end for
    // the tests that follow.
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSizeF(defaultSize);
    QApplication::setFont(font);
    applicationtitle::setTitle(QStringLiteral("Maker Product"));
    {
        // Built after the font and title are set and destroyed before they are put back, so it
        // lives entirely under the values being tested.
        LogoutDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Maker Product"));
        auto *status = child<QLabel>(&dialog, "statusMessage");
        QVERIFY(status->font().pointSizeF() <= 8.0);
        QCOMPARE(status->font().pointSizeF(), statusSize);
        // Room for three lines is reserved, measured with the label's own reduced font.
        QVERIFY(status->minimumHeight() >= 3 * QFontMetrics(status->font()).lineSpacing());
        QVERIFY(child<QLabel>(&dialog, "label")->text().contains(QLatin1String("Goodbye")));
        QVERIFY(child<QLabel>(&dialog, "label")->text().contains(QLatin1String(":/icons/orvane.png")));
        // A maximum of 0 makes the bar a busy indicator, as the length of the wait is not known.
        QCOMPARE(child<QProgressBar>(&dialog, "progressBar")->maximum(), 0);
        dialog.setStatusMessage(QStringLiteral("Waiting"));
        QCOMPARE(dialog.statusMessage(), QStringLiteral("Waiting"));
    }
    applicationtitle::setTitle(QString());
    QApplication::setFont(saved);
}

void TestBrokerDialogs::factoryLogoutWaitsForDisconnection()
{
    BrokerDialogRig rig;
    logIn(rig);
    // The scripted logout reports this status and does not reach disconnected by itself, so the
    // window has something to wait for until the test pushes 0 below.
    rig.backend->setLogoutStatuses({5});
    auto factory = std::make_shared<FxcmBrokerWidgetFactory>(rig.facade.get(), rig.services);
    QWidget window;
    factory->logout(&window);
    LogoutDialog *dialog = window.findChild<LogoutDialog *>();
    QVERIFY(dialog);
    // The window deletes itself when the wait is over. The guarded pointer then turns null,
    // whereas the plain one would dangle.
    QPointer<LogoutDialog> guard(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->statusMessage(), QStringLiteral("Waiting for logout to complete."));
    // Time for a window that closed without the disconnection to show itself.
    QTest::qWait(50);
    QVERIFY(guard && guard->isVisible());
    rig.backend->pushStatus(0); // disconnected
    // Waits for the window to be deleted, not just hidden.
    QTRY_VERIFY(guard.isNull());
}

void TestBrokerDialogs::factoryDialogs()
{
    BrokerDialogRig rig;
    auto factory = std::make_shared<FxcmBrokerWidgetFactory>(rig.facade.get(), rig.services);
    QCOMPARE(int(factory->capabilities()), 6);
    QCOMPARE(int(factory->extraCapabilities()), 0);
    QWidget window;
    factory->showLoginDialog(&window);
    auto *login = window.findChild<LoginDialog *>();
    QVERIFY(login);
    QVERIFY(login->isVisible());
    // The factory shows the login window itself and keeps no hold on it for the caller, so it must
    // delete itself on closing.
    QVERIFY(login->testAttribute(Qt::WA_DeleteOnClose));

    // Dialogs made by the create methods come back unshown and belong to the caller. They must not
    // delete themselves on closing, or the unique_ptr would delete them a second time.
    std::unique_ptr<QDialog> search(factory->createSymbolDialog(&window));
    QVERIFY(qobject_cast<SymbolDialog *>(search.get()));
    QVERIFY(!search->isVisible());
    QVERIFY(!search->testAttribute(Qt::WA_DeleteOnClose));
    std::unique_ptr<QDialog> subscriptions(factory->createSymbolSubscriptionDialog(&window));
    QVERIFY(qobject_cast<SymbolSubscriptionDialog *>(subscriptions.get()));
    // The symbol dialogs list the session's own offers.
    QObject owner;
    QVERIFY(dynamic_cast<corvexa::forexconnect::SymbolLookup *>(factory->createSymbolLookup(&owner)));
    QVERIFY(dynamic_cast<corvexa::forexconnect::SymbolSubscription *>(factory->createSymbolSubscription(&owner)));
    std::unique_ptr<QDialog> trade(factory->createTradeStopLimitDialog(QStringLiteral("1"), QStringLiteral("2"), &window));
    // The factory still returns a dialog here, though an empty one, so a caller gets an object and
    // not null.
    QVERIFY(trade);
    QCOMPARE(trade->children().size(), 0);
}

// Both factories make the search dialog here: a symbol the lookup names without a feed leaves
// on the program's default feed, as the price-history mediator names it when chosen.
void TestBrokerDialogs::symbolSearchTakesTheProgramsDefaultFeed()
{
    cxdata::marketdata::PriceHistoryMediator mediator;
    auto factory = std::make_shared<FakeBrokerWidgetFactory>();
    // The one symbol offered has an empty feed, the case in which the default has to be filled in.
    factory->setSymbols({fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed())});
    std::unique_ptr<QDialog> dialog(brokerdialogs::createSymbolDialog(factory, &mediator, nullptr));
    auto *search = qobject_cast<SymbolDialog *>(dialog.get());
    QVERIFY(search);
    QSignalSpy selected(search, &SymbolDialog::symbolSelected);
    // Set after the dialog was created, which shows that the default is read when the symbol is
    // chosen and not when the dialog is built.
    mediator.setDefaultDataFeed(fx::DataFeed("FXCM"));
    search->tableView()->setCurrentIndex(search->tableView()->model()->index(0, 0));
    // Accepting the dialog is what announces the selected row, so the row has to be made current
    // first.
    dialog->accept();
    QCOMPARE(selected.count(), 1);
    // The symbol went in without a feed and comes out with FXCM, the mediator's default.
    QCOMPARE(selected.at(0).at(0).value<fx::ChartSymbol>(), fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed("FXCM")));
}

// Supplies main() with a QApplication, which the dialogs and the font test need. The moc code for
// the class above is included after it, because the class is defined in this source file.
QTEST_MAIN(TestBrokerDialogs)
#include "tst_brokerdialogs.moc"
