/*
 * Moves the proxy settings between the form and the "proxy" group of an INI file. The constructor
 * fills the protocol list, which must exist before readSettings() looks up the stored protocol in
 * it. writeSettings() stores the controls and hands the password to the cipher functions together
 * with the folder of the INI file, so both directions work with the same passphrase location.
 */
#include "app/options/configproxywidget.h"

#include <QFileInfo>
#include <QSettings>
#include <QtDebug>

#include "app/security/credentialcipher.h"
#include "app/network/networkaccessmanager.h"
#include "ui_configproxywidget.h"

namespace {

// "proxyType" values.
constexpr int kNoProxy = 0;
constexpr int kSystemProxy = 1;
constexpr int kManualProxy = 2;

const QString kGroup = QStringLiteral("proxy");
const QString kProxyType = QStringLiteral("proxyType");
const QString kProxyProtocol = QStringLiteral("proxyProtocol");
const QString kHostName = QStringLiteral("hostName");
const QString kPort = QStringLiteral("port");
const QString kUser = QStringLiteral("user");
const QString kPassword = QStringLiteral("password");

// The passphrase file sits beside "config.ini" in the configuration folder.
QString configFolderOf(const QSettings &settings)
{
    return QFileInfo(settings.fileName()).absolutePath();
}

} // namespace

ConfigProxyWidget::ConfigProxyWidget(QWidget *parent, const QString &hostName, quint16 port, const QString &user,
                                     const QString &password)
    : QWidget(parent)
    , m_ui(new Ui::ConfigProxyWidget)
{
    m_ui->setupUi(this);
    // The entry's data, not its position, is what gets stored: "HTTP Proxy" is at index 1 but is
    // saved as 3. Reordering the list therefore keeps old files valid.
    m_ui->proxyType->addItem(tr("SOCKS v5 Host"), int(Socks5));
    m_ui->proxyType->addItem(tr("HTTP Proxy"), int(Http));
    // toggled() fires only on a change, so the initial state has to be set by hand.
    m_ui->groupBox->setEnabled(m_ui->userProxy->isChecked());
    connect(m_ui->userProxy, &QAbstractButton::toggled, m_ui->groupBox, &QWidget::setEnabled);

    m_ui->hostName->setText(hostName);
    m_ui->port->setValue(port);
    m_ui->user->setText(user);
    m_ui->password->setText(password);
    if (user.isEmpty() && password.isEmpty())
        m_ui->authentication->setChecked(false);
}

ConfigProxyWidget::~ConfigProxyWidget() = default;

void ConfigProxyWidget::readSettings(QSettings &settings)
{
    const QString configFolder = configFolderOf(settings);
    settings.beginGroup(kGroup);

    // A missing or unknown type, say 7, falls to the default case and shows as no proxy.
    switch (settings.value(kProxyType, kNoProxy).toInt()) {
    case kSystemProxy:
        m_ui->systemProxy->setChecked(true);
        break;
    case kManualProxy:
        m_ui->userProxy->setChecked(true);
        break;
    default:
        m_ui->noProxy->setChecked(true);
        break;
    }

    // A protocol the list does not offer (a missing key reads as 0) selects nothing.
    m_ui->proxyType->setCurrentIndex(m_ui->proxyType->findData(settings.value(kProxyProtocol).toInt()));
    m_ui->hostName->setText(settings.value(kHostName).toString());
    m_ui->port->setValue(proxyPortValue(settings.value(kPort)));
    m_ui->user->setText(settings.value(kUser).toString());
    // A clear-text value from an older version is shown as it is; the next save encrypts it.
    m_ui->password->setText(secretFromSettingsValue(settings.value(kPassword).toString(), configFolder));
    m_ui->authentication->setChecked(!m_ui->user->text().isEmpty() || !m_ui->password->text().isEmpty());

    settings.endGroup();
}

bool ConfigProxyWidget::writeSettings(QSettings &settings)
{
    const QString configFolder = configFolderOf(settings);
    const QString password = m_ui->password->text();
    // Read by its full key "proxy/password" because the group is not open yet, and before
    // setValue() below replaces it.
    const QString previous = settings.value(kGroup + QStringLiteral("/") + kPassword).toString();
    bool passwordStored = true;
    QString storedPassword;
    // An unchanged password keeps its stored text: every encryption draws a new salt, and
    // Apply without changes should not rewrite the value.
    if (!password.isEmpty() && isCipherStoredForm(previous.toLatin1())
        && secretFromSettingsValue(previous, configFolder) == password)
        storedPassword = previous;
    else
        storedPassword = secretToSettingsValue(password, configFolder, &passwordStored);

    int type = kNoProxy;
    if (m_ui->noProxy->isChecked())
        type = kNoProxy;
    else if (m_ui->systemProxy->isChecked())
        type = kSystemProxy;
    else if (m_ui->userProxy->isChecked())
        type = kManualProxy;

    // The counterpart of the lookup in readSettings(): with nothing selected the index is -1 and 0
    // is written, which again selects nothing when read.
    const int protocol = m_ui->proxyType->currentIndex() < 0 ? 0 : m_ui->proxyType->currentData().toInt();

    settings.beginGroup(kGroup);
    settings.setValue(kProxyType, type);
    settings.setValue(kProxyProtocol, protocol);
    settings.setValue(kHostName, m_ui->hostName->text());
    // quint16 keeps the number within 0 to 65535. The widening to uint matters for the file:
    // QSettings writes a uint as a plain number, but a 16-bit variant in serialized form.
    settings.setValue(kPort, uint(quint16(m_ui->port->value())));
    // Stored whatever the state of the authentication group, as the fields show them.
    settings.setValue(kUser, m_ui->user->text());
    // On failure the other five keys are still written; only the password key keeps its old value,
    // and the caller learns of it from the result.
    if (passwordStored)
        settings.setValue(kPassword, storedPassword);
    else
        qWarning("The proxy password could not be encrypted; the stored one is left unchanged.");
    settings.endGroup();
    return passwordStored;
}
