/*
 * Answers a widget factory's requests with plain dialogs and fake symbol models. The dialog
 * creators build one line of text and hand it to makeDialog(), which logs it and then creates and
 * tracks the dialog. Login, logout and reconnect only log a word and remember the parent. The two
 * symbol model creators log nothing and return null until setSymbols() has been called.
 */
#include "support/fakebrokerwidgetfactory.h"

namespace {

// The rate is written with six significant digits, so 1.234561 and 1.234564 both end the line as
// 1.23456.
QString describe(const char *operation, const QString &accountId, const QString &id, double rate)
{
    return QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(operation), accountId, id).arg(rate);
}

} // namespace

FakeBrokerWidgetFactory::FakeBrokerWidgetFactory(Capabilities capabilities) : m_capabilities(capabilities)
{
}

// A dialog whose parent was destroyed first has already cleared its QPointer, and deleting null
// does nothing. One that is still alive leaves its parent's child list as it is deleted, so no
// dialog is deleted twice.
FakeBrokerWidgetFactory::~FakeBrokerWidgetFactory()
{
    for (const QPointer<QDialog> &dialog : qAsConst(m_dialogs))
        delete dialog.data();
}

cxgui::ISymbolSubscription *FakeBrokerWidgetFactory::createSymbolSubscription(QObject *parent)
{
    if (!m_makesSymbolModels)
        return nullptr;
    // The model belongs to the parent given here. The factory only watches it, so
    // lastSubscription() turns null once it is destroyed, and a later call replaces it there
    // without deleting it.
    m_lastSubscription = new FakeSymbolSubscription(m_symbols, m_answer, parent);
    return m_lastSubscription;
}

cxgui::ISymbolLookup *FakeBrokerWidgetFactory::createSymbolLookup(QObject *parent)
{
    if (!m_makesSymbolModels)
        return nullptr;
    return new FakeSymbolLookup(m_symbols, parent);
}

void FakeBrokerWidgetFactory::showLoginDialog(QWidget *parent)
{
    // No dialog is created, so lastDialog() still gives the one made before the login.
    ++m_loginDialogs;
    m_calls << QStringLiteral("login");
    m_lastParent = parent;
}

void FakeBrokerWidgetFactory::logout(QWidget *parent)
{
    m_calls << QStringLiteral("logout");
    m_lastParent = parent;
}

void FakeBrokerWidgetFactory::reconnect(QWidget *parent)
{
    m_calls << QStringLiteral("reconnect");
    m_lastParent = parent;
}

QDialog *FakeBrokerWidgetFactory::createSymbolDialog(QWidget *parent)
{
    return makeDialog(QStringLiteral("symbol"), parent);
}

QDialog *FakeBrokerWidgetFactory::createSymbolSubscriptionDialog(QWidget *parent)
{
    return makeDialog(QStringLiteral("symbolSubscription"), parent);
}

QDialog *FakeBrokerWidgetFactory::createEditEntryOrderDialog(const QString &accountId, const QString &orderId,
                                                             double rate, QWidget *parent)
{
    return makeDialog(describe("editEntryOrder", accountId, orderId, rate), parent);
}

QDialog *FakeBrokerWidgetFactory::createEditLimitOrderDialog(const QString &accountId, const QString &orderId,
                                                             double rate, QWidget *parent)
{
    return makeDialog(describe("editLimitOrder", accountId, orderId, rate), parent);
}

QDialog *FakeBrokerWidgetFactory::createEditStopOrderDialog(const QString &accountId, const QString &orderId,
                                                            double rate, QWidget *parent)
{
    return makeDialog(describe("editStopOrder", accountId, orderId, rate), parent);
}

QDialog *FakeBrokerWidgetFactory::createEditEntryOrderDialogNoRate(const QString &accountId,
                                                                   const QString &orderId, QWidget *parent)
{
    return makeDialog(QStringLiteral("editEntryOrderNoRate %1 %2").arg(accountId, orderId), parent);
}

QDialog *FakeBrokerWidgetFactory::createEditPositionStopOrderDialog(const QString &accountId,
                                                                    const QString &tradeId, double rate,
                                                                    QWidget *parent)
{
    return makeDialog(describe("editPositionStop", accountId, tradeId, rate), parent);
}

QDialog *FakeBrokerWidgetFactory::createEditPositionLimitOrderDialog(const QString &accountId,
                                                                     const QString &tradeId, double rate,
                                                                     QWidget *parent)
{
    return makeDialog(describe("editPositionLimit", accountId, tradeId, rate), parent);
}

QDialog *FakeBrokerWidgetFactory::createTradeStopLimitDialog(const QString &accountId, const QString &tradeId,
                                                             QWidget *parent)
{
    return makeDialog(QStringLiteral("tradeStopLimit %1 %2").arg(accountId, tradeId), parent);
}

// The new dialog is not shown. Its entry stays in the list after the dialog is destroyed, so
// lastDialog() then gives null and not an older dialog.
QDialog *FakeBrokerWidgetFactory::makeDialog(const QString &call, QWidget *parent)
{
    m_calls.append(call);
    auto *dialog = new QDialog(parent);
    m_dialogs.append(dialog);
    return dialog;
}
