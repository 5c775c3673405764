#pragma once

// The per-broker factory through which the user interface gets broker-specific dialogs and
// models. One implementation per broker type; the application creates exactly one into a
// shared pointer and hands out copies, so implementations derive (through this class) from
// std::enable_shared_from_this and can give the dialogs they make a pointer to themselves.
//
// Kept header-only and free of Qt's meta-object system on purpose: the order and position
// mediators of the market-data core hold it, and so do factories that live in higher
// libraries, none of which should have to link anything for an interface without code.
// The declaration order below is the slot order every implementation keeps.

#include <QFlags>
#include <QString>

#include <memory>

class QDialog;
class QObject;
class QWidget;

namespace cxgui {
class ISymbolLookup;
class ISymbolSubscription;
} // namespace cxgui

class IBrokerWidgetFactory : public std::enable_shared_from_this<IBrokerWidgetFactory>
{
public:
    enum Capability {
        EditTrade = 1,      // a combined stop-and-limit dialog for open trades
        EditOrderStop = 2,  // the stop attached to an entry order can be edited
        EditOrderLimit = 4, // the limit attached to an entry order can be edited
    };
    Q_DECLARE_FLAGS(Capabilities, Capability)

    virtual ~IBrokerWidgetFactory() = default;

    virtual cxgui::ISymbolSubscription *createSymbolSubscription(QObject *parent) = 0;
    virtual cxgui::ISymbolLookup *createSymbolLookup(QObject *parent) = 0;
    // Shows the broker's login (or connect) dialog, deleted when closed; never blocks.
    virtual void showLoginDialog(QWidget *parent) = 0;
    virtual void logout(QWidget *parent) = 0;
    virtual void reconnect(QWidget *parent) = 0;
    virtual Capabilities capabilities() = 0;
    virtual QDialog *createSymbolDialog(QWidget *parent) = 0;
    virtual QDialog *createSymbolSubscriptionDialog(QWidget *parent) = 0;
    // The edit dialogs are new and not yet shown; the caller shows them. A factory without a
    // real dialog for an operation returns a plain empty one, whose accept() only closes it.
    virtual QDialog *createEditEntryOrderDialog(const QString &accountId, const QString &orderId, double rate,
                                                QWidget *parent) = 0;
    virtual QDialog *createEditLimitOrderDialog(const QString &accountId, const QString &orderId, double rate,
                                                QWidget *parent) = 0;
    virtual QDialog *createEditStopOrderDialog(const QString &accountId, const QString &orderId, double rate,
                                               QWidget *parent) = 0;
    virtual QDialog *createEditEntryOrderDialogNoRate(const QString &accountId, const QString &orderId,
                                                      QWidget *parent) = 0;
    virtual QDialog *createEditPositionStopOrderDialog(const QString &accountId, const QString &tradeId,
                                                       double rate, QWidget *parent) = 0;
    virtual QDialog *createEditPositionLimitOrderDialog(const QString &accountId, const QString &tradeId,
                                                        double rate, QWidget *parent) = 0;
    virtual QDialog *createTradeStopLimitDialog(const QString &accountId, const QString &tradeId,
                                                QWidget *parent) = 0;
    virtual Capabilities extraCapabilities() = 0;

protected:
    IBrokerWidgetFactory() = default;
    IBrokerWidgetFactory(const IBrokerWidgetFactory &) = default;
    IBrokerWidgetFactory &operator=(const IBrokerWidgetFactory &) = default;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(IBrokerWidgetFactory::Capabilities)

using BrokerWidgetFactoryPtr = std::shared_ptr<IBrokerWidgetFactory>;
