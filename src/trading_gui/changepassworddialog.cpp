/*
 * Builds the password form in code, checks the entries locally, sends one request and waits for
 * its answer. accept passes the three typed texts to changePassword, which returns the id of the
 * request it sent, or an empty id and a reason. m_pendingRequestId carries that id to
 * onRequestCompleted and onRequestFailed, which ignore other ids, and it also keeps accept from
 * sending twice. setForexConnect has to supply the connection first, because without one accept
 * reports an incorrect current password.
 */
#include "trading_gui/changepassworddialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "broker/session/qforexconnect.h"
#include "broker/session/responsemanager.h"
#include "broker/session/sessionclient.h"
#include "platform/forexconnect/requestparameters.h"
#include "trading_gui/logindialog.h"

ChangePasswordDialog::ChangePasswordDialog(const AppServices &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    setMinimumWidth(400);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    auto *inner = new QVBoxLayout(m_frame);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A margin of -1 leaves that side to the layout's default, so only the top is fixed, at 13
    // pixels.
    form->setContentsMargins(-1, 13, -1, -1);

    auto label = [this](const char *name) {
        auto *widget = new QLabel(m_frame);
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto passwordEdit = [this](const char *name) {
        auto *edit = new QLineEdit(m_frame);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    };
    // The captions are created without text: retranslateUi fills them, so the same code serves the
    // first display and a later language change.
    m_label4 = label("label_4");
    m_username = label("username");
    m_label = label("label");
    m_currentPassword = passwordEdit("currentPassword");
    m_label2 = label("label_2");
    m_newPassword = passwordEdit("newPassword");
    m_label3 = label("label_3");
    m_confirmPassword = passwordEdit("confirmPassword");
    m_showPassword = new QCheckBox(m_frame);
    m_showPassword->setObjectName(QStringLiteral("showPassword"));
    form->setWidget(0, QFormLayout::FieldRole, m_label4);
    form->setWidget(1, QFormLayout::FieldRole, m_username);
    form->setWidget(2, QFormLayout::LabelRole, m_label);
    form->setWidget(2, QFormLayout::FieldRole, m_currentPassword);
    form->setWidget(3, QFormLayout::LabelRole, m_label2);
    form->setWidget(3, QFormLayout::FieldRole, m_newPassword);
    form->setWidget(4, QFormLayout::LabelRole, m_label3);
    form->setWidget(4, QFormLayout::FieldRole, m_confirmPassword);
    form->setWidget(5, QFormLayout::FieldRole, m_showPassword);
    inner->addLayout(form);
    outer->addWidget(m_frame);

    m_errorString = new QLabel(this);
    m_errorString->setObjectName(QStringLiteral("errorString"));
    m_errorString->setWordWrap(true);
    outer->addWidget(m_errorString);
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    outer->addWidget(m_buttonBox);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ChangePasswordDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &ChangePasswordDialog::reject);
    connect(m_showPassword, &QCheckBox::toggled, this, &ChangePasswordDialog::on_showPassword_toggled);
    // Has to come after the widgets are created, since it writes into them without testing the
    // pointers.
    retranslateUi();
}

ChangePasswordDialog::~ChangePasswordDialog() = default;

void ChangePasswordDialog::setForexConnect(QForexConnect *forexConnect)
{
    m_forexConnect = forexConnect;
    // The name goes into markup, so it is escaped: a name containing "<" would otherwise be read
    // as the start of a tag. A null connection leaves the label's text as it is.
    if (m_forexConnect)
        m_username->setText(QStringLiteral("<b>%1</b>").arg(m_forexConnect->username().toHtmlEscaped()));
}

void ChangePasswordDialog::accept()
{
    // Set while a request is out and kept after a success, so a further OK in the same dialog
    // sends nothing. onRequestFailed clears it to allow another attempt.
    if (!m_pendingRequestId.isEmpty())
        return;
    m_errorString->clear();
    QString error;
    m_pendingRequestId = changePassword(m_currentPassword->text().toUtf8(), m_newPassword->text().toUtf8(),
                                        m_confirmPassword->text().toUtf8(), &error);
    // The empty error text, not the returned id, tells that the request went out. The buttons then
    // stay off until one of the two answer slots turns them on.
    if (error.isEmpty())
        canRejectDialog(false);
    else
        m_errorString->setText(error);
}

// The checks run in a fixed order and the first that fails decides the message, before anything is
// sent. With current "a", new "a" and confirmation "b", the user reads that the new password must
// differ, not that the confirmation is wrong.
QByteArray ChangePasswordDialog::changePassword(const QByteArray &current, const QByteArray &newPassword,
                                                const QByteArray &confirmation, QString *error)
{
    SessionClient *client = m_forexConnect ? m_forexConnect->client() : nullptr;
    const QByteArray stored = m_forexConnect ? m_forexConnect->password().toUtf8() : QByteArray();
    // The session holds the password encrypted, so it is decrypted before being compared with the
    // typed UTF-8 bytes. A missing connection or client ends here too, which is why the code below
    // can use both without testing them again.
    if (!client || client->decryptPassword(stored) != current) {
        *error = tr("Incorrect current password.");
        return {};
    }
    if (newPassword == current) {
        *error = tr("Your new password must be different than your current password.");
        return {};
    }
    if (confirmation != newPassword) {
        *error = tr("Please be sure that your new password matches the confirmation password.");
        return {};
    }
    const O2G2Ptr<IO2GSession> session = m_forexConnect->getSession();
    const O2G2Ptr<IO2GRequestFactory> factory(session ? session->getRequestFactory() : nullptr);
    if (!factory) {
        *error = QStringLiteral("Unable to create request factory");
        return {};
    }
    const O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    map->setString(requestparam::Command, "ChangePassword");
    map->setString(requestparam::NewPassword, newPassword.constData());
    const O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(map));
    if (!request) {
        // The factory's own reason; it never carries the values of the map.
        *error = QString::fromUtf8(factory->getLastError());
        if (error->isEmpty())
            *error = QStringLiteral("Unable to create request");
        return {};
    }
    // The bytes are copied, so the id stays valid after this method lets go of the request.
    const QByteArray requestId(request->getRequestID());
    corvexa::forexconnect::AbstractReply *reply = client->sendRequest(request);
    connect(reply, &corvexa::forexconnect::AbstractReply::completed, this,
            &ChangePasswordDialog::onRequestCompleted);
    connect(reply, &corvexa::forexconnect::AbstractReply::failed, this, &ChangePasswordDialog::onRequestFailed);
    return requestId;
}

// Acts on the awaited id alone. The test for an empty pending id is needed because an empty id in
// the answer would otherwise match when nothing is awaited. The new password is stored encrypted,
// the form that changePassword expects to decrypt.
void ChangePasswordDialog::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse>)
{
    if (requestId != m_pendingRequestId || m_pendingRequestId.isEmpty())
        return;
    if (m_forexConnect && m_forexConnect->client()) {
        const QByteArray stored = m_forexConnect->client()->encryptPassword(m_newPassword->text().toUtf8());
        m_forexConnect->setPassword(QString::fromLatin1(stored));
        // A remembered old password would fail the next login from the login dialog.
        LoginDialog::replaceRememberedPassword(m_services, m_forexConnect->username(), QString::fromLatin1(stored));
    }
    m_errorString->setText(tr("Your password was changed successfully."));
    canRejectDialog(true);
    // Close has the reject role in a button box, so the existing rejected connection makes it
    // close the dialog.
    m_buttonBox->addButton(QDialogButtonBox::Close);
}

void ChangePasswordDialog::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (requestId != m_pendingRequestId || m_pendingRequestId.isEmpty())
        return;
    m_errorString->setText(QString::fromUtf8(error));
    // Without this, accept would return at once and the user could not try again after a refusal.
    m_pendingRequestId.clear();
    canRejectDialog(true);
}

void ChangePasswordDialog::on_showPassword_toggled(bool checked)
{
    const QLineEdit::EchoMode mode = checked ? QLineEdit::Normal : QLineEdit::Password;
    m_newPassword->setEchoMode(mode);
    m_confirmPassword->setEchoMode(mode);
    // The current password stays masked whatever the check box says; only the two new entries can
    // be made readable.
    m_currentPassword->setEchoMode(QLineEdit::Password);
}

// Despite its name it switches OK along with Cancel, so a false locks both ways of answering
// through the button box.
void ChangePasswordDialog::canRejectDialog(bool yes)
{
    m_frame->setEnabled(true);
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(yes);
    m_buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(yes);
}

void ChangePasswordDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void ChangePasswordDialog::retranslateUi()
{
    setWindowTitle(tr("Change Password"));
    m_label4->setText(tr("Changing password for"));
    // Only without a connection: otherwise a language change would overwrite the account name that
    // setForexConnect put there.
    if (!m_forexConnect)
        m_username->setText(tr("Invalid account"));
    m_label->setText(tr("Current password"));
    m_label2->setText(tr("New password"));
    m_label3->setText(tr("Confirm password"));
    m_showPassword->setText(tr("Show password"));
}
