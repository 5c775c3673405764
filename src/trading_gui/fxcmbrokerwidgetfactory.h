#pragma once

// The FXCM broker's widget factory: the login and logout dialogs, the symbol search and
// subscription dialogs, and the broker's capabilities (order stop and limit editing).
// Stand-in part: the broker's symbol models come with the broker session's lookup, so the
// model operations return null until then (the symbol dialogs then show an empty table), and
// the edit operations return plain empty dialogs that delete themselves when closed, as the
// broker's edit dialogs will.

#include "marketdata/ibrokerwidgetfactory.h"

class QForexConnect;

class FxcmBrokerWidgetFactory : public IBrokerWidgetFactory
{
public:
    explicit FxcmBrokerWidgetFactory(QForexConnect *forexConnect);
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
};
