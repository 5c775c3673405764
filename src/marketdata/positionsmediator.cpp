#include "marketdata/positionsmediator.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>

namespace cxdata {
namespace trading {

namespace {

// A price of zero (either sign) means "no price": the user fills the dialog in.
bool sendsAtOnce(double price, bool confirm)
{
    return !confirm && price != 0.0;
}

} // namespace

PositionsMediator::PositionsMediator(std::shared_ptr<IBrokerWidgetFactory> factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
    registerTradingMetaTypes();
}

PositionsMediator::~PositionsMediator() = default;

QList<Trade> PositionsMediator::trades() const
{
    return m_trades.values();
}

void PositionsMediator::onTradeInserted(const Trade &trade)
{
    m_trades.insert(trade.tradeId, trade);
    emit tradeInserted(trade);
}

void PositionsMediator::onTradeRemoved(const QByteArray &tradeId)
{
    const QString id = QString::fromLatin1(tradeId);
    const auto it = m_trades.constFind(id);
    if (it == m_trades.cend())
        return;
    // Announced before the erase so that handlers still find the trade in trades().
    const Trade trade = *it;
    emit tradeRemoved(trade);
    m_trades.remove(id);
}

void PositionsMediator::onTradeModelReset()
{
    const QList<Trade> removed = m_trades.values();
    for (const Trade &trade : removed)
        emit tradeRemoved(trade);
    m_trades.clear();
}

void PositionsMediator::editTradeStop(const Trade &trade)
{
    slotModifyTradeStop(trade.accountId, trade.tradeId, 0.0, false);
}

void PositionsMediator::editTradeStop(const Order &order)
{
    slotModifyTradeStop(order.accountId, order.tradeId, 0.0, false);
}

void PositionsMediator::editTradeLimit(const Trade &trade)
{
    slotModifyTradeLimit(trade.accountId, trade.tradeId, 0.0, false);
}

void PositionsMediator::editTradeLimit(const Order &order)
{
    slotModifyTradeLimit(order.accountId, order.tradeId, 0.0, false);
}

void PositionsMediator::moveTradeStop(const Trade &trade, double price, bool confirm)
{
    slotModifyTradeStop(trade.accountId, trade.tradeId, price, sendsAtOnce(price, confirm));
}

void PositionsMediator::moveTradeStop(const Order &order, double price, bool confirm)
{
    slotModifyTradeStop(order.accountId, order.tradeId, price, sendsAtOnce(price, confirm));
}

void PositionsMediator::moveTradeLimit(const Trade &trade, double price, bool confirm)
{
    slotModifyTradeLimit(trade.accountId, trade.tradeId, price, sendsAtOnce(price, confirm));
}

void PositionsMediator::moveTradeLimit(const Order &order, double price, bool confirm)
{
    slotModifyTradeLimit(order.accountId, order.tradeId, price, sendsAtOnce(price, confirm));
}

void PositionsMediator::showTradeWindow(const Trade &trade)
{
    if (!m_factory)
        return;
    openDialog(m_factory->createTradeStopLimitDialog(trade.accountId, trade.tradeId, QApplication::activeWindow()),
               false);
}

bool PositionsMediator::canEditTrade(const Trade &) const
{
    return m_factory && m_factory->capabilities().testFlag(IBrokerWidgetFactory::EditTrade);
}

void PositionsMediator::slotModifyTradeStop(const QString &accountId, const QString &tradeId, double price,
                                            bool autoSend)
{
    if (!m_factory)
        return;
    openDialog(m_factory->createEditPositionStopOrderDialog(accountId, tradeId, price, QApplication::activeWindow()),
               autoSend);
}

void PositionsMediator::slotModifyTradeLimit(const QString &accountId, const QString &tradeId, double price,
                                             bool autoSend)
{
    if (!m_factory)
        return;
    openDialog(
        m_factory->createEditPositionLimitOrderDialog(accountId, tradeId, price, QApplication::activeWindow()),
        autoSend);
}

void PositionsMediator::openDialog(QDialog *dialog, bool autoSend)
{
    if (!dialog)
        return;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // By name: the broker dialogs submit in an accept() slot of their own.
    if (autoSend)
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
}

} // namespace trading
} // namespace cxdata
