/*
 * Takes the user's login data, hands it to the QForexConnect session and keeps what the user wants
 * remembered. OK leads through beginLogin to login, which fills the session object and starts it;
 * its connected signal accepts the dialog, and its loginFailed signal opens the form again with a
 * message. Two stores are involved: the "dataFeed" group of the main settings file holds the last
 * login and is written as soon as a login is started, while accounts.ini has one group per login
 * id and is written once the dialog is accepted. Passwords travel between fields, session and
 * files in encrypted form, and an older stored form is converted when read.
 */
#include "trading_gui/logindialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/security/credentialcipher.h"
#include "broker/session/brokertimeframes.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sessionclient.h"
#include "core/clock.h"
#include "core/urlsetting.h"
#include "trading_gui/passwordlineedit.h"

namespace {

const QString kDataFeedGroup = QStringLiteral("dataFeed");
const QString kAccountsFile = QStringLiteral("accounts.ini");

// Returns a reference to a static, so setDefaultHostUrl can assign through it and the new default
// holds for the whole process.
QString &hostUrlSetting()
{
    static QString url = QStringLiteral("http://www.fxcorporate.com/Hosts.jsp");
    return url;
}

QString &practiceUrlSetting()
{
    static QString url = QStringLiteral("https://www.fxcm.com/forex-trading-demo/");
    return url;
}

// A web address of "config.ini" (an http or https one only), else the built-in default.
QString addressSetting(const AppServices &services, const QString &key, const QString &fallback)
{
    const QSettings settings(services.settingsFile(), QSettings::IniFormat);
    const QUrl url = httpUrlSetting(settings, key);
    return url.isValid() ? url.toString() : fallback;
}

// The files that may hold a remembered password are the owner's alone, whoever made them.
QString ownerOnlySettingsFile(const AppServices &services, const QString &fileName = QString())
{
    const QString path = services.settingsFile(fileName);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

} // namespace

// The order of the steps matters. The check box connections come before loadLoginSettings, so that
// the ticks it sets enable the boxes depending on them. The connections of the login id field and
// the saved logins come after the fields are filled, so that filling them does not count as an
// edit by the user.
LoginDialog::LoginDialog(const AppServices &services, QForexConnect *forexConnect, QWidget *parent)
    : QDialog(parent), m_services(services), m_forexConnect(forexConnect)
{
    buildForm();
    retranslateUi();
    m_progressBar->hide();
    // Not translated, because login() hands the text of the item itself to setConnection().
    m_connectionBox->addItems({QStringLiteral("Demo"), QStringLiteral("Real")});

    if (m_forexConnect) {
        // Accepting the dialog emits accepted(), which in turn runs writeCurrentAccount.
        connect(m_forexConnect, &QForexConnect::connected, this, &LoginDialog::accept);
        // The failure is passed on as the dialog's own signal, so onLoginFailed and outside
        // listeners hear it from the same source.
        connect(m_forexConnect, &QForexConnect::loginFailed, this, &LoginDialog::loginFailed);
    }
    connect(this, &LoginDialog::loginFailed, this, &LoginDialog::onLoginFailed);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &LoginDialog::reject);
    // Must be connected before updateAutoLoginAvailable is connected to the same signal: slots run
    // in the order of connection, and that one reads whether the password box is enabled.
    connect(m_rememberLoginId, &QCheckBox::toggled, m_rememberPassword, &QCheckBox::setEnabled);
    connect(m_removeButton, &QPushButton::clicked, this, &LoginDialog::onRemoveAccountClicked);
    connect(m_rememberLoginId, &QCheckBox::toggled, this, &LoginDialog::updateAutoLoginAvailable);
    connect(m_rememberPassword, &QCheckBox::toggled, this, &LoginDialog::updateAutoLoginAvailable);

    loadLoginSettings();
    if (m_forexConnect)
        setLoginFields(m_forexConnect->username(), m_forexConnect->password(), m_forexConnect->connection(),
                       m_forexConnect->host());

    // OK starts the login and leaves the dialog open; only connected() accepts it.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &LoginDialog::beginLogin);
    connect(this, &QDialog::accepted, this, &LoginDialog::writeCurrentAccount);
    connect(m_savedLogins, &QComboBox::currentTextChanged, this,
            &LoginDialog::readAccount);
    connect(m_loginIdEdit, &QLineEdit::textChanged, this, &LoginDialog::setSavedAccountIndexEmpty);
    connect(m_savedLogins, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LoginDialog::updateRemoveButton);
    // Runs once the event loop is reached. Filling the empty box selects its blank first entry,
    // which disables the remove button through updateRemoveButton and leaves the fields alone,
    // since readAccount ignores an empty id.
    QTimer::singleShot(0, this, &LoginDialog::readAccountList);
}

LoginDialog::~LoginDialog() = default;

QString LoginDialog::defaultHostUrl(const AppServices &services)
{
    return addressSetting(services, QStringLiteral("broker/hostListUrl"), hostUrlSetting());
}

// Replaces the fallback only: a valid web address in the settings still goes first.
void LoginDialog::setDefaultHostUrl(const QString &url)
{
    hostUrlSetting() = url;
}

QString LoginDialog::practiceAccountUrl(const AppServices &services)
{
    return addressSetting(services, QStringLiteral("broker/practiceAccountUrl"), practiceUrlSetting());
}

void LoginDialog::setPracticeAccountUrl(const QString &url)
{
    practiceUrlSetting() = url;
}

void LoginDialog::buildForm()
{
    setObjectName(QStringLiteral("LoginDialog"));
    auto *layout = new QVBoxLayout(this);
    // The dialog follows the size its layout asks for, so it grows and shrinks as the progress bar
    // is shown and hidden, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; font-size: 14pt; "
                                               "margin-top: 0px; margin-bottom: 0px; "
                                               "margin-left: 20px; margin-right: 20px; }"));
    layout->addWidget(m_titleLabel);

    auto *savedRow = new QHBoxLayout;
    m_savedLogins = new QComboBox(this);
    m_savedLogins->setObjectName(QStringLiteral("savedLogins"));
    m_removeButton = new QPushButton(this);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    savedRow->addWidget(m_savedLogins, 1);
    savedRow->addWidget(m_removeButton);
    layout->addLayout(savedRow);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    m_formGroup = new QGroupBox(this);
    m_formGroup->setObjectName(QStringLiteral("formGroup"));
    m_formGroup->setFlat(true);
    auto *grid = new QGridLayout(m_formGroup);
    m_loginIdLabel = new QLabel(m_formGroup);
    m_loginIdEdit = new QLineEdit(m_formGroup);
    m_loginIdEdit->setObjectName(QStringLiteral("loginIdEdit"));
    m_passwordLabel = new QLabel(m_formGroup);
    m_passwordEdit = new PasswordLineEdit(m_formGroup);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_connectionLabel = new QLabel(m_formGroup);
    m_connectionBox = new QComboBox(m_formGroup);
    m_connectionBox->setObjectName(QStringLiteral("connectionBox"));
    // Editable, so that a connection named other than the two listed can be typed.
    m_connectionBox->setEditable(true);
    m_hostLabel = new QLabel(m_formGroup);
    m_hostEdit = new QLineEdit(m_formGroup);
    m_hostEdit->setObjectName(QStringLiteral("hostEdit"));
    m_rememberLoginId = new QCheckBox(m_formGroup);
    m_rememberLoginId->setObjectName(QStringLiteral("rememberLoginId"));
    m_rememberPassword = new QCheckBox(m_formGroup);
    m_rememberPassword->setObjectName(QStringLiteral("rememberPassword"));
    // A check box emits toggled only when its state changes, so the state that goes with an
    // unticked "Remember Login ID" has to be set by hand here. The same holds for the automatic
    // login box below.
    m_rememberPassword->setEnabled(false);
    m_autoLogin = new QCheckBox(m_formGroup);
    m_autoLogin->setObjectName(QStringLiteral("autoLogin"));
    m_autoLogin->setEnabled(false);
    m_practiceAccountLink = new QLabel(m_formGroup);
    m_practiceAccountLink->setObjectName(QStringLiteral("practiceAccountLink"));
    m_practiceAccountLink->setAlignment(Qt::AlignCenter);
    m_practiceAccountLink->setOpenExternalLinks(true);
    m_practiceAccountLink->setTextFormat(Qt::RichText);

    m_loginIdLabel->setBuddy(m_loginIdEdit);
    m_passwordLabel->setBuddy(m_passwordEdit);
    m_connectionLabel->setBuddy(m_connectionBox);
    m_hostLabel->setBuddy(m_hostEdit);
    grid->addWidget(m_loginIdLabel, 0, 0);
    grid->addWidget(m_loginIdEdit, 0, 1);
    grid->addWidget(m_passwordLabel, 1, 0);
    grid->addWidget(m_passwordEdit, 1, 1);
    grid->addWidget(m_connectionLabel, 2, 0);
    grid->addWidget(m_connectionBox, 2, 1);
    grid->addWidget(m_hostLabel, 3, 0);
    grid->addWidget(m_hostEdit, 3, 1);
    grid->addWidget(m_rememberLoginId, 4, 1);
    grid->addWidget(m_rememberPassword, 5, 1);
    grid->addWidget(m_autoLogin, 6, 1);
    grid->addWidget(m_practiceAccountLink, 7, 0, 1, 2, Qt::AlignCenter);
    layout->addWidget(m_formGroup);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    layout->addWidget(m_progressBar);
}

// Sets the texts and nothing else, so it can run again at any time without touching what the user
// has entered. It needs the widgets of buildForm.
void LoginDialog::retranslateUi()
{
    setWindowTitle(tr("FXCM Login"));
    m_titleLabel->setText(tr("Login to FXCM"));
    m_savedLogins->setToolTip(tr("Saved Logins"));
    m_removeButton->setText(tr("Remove"));
    m_removeButton->setToolTip(tr("Delete Saved Login"));
    m_loginIdLabel->setText(tr("Login ID:"));
    m_loginIdEdit->setToolTip(tr("Login ID"));
    m_passwordLabel->setText(tr("Password:"));
    m_passwordEdit->setToolTip(tr("Password"));
    m_connectionLabel->setText(tr("Connection:"));
    m_connectionBox->setToolTip(tr("Name of Connection (Real or Demo)"));
    m_hostLabel->setText(tr("Host:"));
    m_hostEdit->setToolTip(tr("The URL of the server"));
    m_rememberLoginId->setText(tr("Remember Login ID"));
    m_rememberPassword->setText(tr("Remember Password"));
    m_autoLogin->setText(tr("Automatic Login"));
    // The address may come from the settings file, so it is escaped before it goes into the
    // markup. Both values go into one arg() call, which replaces in a single pass; a second call
    // would take the "%2" of a "%2F" in the address for its own place marker.
    m_practiceAccountLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                       .arg(practiceAccountUrl(m_services).toHtmlEscaped(),
                                            tr("Get a Free Practice Account").toHtmlEscaped()));
}

void LoginDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

bool LoginDialog::isAutoLogin() const
{
    return m_autoLogin->isChecked();
}

// Brings a stored password into the encrypted form. An empty value or one already encrypted is
// returned untouched and nothing is written. Anything else is taken as Base64 of the password,
// encrypted by the session's client and written back under key, so the conversion happens once.
// Without a client the result is empty, and the entry is emptied with it.
QString LoginDialog::migratedPassword(const QString &stored, const QString &fileName, const QString &key)
{
    if (stored.isEmpty() || isCipherStoredForm(stored.toLatin1()))
        return stored;
    QString encrypted;
    if (m_forexConnect && m_forexConnect->client())
        encrypted = QString::fromLatin1(
            m_forexConnect->client()->encryptPassword(QByteArray::fromBase64(stored.toLatin1())));
    QSettings settings(ownerOnlySettingsFile(m_services, fileName), QSettings::IniFormat);
    settings.setValue(key, encrypted);
    return encrypted;
}

// Reads the last login into the session object and the check boxes, but not into the text fields:
// the constructor fills those from the session object afterwards. Nothing is logged in here.
void LoginDialog::loadLoginSettings()
{
    QString username, password, connection, url;
    bool autoLogin = false;
    {
        QSettings settings(ownerOnlySettingsFile(m_services), QSettings::IniFormat);
        settings.beginGroup(kDataFeedGroup);
        username = settings.value(QStringLiteral("username")).toString();
        password = settings.value(QStringLiteral("password")).toString();
        connection = settings.value(QStringLiteral("connection"), QStringLiteral("Demo")).toString();
        url = settings.value(QStringLiteral("url"), defaultHostUrl(m_services)).toString();
        autoLogin = settings.value(QStringLiteral("autologin"), false).toBool();
    }
    // Called after the block above has closed its settings object, since it may write to the same
    // file. The slash in the key addresses the entry inside the group.
    password = migratedPassword(password, QString(), kDataFeedGroup + QStringLiteral("/password"));

    // There is no stored value for the two Remember boxes: each is ticked when its entry holds
    // something.
    m_rememberLoginId->setChecked(!username.isEmpty());
    m_rememberPassword->setChecked(!password.isEmpty());
    m_autoLogin->setChecked(autoLogin);
    if (m_forexConnect) {
        m_forexConnect->setUsername(username);
        m_forexConnect->setPassword(password);
        m_forexConnect->setConnection(connection);
        m_forexConnect->setHost(url);
    }

    QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("proxy"));
    // With type 0, or without an entry, setProxy is not called at all.
    if (settings.value(QStringLiteral("proxyType")).toInt() != 0) {
        // The options page keeps the proxy password encrypted; the broker library needs it
        // in plain text, for the moment it is handed over only.
        const QString proxyPassword =
            secretFromSettingsValue(settings.value(QStringLiteral("password")).toString(), m_services.settingsPath());
        QForexConnect::setProxy(settings.value(QStringLiteral("hostName")).toString(),
                                settings.value(QStringLiteral("port")).toInt(),
                                settings.value(QStringLiteral("user")).toString(), proxyPassword);
    }
}

// Shared by the constructor and readAccount. The password is expected in its stored, encrypted
// form.
void LoginDialog::setLoginFields(const QString &loginId, const QString &password, const QString &connection,
                                 const QString &host)
{
    m_loginIdEdit->setText(loginId);
    // Handed over as a saved password and not as text, so that password() can return it as it is;
    // put in as text it would be encrypted a second time.
    m_passwordEdit->setSavedPassword(password);
    // The match ignores case, so a stored "demo" selects "Demo". A name not in the list is
    // appended: after "Demo" and "Real" it gets index 2.
    int index = m_connectionBox->findText(connection, Qt::MatchFixedString);
    if (index < 0) {
        m_connectionBox->addItem(connection);
        index = m_connectionBox->count() - 1;
    }
    m_connectionBox->setCurrentIndex(index);
    m_hostEdit->setText(host);
}

void LoginDialog::beginLogin()
{
    // A maximum equal to the minimum of 0 turns the bar into a busy indicator, as the length of a
    // login is unknown. onLoginFailed undoes this and the two steps below.
    m_progressBar->setMaximum(0);
    m_progressBar->show();
    m_formGroup->setEnabled(false);
    login();
}

// Copies the form into the session object, starts the login and then updates the last login in the
// settings. The copying has to come first, because both login() of the session and
// saveLoginSettings work from the values held there. The outcome is not looked at here, so the
// last login is stored even if the broker later refuses it.
void LoginDialog::login()
{
    if (!m_forexConnect)
        return;
    m_forexConnect->setUsername(m_loginIdEdit->text());
    m_forexConnect->setPassword(password());
    m_forexConnect->setConnection(m_connectionBox->currentText());
    m_forexConnect->setHost(m_hostEdit->text());
    m_forexConnect->login();
    // "Remember Password" keeps its tick while "Remember Login ID" is off and has it disabled:
    // it counts only together with the login id.
    const bool rememberLoginId = m_rememberLoginId->isChecked();
    if (rememberLoginId)
        saveLoginSettings(true, m_rememberPassword->isChecked());
    else
        forgetLastLogin();
}

// Clears the login id, the password and the automatic login; connection and host stay, so the next
// dialog still proposes them.
void LoginDialog::forgetLastLogin()
{
    // Only what is there is cleared: a file that remembers nothing stays as it is.
    QSettings settings(ownerOnlySettingsFile(m_services), QSettings::IniFormat);
    settings.beginGroup(kDataFeedGroup);
    for (const QString &key : {QStringLiteral("username"), QStringLiteral("password")}) {
        if (!settings.value(key).toString().isEmpty())
            settings.setValue(key, QString());
    }
    if (settings.value(QStringLiteral("autologin")).toBool())
        settings.setValue(QStringLiteral("autologin"), false);
}

// Takes the password out of the account's group and leaves its id, host and connection, so the
// login can still be picked from the list.
void LoginDialog::forgetSavedPassword(const QString &loginId)
{
    if (loginId.isEmpty())
        return;
    QSettings accounts(ownerOnlySettingsFile(m_services, kAccountsFile), QSettings::IniFormat);
    // Checked first so that an id without a saved account causes no change to the file.
    if (!accounts.childGroups().contains(loginId))
        return;
    accounts.beginGroup(loginId);
    accounts.remove(QStringLiteral("password"));
}

// Puts a new password in place of remembered ones in both stores. An entry is replaced only if it
// already holds a password for this login id, so a user who chose not to have it remembered does
// not get it stored this way. The value is written as given and must therefore already be in the
// encrypted stored form.
void LoginDialog::replaceRememberedPassword(const AppServices &services, const QString &loginId,
                                            const QString &storedPassword)
{
    if (loginId.isEmpty() || storedPassword.isEmpty())
        return;
    {
        QSettings settings(ownerOnlySettingsFile(services), QSettings::IniFormat);
        settings.beginGroup(kDataFeedGroup);
        if (settings.value(QStringLiteral("username")).toString() == loginId
            && !settings.value(QStringLiteral("password")).toString().isEmpty())
            settings.setValue(QStringLiteral("password"), storedPassword);
    }
    QSettings accounts(ownerOnlySettingsFile(services, kAccountsFile), QSettings::IniFormat);
    if (!accounts.childGroups().contains(loginId))
        return;
    accounts.beginGroup(loginId);
    if (!accounts.value(QStringLiteral("password")).toString().isEmpty())
        accounts.setValue(QStringLiteral("password"), storedPassword);
}

// Gives the password in encrypted form, whichever way it was entered. Typed text goes before a
// saved password: the saved one is used only while the field is empty. Typed text needs the
// session's client for the encryption; without one the result is empty.
QString LoginDialog::password()
{
    if (m_passwordEdit->hasSavedPassword() && m_passwordEdit->text().isEmpty())
        return m_passwordEdit->savedPassword();
    if (!m_forexConnect || !m_forexConnect->client())
        return QString();
    return QString::fromLatin1(m_forexConnect->client()->encryptPassword(m_passwordEdit->text().toUtf8()));
}

// Stores the values of the session object and not those of the form, so login() must have copied
// them over first. A value that is not to be remembered is overwritten with an empty string, which
// also removes one left by an earlier login.
void LoginDialog::saveLoginSettings(bool saveLoginId, bool savePassword)
{
    if (!m_forexConnect)
        return;
    QSettings settings(ownerOnlySettingsFile(m_services), QSettings::IniFormat);
    settings.beginGroup(kDataFeedGroup);
    settings.setValue(QStringLiteral("username"), saveLoginId ? m_forexConnect->username() : QString());
    settings.setValue(QStringLiteral("password"), savePassword ? m_forexConnect->password() : QString());
    settings.setValue(QStringLiteral("connection"), m_forexConnect->connection());
    settings.setValue(QStringLiteral("url"), m_forexConnect->host());
    // A tick the box keeps while a Remember box is off (and it is disabled) is no automatic login.
    settings.setValue(QStringLiteral("autologin"), m_autoLogin->isChecked() && m_rememberLoginId->isChecked()
                                                       && m_rememberPassword->isChecked());
}

// Stores the password whatever its Remember box says; the automatic login entry still depends on
// the boxes.
void LoginDialog::saveLoginSettings(bool saveLoginId)
{
    saveLoginSettings(saveLoginId, true);
}

void LoginDialog::saveLoginSettings()
{
    saveLoginSettings(true, true);
}

// Runs when the dialog is accepted, so after a successful login. The id field still holds what was
// sent, as beginLogin disabled the form. With "Remember Login ID" off no account is added, and an
// existing one loses its password but stays in the list.
void LoginDialog::writeCurrentAccount()
{
    const QString loginId = m_loginIdEdit->text();
    if (!m_rememberLoginId->isChecked()) {
        forgetSavedPassword(loginId);
        return;
    }
    // The group is named by the login id; an id QSettings cannot take as a group name would
    // land elsewhere or nowhere, and an empty one would write into the file's top level.
    if (loginId.isEmpty())
        return;
    const QString storedPassword = m_rememberPassword->isChecked() ? password() : QString();
    QSettings accounts(ownerOnlySettingsFile(m_services, kAccountsFile), QSettings::IniFormat);
    accounts.beginGroup(loginId);
    accounts.setValue(QStringLiteral("loginId"), loginId);
    if (m_rememberPassword->isChecked() && !storedPassword.isEmpty())
        accounts.setValue(QStringLiteral("password"), storedPassword);
    accounts.setValue(QStringLiteral("url"), m_hostEdit->text());
    accounts.setValue(QStringLiteral("connection"), m_connectionBox->currentText());
}

// Puts a blank entry at index 0, standing for no saved login; updateRemoveButton and
// setSavedAccountIndexEmpty rely on that place. The items are appended, so a caller that refills
// the box has to clear it first.
void LoginDialog::readAccountList()
{
    QSettings accounts(ownerOnlySettingsFile(m_services, kAccountsFile), QSettings::IniFormat);
    QStringList entries{QString()};
    entries << accounts.childGroups();
    m_savedLogins->addItems(entries);
}

// Removes the whole group of the account with all its entries. The id must not be empty, as
// QSettings would then remove everything in the file; onRemoveAccountClicked checks that.
void LoginDialog::removeAccount(const QString &loginId)
{
    QSettings accounts(ownerOnlySettingsFile(m_services, kAccountsFile), QSettings::IniFormat);
    accounts.remove(loginId);
}

// Fills the form from the saved login picked in the list. The blank entry changes nothing, so the
// fields keep what they hold.
void LoginDialog::readAccount(const QString &loginId)
{
    if (loginId.isEmpty())
        return;
    QString id, password, url, connection;
    {
        QSettings accounts(ownerOnlySettingsFile(m_services, kAccountsFile), QSettings::IniFormat);
        accounts.beginGroup(loginId);
        id = accounts.value(QStringLiteral("loginId")).toString();
        password = accounts.value(QStringLiteral("password")).toString();
        url = accounts.value(QStringLiteral("url")).toString();
        connection = accounts.value(QStringLiteral("connection")).toString();
    }
    // Each account is converted when it is first picked, not when the list is read. The settings
    // object above is closed by then, as this may write to the same file.
    password = migratedPassword(password, kAccountsFile, loginId + QStringLiteral("/password"));
    // Without the blocker the new text would count as an edit, and setSavedAccountIndexEmpty would
    // at once drop the selection that led here.
    const QSignalBlocker blocker(m_loginIdEdit);
    setLoginFields(id, password, connection, url);
}

// Once the user edits the login id, the fields no longer stand for the saved login, so the list
// goes back to its blank entry.
void LoginDialog::setSavedAccountIndexEmpty()
{
    const QSignalBlocker blocker(m_savedLogins);
    m_savedLogins->setCurrentIndex(0);
    // The blocked signal would have told the remove button.
    updateRemoveButton(m_savedLogins->currentIndex());
}

// Index 0 is the blank entry, which has no account to remove.
void LoginDialog::updateRemoveButton(int index)
{
    m_removeButton->setEnabled(index != 0);
}

void LoginDialog::onRemoveAccountClicked()
{
    const QString loginId = m_savedLogins->currentText();
    if (loginId.isEmpty())
        return;
    const int index = m_savedLogins->currentIndex();
    removeAccount(loginId);
    m_savedLogins->clear();
    readAccountList();
    // The guard above excludes the blank entry, so index is at least 1 and the result at least 0.
    // Removing the account at index 2 selects entry 1 and loads it through readAccount; removing
    // the one at index 1 leaves the blank entry selected and the fields as they are.
    m_savedLogins->setCurrentIndex(index - 1);
}

// Automatic login needs both the id and the password remembered. Only the box is disabled, its
// tick stays; saveLoginSettings therefore checks the Remember boxes again.
void LoginDialog::updateAutoLoginAvailable()
{
    m_autoLogin->setEnabled(m_rememberPassword->isEnabled() && m_rememberPassword->isChecked()
                            && m_rememberLoginId->isChecked());
}

// Brings the form back from the state set by beginLogin, so that the user can correct the data and
// try again, and shows the reason given by the broker. At most one hint is added: the one about
// trading hours goes before the one about an expired demo account.
void LoginDialog::onLoginFailed(const QString &errorString)
{
    // A maximum above 0 ends the busy animation started by beginLogin.
    m_progressBar->setMaximum(100);
    m_progressBar->hide();
    m_formGroup->setEnabled(true);

    auto *box = new QMessageBox(this);
    // show() returns at once, so the box has to outlive this method; it deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(tr("Login Failed"));
    box->setIcon(QMessageBox::Critical);
    box->setStandardButtons(QMessageBox::Ok);
    box->setText(errorString);
    const qint64 now = cxdata::Clock::instance()->currentMSecsSinceEpoch();
    if (corvexa::forexconnect::adjustForWeekend(now, corvexa::forexconnect::kBrokerDayStartOffset,
                                                corvexa::forexconnect::kBrokerDayStartFlag)) {
        box->setInformativeText(tr("FXCM servers may not be available outside of normal trading hours."));
    } else if (m_connectionBox->currentText().contains(QLatin1String("Demo"), Qt::CaseInsensitive)
               && errorString.contains(QLatin1String("expire"), Qt::CaseInsensitive)) {
        // Only the broker knows whether an account has expired: a refusal for another reason
        // (no user name, an unusable demo description) says that reason and nothing more.
        box->setInformativeText(tr("If this is a Trading Station demo account, the account may have expired."));
    }
    box->show();
}
