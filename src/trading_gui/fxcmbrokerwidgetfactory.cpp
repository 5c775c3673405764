#include "trading_gui/fxcmbrokerwidgetfactory.h"

#include <QDialog>

#include "broker/session/qforexconnect.h"
#include "broker/session/sessionclient.h"

namespace {
QDialog *emptyEditDialog(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}
} // namespace

FxcmBrokerWidgetFactory::FxcmBrokerWidgetFactory(QForexConnect *forexConnect) : m_forexConnect(forexConnect) {}

FxcmBrokerWidgetFactory::~FxcmBrokerWidgetFactory() = default;

cxgui::ISymbolSubscription *FxcmBrokerWidgetFactory::createSymbolSubscription(QObject *)
{
    return nullptr;
}

cxgui::ISymbolLookup *FxcmBrokerWidgetFactory::createSymbolLookup(QObject *)
{
    return nullptr;
}

void FxcmBrokerWidgetFactory::showLoginDialog(QWidget *)
{
    if (!m_forexConnect)
        return;
    // There is no login dialog yet: a profile nobody filled in logs in to the demo
    // connection, the one broker this build reaches (it takes any user name).
    if (m_forexConnect->connection().isEmpty())
        m_forexConnect->setConnection(QStringLiteral("Demo"));
    if (m_forexConnect->username().isEmpty())
        m_forexConnect->setUsername(QStringLiteral("demo"));
    m_forexConnect->login();
}

void FxcmBrokerWidgetFactory::logout(QWidget *)
{
    if (m_forexConnect)
        m_forexConnect->logout();
}

void FxcmBrokerWidgetFactory::reconnect(QWidget *)
{
    if (m_forexConnect && m_forexConnect->client())
        m_forexConnect->client()->reconnect();
}

IBrokerWidgetFactory::Capabilities FxcmBrokerWidgetFactory::capabilities()
{
    return Capabilities(EditOrderStop | EditOrderLimit);
}

QDialog *FxcmBrokerWidgetFactory::createSymbolDialog(QWidget *parent)
{
    return new QDialog(parent);
}

QDialog *FxcmBrokerWidgetFactory::createSymbolSubscriptionDialog(QWidget *parent)
{
    return new QDialog(parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditEntryOrderDialog(const QString &, const QString &, double,
                                                             QWidget *parent)
{
    return emptyEditDialog(parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditLimitOrderDialog(const QString &, const QString &, double,
                                                             QWidget *parent)
{
    return emptyEditDialog(parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditStopOrderDialog(const QString &, const QString &, double,
                                                            QWidget *parent)
{
    return emptyEditDialog(parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditEntryOrderDialogNoRate(const QString &, const QString &,
                                                                   QWidget *parent)
{
    return emptyEditDialog(parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditPositionStopOrderDialog(const QString &, const QString &, double,
                                                                    QWidget *parent)
{
    return emptyEditDialog(parent);
}

QDialog *FxcmBrokerWidgetFactory::createEditPositionLimitOrderDialog(const QString &, const QString &, double,
                                                                     QWidget *parent)
{
    return emptyEditDialog(parent);
}

QDialog *FxcmBrokerWidgetFactory::createTradeStopLimitDialog(const QString &, const QString &, QWidget *parent)
{
    return new QDialog(parent);
}

IBrokerWidgetFactory::Capabilities FxcmBrokerWidgetFactory::extraCapabilities()
{
    return {};
}
