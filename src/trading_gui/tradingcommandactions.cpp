/*
 * Carries out trading commands for the tables' clicks and menus. A slot reads its inputs from the
 * action that triggered it, looks up the trade or the offer afresh, and sends through the trade
 * manager. Orders go out inside send(), which runs the command under SentOrders so that refusals
 * can be reported through the refused signal. Stop and limit moves meet in sendStopLimitRate(),
 * where the wrong-side question is asked before anything is sent. A missing session object, trade
 * or id ends a command silently.
 */
#include "trading_gui/tradingcommandactions.h"

#include <QAction>
#include <QLocale>
#include <QMetaType>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <optional>

#include "broker/session/qforexconnect.h"
#include "broker/session/sentorders.h"
#include "broker/session/trademanager.h"
#include "trading_gui/wrongsidecheck.h"

namespace {

using cxdata::trading::BuySell;

// The side travels in a QVariant property, so its type must be known by its full name.
void registerBuySell()
{
    // The static makes the registration happen once, however often this is called.
    static const int id = qRegisterMetaType<BuySell>("cxdata::trading::BuySell");
    Q_UNUSED(id)
}

// A property as a finite number; false when it is missing, no number, infinite or NaN.
bool finiteNumber(const QVariant &value, double *number)
{
    bool ok = false;
    *number = value.toDouble(&ok);
    return ok && std::isfinite(*number);
}

} // namespace

TradingCommandActions::TradingCommandActions(QForexConnect *forexConnect, QObject *parent)
    : QObject(parent), m_forexConnect(forexConnect), m_sentOrders(new SentOrders(forexConnect, this))
{
    registerBuySell();
    connect(m_sentOrders, &SentOrders::refused, this, &TradingCommandActions::refused);
}

void TradingCommandActions::send(const std::function<void()> &command)
{
    // The command runs inside this call, which is why the callers' lambdas may capture locals by
    // reference. sent() follows only when it returns true.
    if (m_sentOrders->addSentDuring(command))
        emit sent();
}

QAction *TradingCommandActions::sendingAction() const
{
    // sender() is set only while a slot runs through a signal. A direct call to one of the slots
    // that read their action gets null here and does nothing.
    return qobject_cast<QAction *>(sender());
}

TradeManager *TradingCommandActions::tradeManager() const
{
    return m_forexConnect ? m_forexConnect->tradeManager() : nullptr;
}

QAction *TradingCommandActions::createCloseAllTradesAction(QObject *parent, const QString &instrument,
                                                           const QString &offerId)
{
    // Callers must check for null before adding the action to a menu.
    if (instrument.isEmpty() && offerId.isEmpty())
        return nullptr;
    auto *action = new QAction(tr("Close All %1 Trades").arg(instrument), parent);
    action->setData(offerId);
    connect(action, &QAction::triggered, this, &TradingCommandActions::closeAllTradesByOfferId);
    return action;
}

QAction *TradingCommandActions::createCloseAllTradesBySideAction(QObject *parent, const QString &instrument,
                                                                 const QString &offerId, BuySell side)
{
    if (instrument.isEmpty() && offerId.isEmpty())
        return nullptr;
    registerBuySell();
    const QString text = side == BuySell::Buy ? tr("Close All %1 Long") : tr("Close All %1 Short");
    auto *action = new QAction(text.arg(instrument), parent);
    action->setData(offerId);
    // The data slot already holds the offer id, so the side goes into a property that
    // closeAllTradesByTypeOfferId() reads back.
    action->setProperty("buySell", QVariant::fromValue(side));
    connect(action, &QAction::triggered, this, &TradingCommandActions::closeAllTradesByTypeOfferId);
    return action;
}

QAction *TradingCommandActions::createFlattenEverythingAction(QObject *parent)
{
    auto *action = new QAction(tr("Flatten Everything"), parent);
    connect(action, &QAction::triggered, this, &TradingCommandActions::flattenEverything);
    return action;
}

void TradingCommandActions::closeTradeById(const QByteArray &tradeId)
{
    TradeManager *manager = tradeManager();
    // An empty id, as from a row without a trade, sends nothing.
    if (manager && !tradeId.isEmpty())
        send([&] { manager->closeTrade(tradeId, 0); });
}

void TradingCommandActions::closeAllTradesOfSide(const QByteArray &offerId, BuySell side)
{
    TradeManager *manager = tradeManager();
    if (manager && !offerId.isEmpty())
        send([&] { manager->closeAllTradesByTypeOfferId(offerId, side); });
}

void TradingCommandActions::flattenEverything()
{
    if (TradeManager *manager = tradeManager())
        send([manager] { manager->flattenEverything(); });
}

void TradingCommandActions::deleteAllOrders()
{
    if (TradeManager *manager = tradeManager())
        send([manager] { manager->deleteAllOrders(); });
}

// Finds the trade named by the triggered action and runs the command on it at once. The row is
// held only for that time, so a command must not keep the pointer for later.
void TradingCommandActions::withOpenTrade(const std::function<void(TradeManager *, IO2GTradeRow *)> &command)
{
    const QAction *action = sendingAction();
    TradeManager *manager = tradeManager();
    if (!action || !manager)
        return;
    // The trade may have closed while the menu was open: then there is nothing to send.
    const O2G2Ptr<IO2GTradeTableRow> trade(manager->findTradeTableRow(action->property("tradeId").toByteArray()));
    if (trade)
        command(manager, trade.get());
}

void TradingCommandActions::closeTrade()
{
    withOpenTrade([this](TradeManager *manager, IO2GTradeRow *trade) {
        send([&] { manager->closeTrade(trade, 0); });
    });
}

void TradingCommandActions::closeTradePartial()
{
    const QAction *action = sendingAction();
    // The menu's "30 %" arrives as 0.3 and passes; 0, 1.2, NaN or a missing property stop here.
    double fraction = 0;
    // Only a share of the trade: more than the whole would open a position the other way.
    if (!action || !finiteNumber(action->property("percent"), &fraction) || fraction <= 0 || fraction > 1)
        return;
    withOpenTrade([this, fraction](TradeManager *manager, IO2GTradeRow *trade) {
        send([&] { manager->closeTradePartial(trade, fraction); });
    });
}

void TradingCommandActions::closeAllTradesByOfferId()
{
    const QAction *action = sendingAction();
    TradeManager *manager = tradeManager();
    const QByteArray offerId = action ? action->data().toString().toUtf8() : QByteArray();
    if (manager && !offerId.isEmpty())
        send([&] { manager->closeAllTradesByOfferId(offerId); });
}

void TradingCommandActions::closeAllTradesByTypeOfferId()
{
    const QAction *action = sendingAction();
    TradeManager *manager = tradeManager();
    const QByteArray offerId = action ? action->data().toString().toUtf8() : QByteArray();
    // A missing action leaves offerId empty, so this test also guards the use of action below.
    if (!manager || offerId.isEmpty())
        return;
    const QVariant side = action->property("buySell");
    // canConvert() guards against a property that is missing or of another type; the side is then
    // passed on as not set.
    const BuySell buySell = side.canConvert<BuySell>() ? side.value<BuySell>() : BuySell::BuySellNotSet;
    send([&] { manager->closeAllTradesByTypeOfferId(offerId, buySell); });
}

void TradingCommandActions::breakEvenStop()
{
    withOpenTrade([this](TradeManager *manager, IO2GTradeRow *trade) {
        // Break even is the trade's own open rate, so no pips are computed, but the wrong-side
        // question still applies.
        sendStopLimitRate(manager, trade, trade->getOpenRate(), "S");
    });
}

void TradingCommandActions::sendStopLimitRate(TradeManager *manager, IO2GTradeRow *trade, double rate,
                                              const QByteArray &orderType)
{
    // The trade's side, the live market and the offer's digits: what the question compares with.
    const O2G2Ptr<IO2GOfferTableRow> offer(manager->findOfferTableRow(QByteArray(trade->getOfferID())));
    wrongside::Outgoing outgoing;
    // Any type other than "S" is treated as a limit.
    outgoing.kind = orderType == "S" ? wrongside::Rate::Stop : wrongside::Rate::Limit;
    outgoing.buy = QByteArray(trade->getBuySell()) == "B";
    outgoing.rate = rate;
    // Without an offer the prices and digits are zero.
    outgoing.reference = wrongside::Reference{offer ? offer->getBid() : 0.0, offer ? offer->getAsk() : 0.0, 0.0};
    outgoing.digits = offer ? offer->getDigits() : 0;
    // The question can stay open while the user decides; the trade pointer remains valid because
    // withOpenTrade() holds the row until this returns. A parent that is no widget gives the
    // question a null parent.
    if (wrongside::confirmed(qobject_cast<QWidget *>(parent()), {outgoing}, QLocale()))
        send([&] { manager->moveStopLimitOrderRate(trade, rate, orderType); });
}

// Works out the new rate for the four move slots. orderType is "S" for the stop or "L" for the
// limit, and fromMarket chooses whether pips count from the market or from the open rate.
void TradingCommandActions::movePips(bool fromMarket, const QByteArray &orderType)
{
    const QAction *action = sendingAction();
    double pips = 0;
    if (!action || !finiteNumber(action->property("pips"), &pips))
        return;
    // A menu shows each entry with its rate, made when the menu opened; that very rate is the
    // one sent, not one made again from a market that has moved since. Without one, the rate
    // comes from the pips by the trade manager's one formula, now.
    double shown = 0;
    // A rate of zero or below counts as not given, just like a missing property.
    const bool hasShown = finiteNumber(action->property("rate"), &shown) && shown > 0;
    // Run at once, within this call.
    withOpenTrade([&](TradeManager *manager, IO2GTradeRow *trade) {
        double rate = shown;
        if (!hasShown) {
            const O2G2Ptr<IO2GOfferTableRow> offer(manager->findOfferTableRow(QByteArray(trade->getOfferID())));
            if (!offer)
                return;
            const bool buy = QByteArray(trade->getBuySell()) == "B";
            // The market reference depends on the side of the trade, the open rate does not.
            const double reference = fromMarket ? TradeManager::marketReference(buy, offer->getBid(), offer->getAsk())
                                                : trade->getOpenRate();
            const std::optional<double> moved =
                TradeManager::pipMoveRate(orderType, buy, reference, pips, offer->getPointSize(), offer->getDigits());
            // No rate could be formed from these inputs, so the stop or limit stays as it is.
            if (!moved)
                return;
            rate = *moved;
        }
        sendStopLimitRate(manager, trade, rate, orderType);
    });
}

void TradingCommandActions::moveStopFromMarket()
{
    // The four slots differ only in these two arguments; each must match the flag and type that
    // addPipMenus() used for the label, or the rate computed here would differ from the one shown.
    movePips(true, "S");
}

void TradingCommandActions::moveLimitFromMarket()
{
    movePips(true, "L");
}

void TradingCommandActions::moveStopFromEntry()
{
    movePips(false, "S");
}

void TradingCommandActions::moveLimitFromEntry()
{
    movePips(false, "L");
}

void TradingCommandActions::deleteOrder()
{
    const QAction *action = sendingAction();
    TradeManager *manager = tradeManager();
    if (!action || !manager)
        return;
    const QByteArray orderId = action->property("orderId").toString().toUtf8();
    const QByteArray accountId = action->property("accountId").toString().toUtf8();
    // An order is deleted only when both its id and its account are known.
    if (!orderId.isEmpty() && !accountId.isEmpty())
        send([&] { manager->deleteOrder(orderId, accountId); });
}

void TradingCommandActions::deleteAllOrdersOfferId()
{
    const QAction *action = sendingAction();
    TradeManager *manager = tradeManager();
    // The offer id is read from the action's data, as in the close-all slots, while deleteOrder()
    // uses named properties; whoever builds the action must follow suit.
    const QByteArray offerId = action ? action->data().toString().toUtf8() : QByteArray();
    if (manager && !offerId.isEmpty())
        send([&] { manager->deleteAllOrdersOfferId(offerId); });
}
