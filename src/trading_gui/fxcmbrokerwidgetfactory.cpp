#include "trading_gui/fxcmbrokerwidgetfactory.h"

#include <QDialog>

#include "broker/session/qforexconnect.h"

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
    if (m_forexConnect)
        m_forexConnect->login();
}

void FxcmBrokerWidgetFactory::logout(QWidget *)
{
    if (m_forexConnect)
        m_forexConnect->logout();
}

void FxcmBrokerWidgetFactory::reconnect(QWidget *)
{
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
