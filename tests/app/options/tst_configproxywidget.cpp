/*
 * Checks the options page for the proxy against a config.ini in a temporary folder. Most tests put
 * values into group "proxy" or into the widgets, let the page read or write them, and then look at
 * the other side, using helpers that go past the page. Passwords get the closest attention: they
 * are saved encrypted under a passphrase belonging to the folder of config.ini, clear text from
 * old files is still read, and without a passphrase the stored password stays untouched. The
 * folder is renewed before each test and row.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/options/configproxywidget.h"
#include "app/security/credentialcipher.h"

namespace {

// Owns a page and finds its parts by object name and type. A lookup gives null if either does not
// match, and the tests dereference it directly, so renaming a widget in the form crashes them
// here.
struct Page
{
    ConfigProxyWidget widget;

    template<typename T>
    T *child(const char *name) const
    {
        return widget.findChild<T *>(QLatin1String(name));
    }
    QRadioButton *noProxy() const { return child<QRadioButton>("noProxy"); }
    QRadioButton *systemProxy() const { return child<QRadioButton>("systemProxy"); }
    QRadioButton *userProxy() const { return child<QRadioButton>("userProxy"); }
    QGroupBox *configuration() const { return child<QGroupBox>("groupBox"); }
    // Mind the names: this widget called "proxyType" picks the protocol, which is stored under key
    // proxyProtocol. The key proxyType holds the mode chosen by the three radio buttons.
    QComboBox *protocol() const { return child<QComboBox>("proxyType"); }
    QLineEdit *hostName() const { return child<QLineEdit>("hostName"); }
    QSpinBox *port() const { return child<QSpinBox>("port"); }
    QGroupBox *authentication() const { return child<QGroupBox>("authentication"); }
    QLineEdit *user() const { return child<QLineEdit>("user"); }
    QLineEdit *password() const { return child<QLineEdit>("password"); }
};

using Values = QMap<QString, QVariant>;

} // namespace

class tst_configproxywidget : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void form();
    void constructorValues_data();
    void constructorValues();
    void noProxyGroup();
    void readsStoredValues_data();
    void readsStoredValues();
    void roundTrip_data();
    void roundTrip();
    void legacyClearPasswordIsEncryptedOnSave();
    void unchangedPasswordKeepsItsStoredText();
    void undecryptablePasswordReadsEmpty();
    void unavailablePassphraseNeverStoresClearText();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("config.ini")); }
    void writeGroup(const Values &values);
    Values readGroup();
    // Taken from the folder that holds config.ini. Decrypting a saved password with it therefore
    // also proves that the page used the passphrase of that very folder.
    QString passphrase() const { return credentialPassphrase(m_dir->path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_configproxywidget::init()
{
    // Each row starts without config.ini and without a passphrase, because the previous folder is
    // deleted here.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Stores the given keys and leaves others as they are, so a test can leave out a key on purpose.
// The settings object is flushed to the file when it goes out of scope.
void tst_configproxywidget::writeGroup(const Values &values)
{
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("proxy"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// Opens the file anew instead of asking the page. INI text carries no types, which is why callers
// convert with toInt or toString. The map sorts the keys by name.
Values tst_configproxywidget::readGroup()
{
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("proxy"));
    Values values;
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys)
        values.insert(key, settings.value(key));
    return values;
}

void tst_configproxywidget::form()
{
    Page page;
    QCOMPARE(page.widget.windowTitle(), QStringLiteral("Form"));
    QVERIFY(page.noProxy()->isChecked());
    // The user cannot pick this mode, yet a stored value or a call in code can still check the
    // button.
    QVERIFY(!page.systemProxy()->isEnabled());
    QCOMPARE(page.protocol()->count(), 2);
    QCOMPARE(page.protocol()->itemText(0), QStringLiteral("SOCKS v5 Host"));
    // The item data, not the index, is what gets stored: 1 for SOCKS 5 and 3 for HTTP, the same
    // numbers as in QNetworkProxy::ProxyType.
    QCOMPARE(page.protocol()->itemData(0), QVariant(1));
    QCOMPARE(page.protocol()->itemText(1), QStringLiteral("HTTP Proxy"));
    QCOMPARE(page.protocol()->itemData(1), QVariant(3));
    QCOMPARE(page.port()->maximum(), 65535);
    QCOMPARE(page.password()->echoMode(), QLineEdit::Password);
    QVERIFY(page.authentication()->isCheckable());

    // The configuration is editable exactly in manual mode.
    QVERIFY(!page.configuration()->isEnabled());
    // The radio buttons exclude one another, so checking one unchecks the mode set before.
    page.userProxy()->setChecked(true);
    QVERIFY(page.configuration()->isEnabled());
    page.noProxy()->setChecked(true);
    QVERIFY(!page.configuration()->isEnabled());
}

void tst_configproxywidget::constructorValues_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("authentication");
    // Authentication counts as switched on as soon as either user or password is not empty.
    QTest::newRow("neither") << QString() << QString() << false;
    QTest::newRow("user only") << QStringLiteral("ann") << QString() << true;
    QTest::newRow("password only") << QString() << QStringLiteral("pw") << true;
}

void tst_configproxywidget::constructorValues()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, authentication);
    ConfigProxyWidget widget(nullptr, QStringLiteral("proxy.lan"), 3128, user, password);
    QCOMPARE(widget.findChild<QLineEdit *>(QStringLiteral("hostName"))->text(), QStringLiteral("proxy.lan"));
    QCOMPARE(widget.findChild<QSpinBox *>(QStringLiteral("port"))->value(), 3128);
    QCOMPARE(widget.findChild<QLineEdit *>(QStringLiteral("user"))->text(), user);
    QCOMPARE(widget.findChild<QLineEdit *>(QStringLiteral("password"))->text(), password);
    QCOMPARE(widget.findChild<QGroupBox *>(QStringLiteral("authentication"))->isChecked(), authentication);
}

void tst_configproxywidget::noProxyGroup()
{
    Page page;
    // Whatever the page showed before is replaced by the (missing) group.
    page.userProxy()->setChecked(true);
    // The fields are filled first so that empty ones after reading prove a reset and not just an
    // untouched page.
    page.protocol()->setCurrentIndex(1);
    page.hostName()->setText(QStringLiteral("old"));
    page.port()->setValue(99);
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        page.widget.readSettings(settings);
    }
    QVERIFY(page.noProxy()->isChecked());
    // With no protocol stored, no item matches and the selection is cleared; index 0 would wrongly
    // show SOCKS.
    QCOMPARE(page.protocol()->currentIndex(), -1);
    QCOMPARE(page.hostName()->text(), QString());
    QCOMPARE(page.port()->value(), 0);
    QVERIFY(!page.authentication()->isChecked());

    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        // Saving writes the six keys in full, even with nothing filled in. The missing protocol
        // selection becomes 0.
        QVERIFY(page.widget.writeSettings(settings));
    }
    const Values stored = readGroup();
    // The expected names are in alphabetical order because the map returns its keys that way.
    QCOMPARE(stored.keys(), (QStringList{"hostName", "password", "port", "proxyProtocol", "proxyType", "user"}));
    QCOMPARE(stored.value("proxyType").toInt(), 0);
    QCOMPARE(stored.value("proxyProtocol").toInt(), 0);
    QCOMPARE(stored.value("hostName").toString(), QString());
    QCOMPARE(stored.value("port").toInt(), 0);
    QCOMPARE(stored.value("user").toString(), QString());
    // An empty password is stored as empty text and not encrypted.
    QCOMPARE(stored.value("password").toString(), QString());
}

void tst_configproxywidget::readsStoredValues_data()
{
    QTest::addColumn<QVariant>("proxyType");
    QTest::addColumn<QVariant>("proxyProtocol");
    QTest::addColumn<QVariant>("port");
    QTest::addColumn<QString>("checkedMode");
    QTest::addColumn<int>("protocolIndex");
    QTest::addColumn<int>("portValue");

    QTest::newRow("manual SOCKS") << QVariant(2) << QVariant(1) << QVariant(1080) << "userProxy" << 0 << 1080;
    QTest::newRow("manual HTTP") << QVariant(2) << QVariant(3) << QVariant(8080) << "userProxy" << 1 << 8080;
    // Stored mode 1 checks the button although it is disabled for the user.
    QTest::newRow("system proxy") << QVariant(1) << QVariant(3) << QVariant(3128) << "systemProxy" << 1 << 3128;
    // An unknown mode falls back to no proxy, but protocol and port are still shown as stored.
    QTest::newRow("unknown mode 5") << QVariant(5) << QVariant(1) << QVariant(1) << "noProxy" << 0 << 1;
    QTest::newRow("mode not a number") << QVariant("x") << QVariant(1) << QVariant(1) << "noProxy" << 0 << 1;
    // 2 belongs to neither item, so the selection is -1, while the manual mode stays checked.
    QTest::newRow("protocol 2 selects nothing") << QVariant(2) << QVariant(2) << QVariant(1) << "userProxy" << -1 << 1;
    QTest::newRow("port 65535") << QVariant(2) << QVariant(1) << QVariant(65535) << "userProxy" << 0 << 65535;
    // The expected 0 shows that the range is checked before the spin box gets the value: left to
    // itself, the box would clamp 70000 to its maximum of 65535.
    QTest::newRow("port 70000 falls back to 0") << QVariant(2) << QVariant(1) << QVariant(70000) << "userProxy" << 0 << 0;
    QTest::newRow("negative port falls back to 0") << QVariant(2) << QVariant(1) << QVariant(-1) << "userProxy" << 0 << 0;
    QTest::newRow("port not a number") << QVariant(2) << QVariant(1) << QVariant("http") << "userProxy" << 0 << 0;
}

void tst_configproxywidget::readsStoredValues()
{
    QFETCH(QVariant, proxyType);
    QFETCH(QVariant, proxyProtocol);
    QFETCH(QVariant, port);
    QFETCH(QString, checkedMode);
    QFETCH(int, protocolIndex);
    QFETCH(int, portValue);

    // The password key is left out, so each row also covers a user stored without one.
    writeGroup({{"proxyType", proxyType}, {"proxyProtocol", proxyProtocol}, {"port", port},
                {"hostName", "10.0.0.1"}, {"user", "ann"}});
    Page page;
    QSettings settings(iniPath(), QSettings::IniFormat);
    page.widget.readSettings(settings);
    // The column holds the radio button's object name. The text from qPrintable lives until the
    // end of this statement, long enough for the lookup.
    QVERIFY(page.child<QRadioButton>(qPrintable(checkedMode))->isChecked());
    QCOMPARE(page.configuration()->isEnabled(), checkedMode == QLatin1String("userProxy"));
    QCOMPARE(page.protocol()->currentIndex(), protocolIndex);
    QCOMPARE(page.port()->value(), portValue);
    QCOMPARE(page.hostName()->text(), QStringLiteral("10.0.0.1"));
    // A user without a password is enough for the authentication group.
    QVERIFY(page.authentication()->isChecked());
}

void tst_configproxywidget::roundTrip_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("protocolIndex");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("authentication");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<int>("storedProtocol");

    // Mode and index map to stored numbers: noProxy, systemProxy and userProxy become 0, 1 and 2;
    // protocol indexes -1, 0 and 1 become 0, 1 and 3.
    QTest::newRow("manual SOCKS with login")
        << "userProxy" << 0 << "socks.example.net" << 1080 << "ann" << "s3cr:et ä€" << true << 2 << 1;
    QTest::newRow("manual HTTP without login") << "userProxy" << 1 << "10.1.2.3" << 65535 << "" << "" << false << 2 << 3;
    QTest::newRow("manual without protocol") << "userProxy" << -1 << "h" << 1 << "" << "" << false << 2 << 0;
    // The fields are stored as they stand, also while authentication is switched off.
    QTest::newRow("authentication unchecked keeps the login")
        << "userProxy" << 0 << "h" << 80 << "bob" << "pw" << false << 2 << 1;
    QTest::newRow("no proxy keeps the configuration") << "noProxy" << 1 << "h" << 8080 << "u" << "p" << true << 0 << 3;
    QTest::newRow("system proxy") << "systemProxy" << 1 << "h" << 3128 << "" << "" << false << 1 << 3;
}

void tst_configproxywidget::roundTrip()
{
    QFETCH(QString, mode);
    QFETCH(int, protocolIndex);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, authentication);
    QFETCH(int, storedType);
    QFETCH(int, storedProtocol);

    {
        Page page;
        page.child<QRadioButton>(qPrintable(mode))->setChecked(true);
        page.protocol()->setCurrentIndex(protocolIndex);
        page.hostName()->setText(host);
        page.port()->setValue(port);
        // Authentication is on while the fields are filled and gets the row's state afterwards, so
        // the rows with false show that switching it off does not clear the login.
        page.authentication()->setChecked(true);
        page.user()->setText(user);
        page.password()->setText(password);
        page.authentication()->setChecked(authentication);
        QSettings settings(iniPath(), QSettings::IniFormat);
        QVERIFY(page.widget.writeSettings(settings));
    }

    const Values stored = readGroup();
    // There is no key for the authentication box; its state is not stored.
    QCOMPARE(stored.size(), 6);
    QCOMPARE(stored.value("proxyType").toInt(), storedType);
    QCOMPARE(stored.value("proxyProtocol").toInt(), storedProtocol);
    QCOMPARE(stored.value("hostName").toString(), host);
    QCOMPARE(stored.value("port").toInt(), port);
    QCOMPARE(stored.value("user").toString(), user);
    const QString storedPassword = stored.value("password").toString();
    if (password.isEmpty()) {
        QCOMPARE(storedPassword, QString());
    } else {
        // The form is checked before decrypting, so a password saved as clear text fails with the
        // stored text as message.
        QVERIFY2(isCipherStoredForm(storedPassword.toLatin1()), qPrintable(storedPassword));
        QCOMPARE(QString::fromUtf8(decryptWithPassphrase(storedPassword.toLatin1(), passphrase())), password);
    }

    Page again;
    QSettings settings(iniPath(), QSettings::IniFormat);
    again.widget.readSettings(settings);
    QVERIFY(again.child<QRadioButton>(qPrintable(mode))->isChecked());
    QCOMPARE(again.protocol()->currentIndex(), protocolIndex);
    QCOMPARE(again.hostName()->text(), host);
    QCOMPARE(again.port()->value(), port);
    QCOMPARE(again.user()->text(), user);
    QCOMPARE(again.password()->text(), password);
    // On reading, the box is derived from the login. The row with "bob" and "pw" was saved
    // unchecked and comes back checked.
    QCOMPARE(again.authentication()->isChecked(), !user.isEmpty() || !password.isEmpty());
}

void tst_configproxywidget::legacyClearPasswordIsEncryptedOnSave()
{
    // Has one colon and no hex fields, so it does not match the cipher's stored form and is read
    // as clear text.
    const QString clear = QStringLiteral("hunter2:old");
    writeGroup({{"proxyType", 2}, {"proxyProtocol", 3}, {"user", ""}, {"password", clear}});

    Page page;
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        page.widget.readSettings(settings);
    }
    QCOMPARE(page.password()->text(), clear);
    // The user is empty here, so the password alone switches authentication on.
    QVERIFY(page.authentication()->isChecked());
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        QVERIFY(page.widget.writeSettings(settings));
    }

    const QString stored = readGroup().value("password").toString();
    QVERIFY(isCipherStoredForm(stored.toLatin1()));
    QCOMPARE(QString::fromUtf8(decryptWithPassphrase(stored.toLatin1(), passphrase())), clear);
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the file, which would also reveal the clear text under another key
    // or in a leftover line.
    QVERIFY(!file.readAll().contains("hunter2"));
}

void tst_configproxywidget::unchangedPasswordKeepsItsStoredText()
{
    Page page;
    page.password()->setText(QStringLiteral("pw"));
    QString first;
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        // This page has not read any settings; the first save encrypts the password and gives the
        // text to compare with.
        QVERIFY(page.widget.writeSettings(settings));
    }
    first = readGroup().value("password").toString();
    QVERIFY(isCipherStoredForm(first.toLatin1()));
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        QVERIFY(page.widget.writeSettings(settings));
    }
    // Compares the stored texts, not the decrypted passwords: a second save has to reuse the text
    // already there instead of encrypting "pw" again.
    QCOMPARE(readGroup().value("password").toString(), first);

    // A changed password is encrypted anew.
    page.password()->setText(QStringLiteral("pw2"));
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        QVERIFY(page.widget.writeSettings(settings));
    }
    const QString second = readGroup().value("password").toString();
    // A differing text alone could be anything, so the next line also decrypts it to the new
    // password.
    QVERIFY(second != first);
    QCOMPARE(decryptWithPassphrase(second.toLatin1(), passphrase()), QByteArray("pw2"));
}

void tst_configproxywidget::undecryptablePasswordReadsEmpty()
{
    // Stored under a passphrase this installation does not have.
    const QByteArray foreign = encryptWithPassphrase("pw", QStringLiteral("another installation"));
    QVERIFY(isCipherStoredForm(foreign));
    // The empty user makes the password the one thing that could switch authentication on.
    writeGroup({{"proxyType", 2}, {"user", ""}, {"password", QString::fromLatin1(foreign)}});
    Page page;
    QSettings settings(iniPath(), QSettings::IniFormat);
    page.widget.readSettings(settings);
    // The field must not show the cipher text, or the next save would treat that as the password.
    QCOMPARE(page.password()->text(), QString());
    QVERIFY(!page.authentication()->isChecked());
}

void tst_configproxywidget::unavailablePassphraseNeverStoresClearText()
{
    // The key file cannot be read or created: a folder stands in its place.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("credential.key")));
    // Clear text that differs from the new password, so it is plain afterwards whether the stored
    // value was touched.
    writeGroup({{"password", "previous"}});

    Page page;
    page.password()->setText(QStringLiteral("new secret"));
    page.user()->setText(QStringLiteral("ann"));
    QSettings settings(iniPath(), QSettings::IniFormat);
    // Has to be announced before the call that causes it. The test also fails if this exact
    // warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "The proxy password could not be encrypted; the stored one is left unchanged.");
    // False reports the password alone; as the checks below show, the user is saved all the same.
    QVERIFY(!page.widget.writeSettings(settings));
    // The settings object is still alive here, so its values are flushed by hand before readGroup
    // opens the file. The other tests leave that to the end of a block.
    settings.sync();
    const Values stored = readGroup();
    QCOMPARE(stored.value("user").toString(), QStringLiteral("ann"));
    QCOMPARE(stored.value("password").toString(), QStringLiteral("previous"));
}

// The page consists of widgets, so a full QApplication is needed.
QTEST_MAIN(tst_configproxywidget)
#include "tst_configproxywidget.moc"
