#pragma once

// The compact one-symbol ticket of the broker path, a workspace document: sells at the bid or
// buys at the ask with one click, with a stop loss and a take profit in pips (0 means none),
// optionally as a range order around the price; shows the daily high and low, the time of the
// last price and the account risk; follows other windows' symbols through its link channel;
// and hands pending orders over to the full order ticket as an OrderTicketPrefill.
//
// Prices come from the broker's offers model (its dataChanged signal); orders go to the order
// request manager. The ticket is saved in a workspace as a "*.ticket" INI file. An order the
// broker refuses is said on the ticket, over its risk line, without moving a control, and so is
// a stop or limit the broker rejects after it took the order (kept until the trader clicks it);
// a reload of the broker's tables keeps the account chosen.

#include <QByteArray>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>
#include <QWidget>

#include "marketdata/chartsymbol.h"
#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/tradingrecords.h"

class AccountChoice;
class LinkSymbol;
class LinkSymbolComboBox;
class NoticeLabel;
class QComboBox;
class QForexConnect;
class QLabel;
class QPushButton;
class QSettings;
class QSpinBox;
class QuoteButton;
class SentOrders;

class MiniOrderTicket : public QWidget
{
    Q_OBJECT

public:
    // The factory's symbol dialog picks a subscribed symbol (none without a factory).
    MiniOrderTicket(const BrokerWidgetFactoryPtr &factory, QForexConnect *forexConnect, QWidget *parent = nullptr);
    ~MiniOrderTicket() override;

    LinkSymbol *linkSymbol() const;
    QString symbol() const { return m_symbol; }
    QByteArray offerId() const { return m_offerId; }

    // The group "ticket" of a "*.ticket" file: the symbol and the link channel. The main
    // window calls it before it adds the ticket's pane to the work area.
    void readSettings(QSettings &settings);
    // The group "window": position and size of the hosting pane, (0, 0) and 320 x 240 when
    // missing. Called once the pane is in the work area.
    void readWindowSettings(QSettings &settings);

signals:
    void newEntryStopLimitOrder(cxdata::trading::OrderTicketPrefill prefill);

public slots:
    void setCurrentIndex(QModelIndex index);
    void slotDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void setCurrentSymbol(QString symbol);
    void setChartSymbol(fx::ChartSymbol symbol);
    // Writes "%1/%2.ticket"; false when the file could not be written.
    bool writeToWorkspace(QString workspacePath, QString prefix);
    bool writeToWorkspace(QString workspacePath);

private slots:
    void tablesLoaded();
    void on_instrument_clicked();
    void on_buyAtMarketPushButton_clicked();
    void on_sellAtMarketPushButton_clicked();
    void on_buyPendingPushButton_clicked();
    void on_sellPendingPushButton_clicked();
    void retranslateAccount();
    void updateRiskLabel();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildForm();
    void sendMarketOrder(cxdata::trading::BuySell side);
    void sendPendingOrder(cxdata::trading::BuySell side);
    void showError(const QString &text);
    void selectInstrument(const QString &symbol);
    // The account's base unit; 1,000 without an account row.
    double baseUnit() const;

    BrokerWidgetFactoryPtr m_factory;
    QForexConnect *m_forexConnect;
    QPersistentModelIndex m_offerRow;
    QPersistentModelIndex m_accountRow;
    QByteArray m_offerId;
    QString m_symbol;
    double m_pipCost = 0;
    int m_pipDigits = 0;

    QComboBox *m_accounts = nullptr;
    QPushButton *m_instrument = nullptr;
    QLabel *m_high = nullptr;
    QLabel *m_low = nullptr;
    QLabel *m_lastUpdateTime = nullptr;
    QLabel *m_lastUpdateDate = nullptr;
    QuoteButton *m_sellAtMarket = nullptr;
    QuoteButton *m_buyAtMarket = nullptr;
    QPushButton *m_sellPending = nullptr;
    QPushButton *m_buyPending = nullptr;
    QSpinBox *m_amount = nullptr;
    QSpinBox *m_stopLossPips = nullptr;
    QSpinBox *m_takeProfitPips = nullptr;
    QSpinBox *m_rangePips = nullptr;
    LinkSymbolComboBox *m_linkSymbolCombo = nullptr;
    QLabel *m_riskLabel = nullptr;
    // Why an order was not sent or was refused, and the stops and limits the broker rejected.
    NoticeLabel *m_errorLabel = nullptr;
    // The account the trader chose, kept across reloads of the tables.
    AccountChoice *m_accountChoice = nullptr;
    SentOrders *m_sentOrders = nullptr;
};
