#pragma once

// The broker-neutral mirror of the broker's open trades. It keeps a copy of every trade the
// broker's open-trades table announces, re-announces openings and closings with that copy, and
// opens the broker's dialogs that change a trade's stop or limit through the widget factory.
// Changes of an open trade (its profit and loss, for instance) are not followed: the overlays
// draw a trade's stop and limit from the orders of type "S" and "L" that guard it.
//
// As with the orders mediator, followTradeTable() is a template so that this library never
// names the broker's row types; the application controller instantiates it.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <type_traits>

#include "marketdata/ibrokerdialogopener.h"
#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/ordersmediator.h"
#include "marketdata/tradingrecords.h"


namespace cxdata {
namespace trading {

class PositionsMediator : public QObject
{
    Q_OBJECT

public:
    PositionsMediator(std::shared_ptr<IBrokerWidgetFactory> factory, QObject *parent);
    ~PositionsMediator() override;

    // The user interface's side of opening the broker dialogs: it picks the window a dialog
    // belongs to and shows it. Null (the start) opens each dialog as a window of its own.
    void setDialogOpener(std::shared_ptr<IBrokerDialogOpener> opener) { m_dialogOpener = std::move(opener); }
    std::shared_ptr<IBrokerDialogOpener> dialogOpener() const { return m_dialogOpener; }

    // Follows a broker open-trades table: a QObject with the signals inserted(Row),
    // removed(QByteArray tradeId) and modelReset(), whose Row has the byte arrays tradeId,
    // accountId and instrument and the double openRate. Its updated signal is left alone.
    template <typename TradeTable>
    void followTradeTable(TradeTable *table);

    // The record of one broker trade row; stop and limit stay 0.
    template <typename Row>
    static Trade tradeFromRow(const Row &row);

    // Every stored trade, in ascending order of id.
    QList<Trade> trades() const;

    void editTradeStop(const Trade &trade);
    void editTradeStop(const Order &order);
    void editTradeLimit(const Trade &trade);
    void editTradeLimit(const Order &order);
    // Open the dialog pre-filled with the price and, unless confirm is set or the price is
    // zero, submit it at once. The order forms address the trade the order guards.
    void moveTradeStop(const Trade &trade, double price, bool confirm);
    void moveTradeStop(const Order &order, double price, bool confirm);
    void moveTradeLimit(const Trade &trade, double price, bool confirm);
    void moveTradeLimit(const Order &order, double price, bool confirm);
    // The factory's combined stop-and-limit dialog; never submits by itself.
    void showTradeWindow(const Trade &trade);

    bool canEditTrade(const Trade &trade) const;

signals:
    void tradeInserted(cxdata::trading::Trade trade);
    // Declared for the consumers; trade changes are not followed, so it is never emitted.
    void tradeUpdated(cxdata::trading::Trade trade);
    void tradeRemoved(cxdata::trading::Trade trade);

public slots:
    void slotModifyTradeStop(const QString &accountId, const QString &tradeId, double price, bool autoSend);
    void slotModifyTradeLimit(const QString &accountId, const QString &tradeId, double price, bool autoSend);

private slots:
    void onTradeInserted(const cxdata::trading::Trade &trade);
    void onTradeRemoved(const QByteArray &tradeId);
    void onTradeModelReset();

private:
    void openDialog(const IBrokerDialogOpener::DialogMaker &make, bool autoSend);

    std::shared_ptr<IBrokerWidgetFactory> m_factory;
    std::shared_ptr<IBrokerDialogOpener> m_dialogOpener;
    QMap<QString, Trade> m_trades;
};

template <typename TradeTable>
void PositionsMediator::followTradeTable(TradeTable *table)
{
    if (!table)
        return;
    using Row = decltype(detail::signalArgument(&TradeTable::inserted));
    connect(table, &TradeTable::inserted, this, [this](const Row &row) { onTradeInserted(tradeFromRow(row)); });
    connect(table, &TradeTable::removed, this, &PositionsMediator::onTradeRemoved);
    connect(table, &TradeTable::modelReset, this, &PositionsMediator::onTradeModelReset);
}

template <typename Row>
Trade PositionsMediator::tradeFromRow(const Row &row)
{
    Trade trade;
    trade.tradeId = QString::fromLatin1(row.tradeId);
    trade.accountId = QString::fromLatin1(row.accountId);
    trade.instrument = QString::fromLatin1(row.instrument);
    trade.openRate = row.openRate;
    return trade;
}

} // namespace trading
} // namespace cxdata
