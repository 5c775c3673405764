#pragma once

// A broker widget factory for tests: every edit dialog it makes is a plain QDialog that it
// keeps and deletes with itself, and every request is recorded as one line, e.g.
// "editStopOrder acc-1 ord-7 1.25" (operation, account, id, rate as %g), so a test can see
// what a caller asked for and then look at the dialog it got.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "marketdata/chartsymbol.h"
#include "marketdata/ibrokerwidgetfactory.h"
#include "support/fakesymbollookup.h"

class FakeBrokerWidgetFactory : public IBrokerWidgetFactory
{
public:
    explicit FakeBrokerWidgetFactory(Capabilities capabilities = {});
    ~FakeBrokerWidgetFactory() override;

    void setCapabilities(Capabilities capabilities) { m_capabilities = capabilities; }
    // Once given symbols (an empty list too), createSymbolLookup and createSymbolSubscription
    // make fake models over them (the subscription answering as told); before, they make none.
    void setSymbols(const QVector<fx::ChartSymbol> &symbols,
                    FakeSymbolSubscription::Answer answer = FakeSymbolSubscription::Answer::AtOnce)
    {
        m_symbols = symbols;
        m_answer = answer;
        m_makesSymbolModels = true;
    }
    FakeSymbolSubscription *lastSubscription() const { return m_lastSubscription; }

    QStringList calls() const { return m_calls; }
    // The dialog of the last request, or null.
    QDialog *lastDialog() const { return m_dialogs.isEmpty() ? nullptr : m_dialogs.last().data(); }
    int loginDialogsShown() const { return m_loginDialogs; }
    // The parent given with the last login, logout or reconnect ("login", "logout" and
    // "reconnect" in calls()).
    QWidget *lastParent() const { return m_lastParent; }

    cxgui::ISymbolSubscription *createSymbolSubscription(QObject *parent) override;
    cxgui::ISymbolLookup *createSymbolLookup(QObject *parent) override;
    void showLoginDialog(QWidget *parent) override;
    void logout(QWidget *parent) override;
    void reconnect(QWidget *parent) override;
    Capabilities capabilities() override { return m_capabilities; }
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
    Capabilities extraCapabilities() override { return {}; }

private:
    QDialog *makeDialog(const QString &call, QWidget *parent);

    Capabilities m_capabilities;
    QStringList m_calls;
    QList<QPointer<QDialog>> m_dialogs;
    int m_loginDialogs = 0;
    QPointer<QWidget> m_lastParent;
    QVector<fx::ChartSymbol> m_symbols;
    bool m_makesSymbolModels = false;
    FakeSymbolSubscription::Answer m_answer = FakeSymbolSubscription::Answer::AtOnce;
    QPointer<FakeSymbolSubscription> m_lastSubscription;
};
