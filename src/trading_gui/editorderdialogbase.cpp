/*
 * Shared part of the order editing dialogs: lookups in the session's tables, the choice of an
 * entry that survives table reloads, and the life of a request from sending to answer. A derived
 * dialog calls addRequestWidgets and followEntryAcrossReloads while building its form, then
 * beginRequest and sendParameters from its accept. The ids of sent requests wait in
 * m_pendingRequests, and requestCompleted or requestFailed takes them out. The dialog closes when
 * the last one has completed, and a failure unlocks it with the reason shown.
 */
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

// Folds a missing connection and a missing client into one null, so the lookups below need a
// single test.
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
    // Red, as every order window says why an order did not leave or was refused.
    m_errorLabel->setStyleSheet(QStringLiteral("color: rgb(255, 48, 18)"));
    layout->addWidget(m_buttonBox);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_errorLabel);
    // accept is virtual, so OK reaches the derived dialog's override even though the base method
    // is named here.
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

// The result points into the table's own records, so use it at once and do not keep it across a
// change of the table. An empty instrument or an unknown one gives null.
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

// Returns a vector of its own, so a caller can go through it while the table changes; it is empty
// without a session.
QVector<Order> EditOrderDialogBase::orderRows() const
{
    ForexConnectTableModel *tables = tablesOf(m_forexConnect);
    return tables ? tables->orderTableModel()->records() : QVector<Order>();
}

// Any missing link, from session to login rules to provider, gives an empty pointer, so callers
// test only the result.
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

// Returns the row only if it is already current. Otherwise -1 means either that the id is absent,
// with inputs and OK disabled, or that the selection was just moved. With row 0 current and the id
// in row 2, setCurrentIndex(2) emits its signal, the derived slot calls in again and gets 2, and
// this outer call returns -1.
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
    // Remembered only once the row is settled; entryRowsMoved looks for this id after each reload.
    m_entryId = id;
    return row;
}

// Call it once, after the combo box has its final model. The flag is up from a change's
// announcement until entryRowsMoved, so that selections the combo box makes on its own in between
// can be told from the user's.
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
    // Rows shift, so the entry is found again by its id; -1 means it is gone. If the id returns in
    // a later reload, say in row 3, the combo box goes back to row 3 and OK is enabled again.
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
    // A pending request keeps the controls locked, and a reload must not unlock them before the
    // answer.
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
    // Minimum and maximum both at 0 turn the bar into a moving busy indicator; stopBusy sets a
    // maximum of 1 to end that.
    m_progressBar->setMaximum(0);
    canRejectDialog(false);
}

void EditOrderDialogBase::sendParameters(const OrderRequestManager::Parameters &parameters)
{
    OrderRequestManager *orders = m_forexConnect ? m_forexConnect->orderRequestManager() : nullptr;
    if (!orders || !m_forexConnect->client()) {
        failBeforeSending(QStringLiteral("Unable to create request factory"));
        return;
    }
    // Connected before sending, so the answer finds a listener.
    listenToAnswers(orders);
    // Through the manager, as every order window sends: a refusal is then logged, on the status
    // line and heard like theirs. Why nothing left is said within the call.
    QString error;
    const QMetaObject::Connection heard =
        connect(orders, &OrderRequestManager::requestError, this, [&error](const QString &text) { error = text; });
    const QByteArray requestId = orders->sendParameters(parameters);
    // The lambda writes to a local variable by reference, so the connection must not outlive this
    // call.
    disconnect(heard);
    if (requestId.isEmpty()) {
        failBeforeSending(error.isEmpty() ? QStringLiteral("Unable to create request factory") : error);
        return;
    }
    m_pendingRequests.append(requestId);
}

void EditOrderDialogBase::listenToAnswers(OrderRequestManager *orders)
{
    // Without this test, a second OK after a refusal would connect again and each answer would be
    // handled twice.
    if (m_answersFrom == orders)
        return;
    m_answersFrom = orders;
    connect(orders, &OrderRequestManager::requestCompleted, this,
            [this](const QString &requestId) { requestCompleted(requestId.toLatin1()); });
    connect(orders, &OrderRequestManager::requestFailed, this,
            [this](const QString &requestId, const QString &error) { requestFailed(requestId.toLatin1(), error); });
}

// Reverses beginRequest: the reason appears, the busy bar goes, and the controls come back for
// another try.
void EditOrderDialogBase::failBeforeSending(const QString &error)
{
    setErrorString(error);
    stopBusy();
    canRejectDialog(true);
}

void EditOrderDialogBase::requestCompleted(const QByteArray &requestId)
{
    // The manager serves other order windows too, so answers to their requests arrive here and are
    // skipped.
    if (!m_pendingRequests.contains(requestId))
        return;
    m_pendingRequests.removeAll(requestId);
    // done() closes the dialog directly. Calling accept() would run the derived override, which
    // sends an order.
    if (m_pendingRequests.isEmpty())
        done(QDialog::Accepted);
    else
        canRejectDialog(true);
}

void EditOrderDialogBase::requestFailed(const QByteArray &requestId, const QString &error)
{
    if (!m_pendingRequests.contains(requestId))
        return;
    m_pendingRequests.removeAll(requestId);
    stopBusy();
    canRejectDialog(true);
    // In the words every order window uses for the broker's refusal.
    setErrorString(SentOrders::refusalText(error));
}

// Needs the button box from addRequestWidgets, while the inputs may be null.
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
