#pragma once

// The FXCM broker's widget factory: the login and logout dialogs, the symbol search and
// subscription dialogs, the edit-order dialogs of entry orders (amount and rate, stop, limit)
// and of open trades (stop, limit), and the broker's capabilities (order stop and limit
// editing). Every edit dialog is made deleted-on-close and unshown, preset to a rate only
// when one other than zero is given. The trade stop/limit dialog of slot 15 is a plain empty
// dialog: the broker edits a trade's stop and limit through the position dialogs.

#include "app/facade/appservices.h"
#include "marketdata/ibrokerwidgetfactory.h"

class QForexConnect;

class FxcmBrokerWidgetFactory : public IBrokerWidgetFactory
{
public:
    // The login dialog keeps its logins in the services' configuration folder; the symbol
    // dialog takes the default feed of their price history mediator.
    FxcmBrokerWidgetFactory(QForexConnect *forexConnect, const AppServices &services);
    ~FxcmBrokerWidgetFactory() override;

    cxgui::ISymbolSubscription *createSymbolSubscription(QObject *parent) override;
    cxgui::ISymbolLookup *createSymbolLookup(QObject *parent) override;
    void showLoginDialog(QWidget *parent) override;
    void logout(QWidget *parent) override;
    void reconnect(QWidget *parent) override;
    Capabilities capabilities() override;
    QDialog *createSymbolDialog(QWidget *parent) override;
    QDialog *createSymbolSubscriptionDialog(QWidget *parent) override;
    QDialog *createEditEntryOrderDialog(const QString &accountId, const QString &orderId, double rate,
                                        QWidget *parent) override;
    QDialog *createEditLimitOrderDialog(const QString &accountId, const QString &orderId, double rate,
                                        QWidget *parent) override;
    QDialog *createEditStopOrderDialog(const QString &accountId, const QString &orderId, double rate,
                                       QWidget *parent) override;
    QDialog *createEditEntryOrderDialogNoRate(const QString &accountId, const QString &orderId,
                                              QWidget *parent) override;
    QDialog *createEditPositionStopOrderDialog(const QString &accountId, const QString &tradeId, double rate,
                                               QWidget *parent) override;
    QDialog *createEditPositionLimitOrderDialog(const QString &accountId, const QString &tradeId, double rate,
                                                QWidget *parent) override;
    QDialog *createTradeStopLimitDialog(const QString &accountId, const QString &tradeId,
                                        QWidget *parent) override;
    Capabilities extraCapabilities() override;

    QForexConnect *forexConnect() const { return m_forexConnect; }

private:
    QForexConnect *m_forexConnect;
    const AppServices m_services;
};
