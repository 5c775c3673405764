/*
 * Drives the connection attempts of the login dialog from the client's signals: each attempt puts
 * up the busy bar, a failure swaps it for the message with Retry, and loaded tables lead to
 * accept(). That method is the single decision point, since it either closes the dialog or starts
 * the next attempt.
 */
#include "trading_gui/rplogindialog.h"

#include "exchanges/clients/rp/rpclient.h"
#include "ui_rplogindialog.h"

namespace rp {

namespace {
// The message may one day carry a server's words; a label never grows without bound.
constexpr int kMaxErrorText = 512;
} // namespace

RpLoginDialog::RpLoginDialog(RpClient *client, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::RpLoginDialog), m_client(client)
{
    m_ui->setupUi(this);
    m_ui->progressBar->hide();
    m_ui->errorLabel->hide();
    if (client) {
        connect(client, &RpClient::loginFailed, this, &RpLoginDialog::onLoginFailed);
        connect(client, &RpClient::tablesLoaded, this, &RpLoginDialog::accept);
    }
}

RpLoginDialog::~RpLoginDialog()
{
    delete m_ui;
}

void RpLoginDialog::startConnectionAttempt()
{
    m_ui->progressBar->show();
    // With the minimum also at 0, Qt draws a maximum of 0 as a busy indicator; onLoginFailed sets
    // 100 to end that state.
    m_ui->progressBar->setMaximum(0);
    m_ui->errorLabel->clear();
    m_ui->errorLabel->hide();
    m_ui->buttonBox->setStandardButtons(QDialogButtonBox::Close);
    if (m_client)
        m_client->login();
}

void RpLoginDialog::accept()
{
    if (m_client && m_client->isSymbolListLoaded())
        QDialog::accept();
    else
        startConnectionAttempt();
}

void RpLoginDialog::onLoginFailed(const QString &errorMessage)
{
    m_ui->progressBar->setMaximum(100);
    m_ui->progressBar->hide();
    m_ui->errorLabel->setText(errorMessage.left(kMaxErrorText));
    m_ui->errorLabel->show();
    m_ui->buttonBox->setStandardButtons(QDialogButtonBox::Retry | QDialogButtonBox::Cancel);
}

} // namespace rp
