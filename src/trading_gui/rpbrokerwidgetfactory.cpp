/*
 * Connects the generic broker widget interface to one RpClient. Symbol models and the login dialog
 * are built directly on the client, while the symbol dialogs receive the factory itself as a
 * shared pointer. Session commands are forwarded to the client, and the order and trade dialogs
 * are blank placeholders.
 */
#include "trading_gui/rpbrokerwidgetfactory.h"

#include <QDialog>

#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbollookup.h"
#include "exchanges/clients/rp/rpsymbolsubscription.h"
#include "trading_gui/brokersymboldialogs.h"
#include "trading_gui/rplogindialog.h"
#include "widgets/symbolsubscriptiondialog.h"

namespace rp {

RpBrokerWidgetFactory::RpBrokerWidgetFactory(RpClient *client) : m_client(client) {}

RpBrokerWidgetFactory::~RpBrokerWidgetFactory() = default;

cxgui::ISymbolSubscription *RpBrokerWidgetFactory::createSymbolSubscription(QObject *parent)
{
    return new RpSymbolSubscription(m_client, parent);
}

cxgui::ISymbolLookup *RpBrokerWidgetFactory::createSymbolLookup(QObject *parent)
{
    return new RpSymbolLookup(m_client, parent);
}

void RpBrokerWidgetFactory::showLoginDialog(QWidget *parent)
{
    auto *dialog = new RpLoginDialog(m_client, parent);
    // The dialog frees itself when closed, as nothing here keeps a pointer to it. show() returns
    // at once, so the connection attempt starts with the dialog already shown.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->startConnectionAttempt();
}

void RpBrokerWidgetFactory::logout(QWidget *)
{
    // Without a client this does nothing; reconnect follows the same rule.
    if (m_client)
        m_client->logout();
}

void RpBrokerWidgetFactory::reconnect(QWidget *)
{
    if (m_client)
        m_client->reconnect();
}

IBrokerWidgetFactory::Capabilities RpBrokerWidgetFactory::capabilities()
{
    return {};
}

QDialog *RpBrokerWidgetFactory::createSymbolDialog(QWidget *parent)
{
    // The dialog keeps the factory alive for its "Add Symbols" button.
    return brokerdialogs::createSymbolDialog(weak_from_this().lock(), parent);
}

QDialog *RpBrokerWidgetFactory::createSymbolSubscriptionDialog(QWidget *parent)
{
    // Needs the same shared ownership as createSymbolDialog.
    return new SymbolSubscriptionDialog(weak_from_this().lock(), parent);
}

QDialog *RpBrokerWidgetFactory::createEditEntryOrderDialog(const QString &, const QString &, double, QWidget *parent)
{
    // The ids and rate are ignored, and the caller gets a new blank dialog rather than null. With
    // a parent, Qt deletes it along with that parent; without one, the caller must delete it.
    return new QDialog(parent);
}

QDialog *RpBrokerWidgetFactory::createEditLimitOrderDialog(const QString &, const QString &, double, QWidget *parent)
{
    return new QDialog(parent);
}

QDialog *RpBrokerWidgetFactory::createEditStopOrderDialog(const QString &, const QString &, double, QWidget *parent)
{
    return new QDialog(parent);
}

QDialog *RpBrokerWidgetFactory::createEditEntryOrderDialogNoRate(const QString &, const QString &, QWidget *parent)
{
    return new QDialog(parent);
}

QDialog *RpBrokerWidgetFactory::createEditPositionStopOrderDialog(const QString &, const QString &, double,
                                                                  QWidget *parent)
{
    return new QDialog(parent);
}

QDialog *RpBrokerWidgetFactory::createEditPositionLimitOrderDialog(const QString &, const QString &, double,
                                                                   QWidget *parent)
{
    return new QDialog(parent);
}

QDialog *RpBrokerWidgetFactory::createTradeStopLimitDialog(const QString &, const QString &, QWidget *parent)
{
    // Blank like the edit dialogs above, with the same ownership.
    return new QDialog(parent);
}

IBrokerWidgetFactory::Capabilities RpBrokerWidgetFactory::extraCapabilities()
{
    return {};
}

} // namespace rp
