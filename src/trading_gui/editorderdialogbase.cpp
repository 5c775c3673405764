#include "trading_gui/editorderdialogbase.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "broker/session/amountbounds.h"
#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/responsemanager.h"
#include "broker/session/rowstores.h"
#include "broker/session/sentorders.h"
#include "broker/session/sessionclient.h"

using corvexa::forexconnect::Offer;
using corvexa::forexconnect::Order;
using corvexa::forexconnect::Trade;

namespace {

ForexConnectTableModel *tablesOf(const QForexConnect *forexConnect)
{
    return forexConnect && forexConnect->client() ? forexConnect->client()->tableModel() : nullptr;
}

} // namespace

EditOrderDialogBase::EditOrderDialogBase(QWidget *parent) : QDialog(parent) {}

EditOrderDialogBase::~EditOrderDialogBase() = default;

void EditOrderDialogBase::addRequestWidgets(QVBoxLayout *layout, QWidget *inputs)
{
    m_inputs = inputs;
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    layout->addWidget(m_buttonBox);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_errorLabel);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_progressBar->hide();
    m_errorLabel->hide();
    // The dialog grows and shrinks as the busy bar and the error come and go.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

const Order *EditOrderDialogBase::findOrder(const QByteArray &orderId) const
{
    ForexConnectTableModel *tables = tablesOf(m_forexConnect);
    return tables ? tables->orderTableModel()->find(orderId) : nullptr;
}

const Offer *EditOrderDialogBase::findOffer(const QByteArray &offerId) const
{
    ForexConnectTableModel *tables = tablesOf(m_forexConnect);
    return tables ? tables->offerTableModel()->find(offerId) : nullptr;
}

const Offer *EditOrderDialogBase::findOfferByInstrument(const QByteArray &instrument) const
{
    ForexConnectTableModel *tables = tablesOf(m_forexConnect);
    if (!tables || instrument.isEmpty())
        return nullptr;
    const int position = tables->offerTableModel()->findByInstrument(instrument);
    return position < 0 ? nullptr : &tables->offerTableModel()->records().at(position);
}

const Trade *EditOrderDialogBase::findTrade(const QByteArray &tradeId) const
{
    ForexConnectTableModel *tables = tablesOf(m_forexConnect);
    return tables ? tables->tradeTableModel()->find(tradeId) : nullptr;
}

QVector<Order> EditOrderDialogBase::orderRows() const
{
    ForexConnectTableModel *tables = tablesOf(m_forexConnect);
    return tables ? tables->orderTableModel()->records() : QVector<Order>();
}

O2G2Ptr<IO2GTradingSettingsProvider> EditOrderDialogBase::tradingSettings() const
{
    IO2GSession *session = m_forexConnect ? m_forexConnect->session() : nullptr;
    const O2G2Ptr<IO2GLoginRules> rules(session ? session->getLoginRules() : nullptr);
    return O2G2Ptr<IO2GTradingSettingsProvider>(rules ? rules->getTradingSettingsProvider() : nullptr);
}

O2G2Ptr<IO2GAccountRow> EditOrderDialogBase::accountRow(const QByteArray &accountId) const
{
    return brokerAccountRow(m_forexConnect ? m_forexConnect->session() : nullptr, accountId);
}

int EditOrderDialogBase::selectEntryRow(QComboBox *combo, QWidget *inputs, const QString &id)
{
    int row = -1;
    for (int i = 0; i < combo->count() && row < 0; ++i) {
        if (combo->itemText(i) == id)
            row = i;
    }
    inputs->setEnabled(row >= 0);
    okButton()->setEnabled(row >= 0);
    if (row < 0)
        return -1;
    if (combo->currentIndex() != row) {
        combo->setCurrentIndex(row); // its signal selects the order
        return -1;
    }
    m_entryId = id;
    return row;
}

void EditOrderDialogBase::followEntryAcrossReloads(QComboBox *combo)
{
    m_entryCombo = combo;
    QAbstractItemModel *rows = combo->model();
    const auto moving = [this] { m_rowsMoving = true; };
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, moving);
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, moving);
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, moving);
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, moving);
    // After the combo box's own handling of the change, which was connected first.
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &EditOrderDialogBase::entryRowsMoved);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &EditOrderDialogBase::entryRowsMoved);
    connect(rows, &QAbstractItemModel::modelReset, this, &EditOrderDialogBase::entryRowsMoved);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &EditOrderDialogBase::entryRowsMoved);
}

void EditOrderDialogBase::entryRowsMoved()
{
    m_rowsMoving = false;
    if (m_entryId.isEmpty()) {
        // Nothing chosen yet: the combo box's current row is the entry, as before any reload.
        slotSetEntryFromCombo();
        return;
    }
    int row = -1;
    for (int i = 0; i < m_entryCombo->count() && row < 0; ++i) {
        if (m_entryCombo->itemText(i) == m_entryId)
            row = i;
    }
    if (m_entryCombo->currentIndex() != row) {
        // No other order stands in while the dialog's own is missing.
        const QSignalBlocker quiet(m_entryCombo);
        m_entryCombo->setCurrentIndex(row);
    }
    if (!hasPendingRequests())
        canSubmit(row >= 0);
}

QPushButton *EditOrderDialogBase::okButton() const
{
    return m_buttonBox->button(QDialogButtonBox::Ok);
}

void EditOrderDialogBase::beginRequest()
{
    m_progressBar->show();
    m_progressBar->setMaximum(0);
    canRejectDialog(false);
}

void EditOrderDialogBase::sendParameters(const OrderRequestManager::Parameters &parameters)
{
    IO2GSession *session = m_forexConnect ? m_forexConnect->session() : nullptr;
    const O2G2Ptr<IO2GRequestFactory> factory(session ? session->getRequestFactory() : nullptr);
    SessionClient *client = m_forexConnect ? m_forexConnect->client() : nullptr;
    if (!factory || !client) {
        m_errorText = "Unable to create request factory";
        failBeforeSending(QString::fromLatin1(m_errorText));
        return;
    }
    // The builder's own check: the dialogs write their maps themselves, so they ask it here.
    const QString refused = OrderRequestManager::refusal(session, parameters);
    const O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    if (!refused.isEmpty() || !OrderRequestManager::writeParameters(map, parameters)) {
        m_errorText = refused.toUtf8();
        failBeforeSending(refused);
        return;
    }
    const O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(map));
    if (!request) {
        m_errorText = QByteArray(factory->getLastError());
        failBeforeSending(QString::fromLatin1(m_errorText));
        return;
    }
    m_pendingRequests.append(QByteArray(request->getRequestID()));
    corvexa::forexconnect::AbstractReply *reply = client->sendRequest(request);
    connect(reply, &corvexa::forexconnect::AbstractReply::completed, this, &EditOrderDialogBase::onRequestCompleted);
    connect(reply, &corvexa::forexconnect::AbstractReply::failed, this, &EditOrderDialogBase::onRequestFailed);
}

void EditOrderDialogBase::failBeforeSending(const QString &error)
{
    setErrorString(error);
    stopBusy();
    canRejectDialog(true);
}

void EditOrderDialogBase::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse>)
{
    if (!m_pendingRequests.contains(requestId))
        return;
    m_pendingRequests.removeAll(requestId);
    if (m_pendingRequests.isEmpty())
        done(QDialog::Accepted);
    else
        canRejectDialog(true);
}

void EditOrderDialogBase::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (!m_pendingRequests.contains(requestId))
        return;
    m_pendingRequests.removeAll(requestId);
    stopBusy();
    canRejectDialog(true);
    // In the words every order window uses for the broker's refusal.
    setErrorString(SentOrders::refusalText(QString::fromUtf8(error)));
}

void EditOrderDialogBase::canSubmit(bool yes)
{
    if (m_inputs)
        m_inputs->setEnabled(yes);
    okButton()->setEnabled(yes);
}

void EditOrderDialogBase::canRejectDialog(bool yes)
{
    canSubmit(yes);
    m_buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(yes);
}

void EditOrderDialogBase::setErrorString(const QString &errorString)
{
    m_errorLabel->setText(errorString);
    m_errorLabel->show();
}

void EditOrderDialogBase::stopBusy()
{
    m_progressBar->setMaximum(1);
    m_progressBar->hide();
}
