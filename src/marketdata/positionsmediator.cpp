/*
 * Keeps a map of open trades by id, fed by the connected table's signals, and passes each opening
 * and closing on to its own listeners. Separately, the edit and move calls reduce a trade or an
 * order to an account id, a trade id and a price, and the two modify slots wrap these in a
 * function that builds the dialog once a parent window is known. That path never reads or changes
 * the map: a stop or limit edit leaves the stored trades as they are.
 */
#include "marketdata/positionsmediator.h"

namespace cxdata {
namespace trading {

namespace {

// A price of zero (either sign) means "no price": the user fills the dialog in.
bool sendsAtOnce(double price, bool confirm)
{
    // 1.25 without confirm is sent at once; 1.25 with confirm, or 0.0 either way, waits for the
    // user.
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
    // Stored before the signal so that handlers find the trade in trades(). A repeated id replaces
    // the old record and is announced as an insertion again.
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
    // Erased by id, not through the iterator, because a handler may have changed the map while the
    // signal ran.
    m_trades.remove(id);
}

void PositionsMediator::onTradeModelReset()
{
    // The loop walks this copy, so a handler that changes the map cannot disturb it; trades()
    // keeps its entries until the clear after the last signal.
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
    // Uses the order's tradeId, not its orderId, since the dialog looks up a position.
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
    // The function holds its own share of the factory and copies of the ids, so it depends on
    // neither this object nor the caller's trade.
    openDialog(
        [factory = m_factory, accountId = trade.accountId, tradeId = trade.tradeId](QWidget *parent) {
            return factory->createTradeStopLimitDialog(accountId, tradeId, parent);
        },
        false);
}

bool PositionsMediator::canEditTrade(const Trade &) const
{
    // Without a factory no trade counts as editable, matching the slots, which then do nothing.
    return m_factory && m_factory->capabilities().testFlag(IBrokerWidgetFactory::EditTrade);
}

void PositionsMediator::slotModifyTradeStop(const QString &accountId, const QString &tradeId, double price,
                                            bool autoSend)
{
    if (!m_factory)
        return;
    openDialog(
        [factory = m_factory, accountId, tradeId, price](QWidget *parent) {
            return factory->createEditPositionStopOrderDialog(accountId, tradeId, price, parent);
        },
        autoSend);
}

void PositionsMediator::slotModifyTradeLimit(const QString &accountId, const QString &tradeId, double price,
                                             bool autoSend)
{
    if (!m_factory)
        return;
    openDialog(
        [factory = m_factory, accountId, tradeId, price](QWidget *parent) {
            return factory->createEditPositionLimitOrderDialog(accountId, tradeId, price, parent);
        },
        autoSend);
}

void PositionsMediator::openDialog(const IBrokerDialogOpener::DialogMaker &make, bool autoSend)
{
    openBrokerDialog(m_dialogOpener.get(), make, autoSend);
}

} // namespace trading
} // namespace cxdata
