/*
 * Shows the open trades in a sortable table and builds the context menu that acts on one of them.
 * Menu actions carry the trade id, and where needed a fraction, a pip count or a rate, as
 * properties; the slots of TradingCommandActions read these back from the triggered action. The
 * two edit entries take another path: they emit showModifyStop or showModifyLimit, which the
 * constructor connects to the slots that open the factory's dialogs. Prices for the pip entries
 * are read once when the menu is built, so all its labels rest on the same market.
 */
#include "trading_gui/tradetablewidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSortFilterProxyModel>

#include <cmath>
#include <optional>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "broker/session/abstracttablemodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/trademanager.h"
#include "broker/session/tradetableproxymodel.h"
#include "trading_gui/tradingcommandactions.h"
#include "widgets/styleditemdelegate.h"
#include "widgets/tableview.h"

namespace {

// Column numbers of the trade model, used for the view's layout and, through roleValue(), for
// reading any value of a row.
enum Column {
    TradeId = 0,
    AccountId = 1,
    OfferId = 4,
    BuySell = 6,
    OpenRate = 7,
    OpenTime = 8,
    Pl = 19,
    GrossPl = 20,
    Close = 21,
    Stop = 22,
    Limit = 23,
    Instrument = 24,
};

// Columns of the offers model read for the pip entries.
enum OfferColumn { Bid = 3, Ask = 4, Digits = 14, PointSize = 15 };

// Reads another column of the same row from whichever cell was hit, including columns the view
// hides.
QVariant roleValue(const QModelIndex &index, int column)
{
    return index.data(AbstractTableModel::FirstColumnRole + column);
}

} // namespace

// What the pip entries need to know about one trade and its offer. The defaults stand for unknown:
// a market of 0 makes wrongSide() refuse every rate, and digits of -1 mean that the offer gave no
// number.
struct TradeTableWidget::PipMenuInputs
{
    QByteArray tradeId;
    bool buy = false;
    double entry = 0;
    double market = 0;
    double point = 0;
    int digits = -1;
};

TradeTableWidget::TradeTableWidget(QForexConnect *forexConnect, QWidget *parent)
    : BrokerTableWidget(forexConnect, new QSortFilterProxyModel, parent)
    , m_commands(new TradingCommandActions(forexConnect, this))
{
    tableView()->setPlaceholderText(tr("<big>No open trades</big>"));
    showProfit({Pl, GrossPl});
    colourBuySell(BuySell);
    setupTable();
    countRowsInTitle(tr("Trades (%1)"));
    showRefusalsOf(m_commands);
    connect(tableView(), &QAbstractItemView::clicked, this, &TradeTableWidget::tableClicked);
    // The edit requests go out as signals and come back to this widget's own slots, so other
    // objects can listen to the same requests.
    connect(this, &TradeTableWidget::showModifyStop, this, &TradeTableWidget::slotShowModifyStop);
    connect(this, &TradeTableWidget::showModifyLimit, this, &TradeTableWidget::slotShowModifyLimit);
}

QAbstractItemModel *TradeTableWidget::sourceModel() const
{
    return forexConnect() ? forexConnect()->tradeModel() : nullptr;
}

QList<int> TradeTableWidget::hiddenColumns() const
{
    // The offer id in column 4 is hidden but still needed: the pip entries and the close-all entry
    // read it from the model.
    return {2, 3, 4, 9, 10, 11, 12, 15, 16, 17, 18, 19};
}

void TradeTableWidget::layoutColumns()
{
    sortInHeaderOrder(TradeId);
    resizeToContents({BuySell});
    setSectionWidths({OpenTime}, timeWidth());
    setSectionWidths({OpenRate, Close, Stop, Limit}, rateWidth());
    // A new button for every load; the previous one goes once replaced.
    ButtonItemDelegate *previous = m_closeButton;
    m_closeButton = new ButtonItemDelegate(tableView());
    tableView()->setItemDelegateForColumn(Close, m_closeButton);
    // Deleted only after setItemDelegateForColumn() has installed the new button, so the column
    // never refers to a freed delegate. On the first load this is null, which delete accepts.
    delete previous;
    moveColumnToPositionOf(Instrument, OfferId);
}

// The whole trade at market; a trade that has closed meanwhile gets nothing sent.
void TradeTableWidget::tableClicked(const QModelIndex &index)
{
    if (index.column() == Close)
        m_commands->closeTradeById(roleValue(index, TradeId).toString().toUtf8());
}

TradeTableWidget::PipMenuInputs TradeTableWidget::pipMenuInputs(const QModelIndex &trade) const
{
    PipMenuInputs inputs;
    inputs.tradeId = roleValue(trade, TradeId).toString().toUtf8();
    // Any text other than "B" is taken as a sell.
    inputs.buy = roleValue(trade, BuySell).toString() == QLatin1String("B");
    inputs.entry = roleValue(trade, OpenRate).toDouble();
    const OfferTableProxyModel *offers = forexConnect() ? forexConnect()->offerTableModel() : nullptr;
    const QModelIndex offer = offers ? QModelIndex(offers->findRowByOfferId(roleValue(trade, OfferId).toString()))
                                     : QModelIndex();
    // Without an offer the id, side and entry are still filled in, while market, point and digits
    // keep their unknown values.
    if (!offer.isValid())
        return inputs;
    // TradingCommandActions::movePips() takes its reference from this same function, so label and
    // command measure from the same price.
    inputs.market = TradeManager::marketReference(inputs.buy, roleValue(offer, Bid).toDouble(),
                                                  roleValue(offer, Ask).toDouble());
    inputs.point = roleValue(offer, PointSize).toDouble();
    bool ok = false;
    const int digits = roleValue(offer, Digits).toInt(&ok);
    inputs.digits = ok ? digits : -1;
    return inputs;
}

QMenu *TradeTableWidget::createContextMenu(const QPoint &viewportPos)
{
    const QModelIndex index = sourceIndexAt(viewportPos);
    if (!index.isValid())
        return nullptr;
    const QLocale locale = this->locale();
    const QString tradeIdText = roleValue(index, TradeId).toString();
    const QByteArray tradeId = tradeIdText.toUtf8();
    const QString accountId = roleValue(index, AccountId).toString();
    auto *menu = new QMenu(this);

    const auto addEdit = [&](const QString &text, void (TradeTableWidget::*slot)()) {
        QAction *action = menu->addAction(text);
        // The ids travel on the action because the slot gets no arguments; the triggered slots
        // fetch them again through sentIds().
        action->setData(tradeIdText);
        action->setProperty("accountId", accountId);
        connect(action, &QAction::triggered, this, slot);
    };
    addEdit(tr("Edit Stop Order..."), &TradeTableWidget::onModifyStopTriggered);
    addEdit(tr("Edit Limit Order..."), &TradeTableWidget::onModifyLimitTriggered);
    menu->addSeparator();

    QMenu *partial = menu->addMenu(tr("Close Partial"));
    // Ten entries from 100 down to 10. The action carries a fraction, so "30 %" travels as 0.3,
    // inside the range above 0 and up to 1 that closeTradePartial() accepts.
    for (int percent = 100; percent >= 10; percent -= 10) {
        QAction *action = partial->addAction(tr("%1 %2").arg(locale.toString(percent), locale.percent()));
        action->setProperty("tradeId", tradeId);
        action->setProperty("percent", percent / 100.0);
        connect(action, &QAction::triggered, m_commands, &TradingCommandActions::closeTradePartial);
    }
    QAction *close = menu->addAction(tr("Close Trade"));
    close->setProperty("tradeId", tradeId);
    connect(close, &QAction::triggered, m_commands, &TradingCommandActions::closeTrade);

    const QString offerId = roleValue(index, OfferId).toString();
    const OfferTableProxyModel *offers = forexConnect() ? forexConnect()->offerTableModel() : nullptr;
    const QString instrument = offers ? offers->instrumentForOfferId(offerId) : QString();
    // This action is null when instrument and offer id are both empty, so it is checked; the
    // flatten action below is always made.
    if (QAction *closeAll = m_commands->createCloseAllTradesAction(menu, instrument, offerId))
        menu->addAction(closeAll);
    menu->addAction(m_commands->createFlattenEverythingAction(menu));
    menu->addSeparator();

    QAction *breakEven = menu->addAction(tr("Change Stop to Break Even"));
    breakEven->setProperty("tradeId", tradeId);
    connect(breakEven, &QAction::triggered, m_commands, &TradingCommandActions::breakEvenStop);

    addPipMenus(menu, index);
    AutoAltKeyAccelerator::assign(menu);
    return menu;
}

void TradeTableWidget::addPipMenus(QMenu *menu, const QModelIndex &trade)
{
    const PipMenuInputs in = pipMenuInputs(trade);
    const QLocale locale = this->locale();
    const QString plus = tr("Plus ");
    const QString minus = tr("Minus ");
    // For a buy a loss lies below the reference and reads "Minus"; for a sell it lies above and
    // reads "Plus". These words only label the entries, the direction of the move comes from the
    // signed pips.
    const QString loss = in.buy ? minus : plus;
    const QString gain = in.buy ? plus : minus;
    // A stop of a buy (a limit of a sell) may not lie above the market, the other two not
    // below it; a rate equal to the market is offered, and the command's wrong-side question
    // asks about it before it goes. Compared within a millionth of a pip so that float noise
    // of an unrounded rate does not count as a side.
    const double tolerance = in.point > 0 ? in.point * 1e-6 : 0;
    // The comparison with in.buy covers all four cases: it is true for the stop of a buy and the
    // limit of a sell. For a buy with the market at 1.1000, a stop at 1.1005 is above it and
    // therefore wrong, while a limit at 1.1005 is right.
    const auto wrongSide = [&](const QByteArray &type, double rate) {
        // An unknown market counts as the wrong side, which disables the entries measured from the
        // entry price.
        if (!(in.market > 0) || !std::isfinite(in.market))
            return true;
        const bool mayNotBeAbove = (type == "S") == in.buy;
        return mayNotBeAbove ? rate > in.market + tolerance : rate < in.market - tolerance;
    };

    // One entry: the label shows the trade manager's rate for exactly the pips it sends.
    const auto addPips = [&](QMenu *submenu, const QString &prefix, int k, int pips, const QByteArray &type,
                             bool fromMarket, void (TradingCommandActions::*slot)()) {
        const double reference = fromMarket ? in.market : in.entry;
        // k is the positive number in the label, pips the signed one that is computed with and
        // sent.
        const std::optional<double> rate =
            TradeManager::pipMoveRate(type, in.buy, reference, pips, in.point, in.digits);
        const QString count = locale.toString(k);
        QString text;
        if (!rate)
            text = tr("%1%2 Pips").arg(prefix, count);
        else if (fromMarket)
            text = tr("%1%2 Pips ~ %3").arg(prefix, count, locale.toString(*rate, 'g', QLocale::FloatingPointShortest));
        else
            text = tr("%1%2 Pips = %3").arg(prefix, count, locale.toString(*rate, 'g', QLocale::FloatingPointShortest));
        auto *action = new QAction(text, submenu);
        action->setProperty("tradeId", in.tradeId);
        action->setProperty("pips", pips);
        // movePips() sends this rate as it stands when present, so it must be the very value shown
        // in the label.
        if (rate)
            action->setProperty("rate", *rate);
        // Only entries measured from the entry price can land on the wrong side, since the market
        // may have passed them. Those measured from the market are offered on one side only: loss
        // for stops, gain for limits.
        action->setEnabled(rate.has_value() && (fromMarket || !wrongSide(type, *rate)));
        connect(action, &QAction::triggered, m_commands, slot);
        submenu->addAction(action);
    };

    // For a buy the entry "Minus 5 Pips" sends -5, for a sell "Plus 5 Pips" also sends -5;
    // pipMoveRate() gets the side separately.
    QMenu *stopMarket = menu->addMenu(tr("Change Stop to Market"));
    for (int k = 5; k <= 50; k += 5)
        addPips(stopMarket, loss, k, -k, "S", true, &TradingCommandActions::moveStopFromMarket);

    QMenu *stopEntry = menu->addMenu(tr("Change Stop to Entry"));
    // Gains run down from 25 to 5 and losses up from 5 to 25, so the list reads like a ladder with
    // the entry price in the middle.
    for (int k = 25; k >= 5; k -= 5)
        addPips(stopEntry, gain, k, k, "S", false, &TradingCommandActions::moveStopFromEntry);
    stopEntry->addSeparator();
    for (int k = 5; k <= 25; k += 5)
        addPips(stopEntry, loss, k, -k, "S", false, &TradingCommandActions::moveStopFromEntry);
    stopEntry->addSeparator();
    menu->addSeparator();

    // The sign turns round for limits: a gain is sent as negative pips and a loss as positive
    // ones, the reverse of the stop menus. Changing a sign here without the formula would move
    // limits the wrong way.
    QMenu *limitMarket = menu->addMenu(tr("Change Limit to Market"));
    for (int k = 10; k <= 100; k += 10)
        addPips(limitMarket, gain, k, -k, "L", true, &TradingCommandActions::moveLimitFromMarket);

    QMenu *limitEntry = menu->addMenu(tr("Change Limit to Entry"));
    for (int k = 50; k >= 10; k -= 10)
        addPips(limitEntry, loss, k, k, "L", false, &TradingCommandActions::moveLimitFromEntry);
    limitEntry->addSeparator();
    for (int k = 10; k <= 50; k += 10)
        addPips(limitEntry, gain, k, -k, "L", false, &TradingCommandActions::moveLimitFromEntry);
    limitEntry->addSeparator();
}



void TradeTableWidget::onModifyStopTriggered()
{
    QString tradeId, accountId;
    if (sentIds(&tradeId, &accountId))
        emit showModifyStop(tradeId, accountId);
}

void TradeTableWidget::onModifyLimitTriggered()
{
    QString tradeId, accountId;
    if (sentIds(&tradeId, &accountId))
        emit showModifyLimit(tradeId, accountId);
}

void TradeTableWidget::slotShowModifyStop(QString tradeId, QString accountId)
{
    // The dialogs take the account id first, the slots the trade id first. Both are strings, so
    // the compiler would not notice a swap.
    if (const BrokerWidgetFactoryPtr factory = brokerWidgetFactory())
        showDialog(factory->createEditPositionStopOrderDialog(accountId, tradeId, 0.0, this));
}

void TradeTableWidget::slotShowModifyLimit(QString tradeId, QString accountId)
{
    if (const BrokerWidgetFactoryPtr factory = brokerWidgetFactory())
        showDialog(factory->createEditPositionLimitOrderDialog(accountId, tradeId, 0.0, this));
}
