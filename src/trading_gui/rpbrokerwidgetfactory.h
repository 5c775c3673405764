#pragma once

// The crypto session's broker widget factory. The crypto session trades nothing, so its editing
// operations hand out plain empty dialogs and its capabilities are empty; what it does offer
// is the connect dialog, the symbol models over the session's catalogue table and the
// broker-neutral symbol search and subscription dialogs over them. It lives with the forex
// broker's factory among the trading windows, so the session library needs no widgets.

#include "marketdata/ibrokerwidgetfactory.h"

namespace cxdata {
namespace marketdata {
class PriceHistoryMediator;
} // namespace marketdata
} // namespace cxdata

namespace rp {

class RpClient;

class RpBrokerWidgetFactory : public IBrokerWidgetFactory
{
public:
    // The symbol dialog takes the mediator's default feed (not owned; may be null).
    RpBrokerWidgetFactory(RpClient *client, cxdata::marketdata::PriceHistoryMediator *priceHistory);
    ~RpBrokerWidgetFactory() override;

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

    RpClient *client() const { return m_client; }

private:
    RpClient *m_client;
    cxdata::marketdata::PriceHistoryMediator *m_priceHistory;
};

} // namespace rp
