/*
 * Builds the broker's dialogs and symbol helpers on request and passes logout and reconnect on to
 * the session. The facade pointer is kept raw and not owned, so it has to outlive the factory; it
 * may be null, and each use here either checks it or passes it on. The edit dialogs are built by
 * one template and returned unshown, leaving it to the caller to show them, while login and logout
 * show their dialogs themselves and return at once.
 */
#include "trading_gui/fxcmbrokerwidgetfactory.h"

#include <QDialog>

#include "broker/session/qforexconnect.h"
#include "broker/session/sessionclient.h"
#include "broker/session/symbollookup.h"
#include "broker/session/symbolsubscription.h"
#include "trading_gui/brokersymboldialogs.h"
#include "trading_gui/editentryorderdialog.h"
#include "trading_gui/editpositionstoporderdialog.h"
#include "trading_gui/editstoporderdialog.h"
#include "trading_gui/logindialog.h"
#include "trading_gui/logoutdialog.h"
#include "widgets/symbolsubscriptiondialog.h"

namespace {
// Every edit dialog is made the same way: deleted on close, given the facade, set to the
// order or trade, and preset to the rate only when one is given (zero of either sign is none).
template <class Dialog>
QDialog *editDialog(QForexConnect *forexConnect, const QString &id, const QString &accountId, double rate,
                    QWidget *parent)
{
    // The facade is set before the entry because the dialogs' base looks up orders and trades in
    // its mirrored tables, and those lookups give null without a session. For order 7 of account A
    // at 1.25 this runs setEntry(7, A), then setRate(1.25); at 0 the last step is skipped.
    auto *dialog = new Dialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setForexConnect(forexConnect);
    dialog->setEntry(id, accountId);
    if (rate != 0)
        dialog->setRate(rate);
    return dialog;
}
} // namespace

FxcmBrokerWidgetFactory::FxcmBrokerWidgetFactory(QForexConnect *forexConnect, const AppServices &services)
    : m_forexConnect(forexConnect)
    , m_services(services)
{
}

FxcmBrokerWidgetFactory::~FxcmBrokerWidgetFactory() = default;

cxgui::ISymbolSubscription *FxcmBrokerWidgetFactory::createSymbolSubscription(QObject *parent)
{
    // Null without a facade, so the caller has to check the result. The parent is handed to the
    // new object, which it then deletes.
    return m_forexConnect ? new corvexa::forexconnect::SymbolSubscription(m_forexConnect, parent) : nullptr;
}

cxgui::ISymbolLookup *FxcmBrokerWidgetFactory::createSymbolLookup(QObject *parent)
{
    return m_forexConnect ? new corvexa::forexconnect::SymbolLookup(m_forexConnect, parent) : nullptr;
}

void FxcmBrokerWidgetFactory::showLoginDialog(QWidget *parent)
{
    // Made afresh on each call and shown without blocking. The facade is passed on even when null.
    auto *dialog = new LoginDialog(m_services, m_forexConnect, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void FxcmBrokerWidgetFactory::logout(QWidget *parent)
{
    // Without a facade there is nothing to log out of, and a dialog shown here would have no
    // disconnected signal to close it.
    if (!m_forexConnect)
        return;
    // Shown before the logout is asked for, so a session that answers at once still closes it.
    auto *dialog = new LogoutDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStatusMessage(LogoutDialog::tr("Waiting for logout to complete."));
    // The dialog is the receiver, so closing it early deletes it and drops the connection with it;
    // a later disconnected signal then reaches nothing.
    QObject::connect(m_forexConnect, &QForexConnect::disconnected, dialog, &LogoutDialog::close);
    dialog->show();
    m_forexConnect->logout();
}

void FxcmBrokerWidgetFactory::reconnect(QWidget *)
{
    // The facade can exist without a client, so both are checked; with either missing the call
    // does nothing.
    if (m_forexConnect && m_forexConnect->client())
        m_forexConnect->client()->reconnect();
}

IBrokerWidgetFactory::Capabilities FxcmBrokerWidgetFactory::capabilities()
{
    return Capabilities(EditOrderStop | EditOrderLimit);
}

QDialog *FxcmBrokerWidgetFactory::createSymbolDialog(QWidget *parent)
{
    // The dialog gets a shared pointer to this factory. lock() gives null unless a shared_ptr owns
    // the factory, so it must be created and held through one.
    return brokerdialogs::createSymbolDialog(weak_from_this().lock(), m_services.priceHistory, parent);
}

QDialog *FxcmBrokerWidgetFactory::createSymbolSubscriptionDialog(QWidget *parent)
{
    return new SymbolSubscriptionDialog(weak_from_this().lock(), parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditEntryOrderDialog(const QString &accountId, const QString &orderId,
                                                             double rate, QWidget *parent)
{
    // The factory's methods take the account first, editDialog takes the order or trade first.
    // Both are strings, so the compiler does not notice a swap.
    return editDialog<EditEntryOrderDialog>(m_forexConnect, orderId, accountId, rate, parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditLimitOrderDialog(const QString &accountId, const QString &orderId,
                                                             double rate, QWidget *parent)
{
    return editDialog<EditLimitOrderDialog>(m_forexConnect, orderId, accountId, rate, parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditStopOrderDialog(const QString &accountId, const QString &orderId,
                                                            double rate, QWidget *parent)
{
    return editDialog<EditStopOrderDialog>(m_forexConnect, orderId, accountId, rate, parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditEntryOrderDialogNoRate(const QString &accountId, const QString &orderId,
                                                                   QWidget *parent)
{
    // Zero is the template's mark for no rate, so the dialog opens without a preset.
    return editDialog<EditEntryOrderDialog>(m_forexConnect, orderId, accountId, 0.0, parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditPositionStopOrderDialog(const QString &accountId, const QString &tradeId,
                                                                    double rate, QWidget *parent)
{
    // A trade id goes where the order dialogs pass an order id: this dialog's subject is an open
    // position.
    return editDialog<EditPositionStopOrderDialog>(m_forexConnect, tradeId, accountId, rate, parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditPositionLimitOrderDialog(const QString &accountId, const QString &tradeId,
                                                                     double rate, QWidget *parent)
{
    return editDialog<EditPositionLimitOrderDialog>(m_forexConnect, tradeId, accountId, rate, parent);
}

QDialog *FxcmBrokerWidgetFactory::createTradeStopLimitDialog(const QString &, const QString &, QWidget *parent)
{
    // Both ids are ignored. Unlike the edit dialogs it is not set to be deleted on close, so it
    // lives until its parent or the caller deletes it.
    return new QDialog(parent);
}

IBrokerWidgetFactory::Capabilities FxcmBrokerWidgetFactory::extraCapabilities()
{
    return {};
}
