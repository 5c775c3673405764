#pragma once

// "Order Entry": the full order form of the broker path. The user picks an account, a symbol,
// an order type, an amount in thousands, an optional stop and limit (their distance is shown
// in pips) and a time in force; Buy or Sell hands the order to the order request manager.
// Prices come only from the broker's offers model: the ticket follows its dataChanged signal
// for the chosen row and subscribes nothing itself.
//
// It stands alone as a window (the main window's order entry) or sits as a page of the
// markets panel, which fills it through setOrderType, setSymbol and setRate and hides again
// on orderSent() or rejected().
//
// A request the order request manager does not send (no session, a request the broker's
// factory refuses) leaves the ticket open with the reason shown: orderSent() means sent. An
// order the broker refuses later is said on the ticket too ("Order refused by the broker: "),
// and so is a stop or limit the broker rejects after it took the order, when the order opens
// its trade or when an entry order fills: kept until the trader clicks it, and announced by
// noticeAdded() so that a host that hid the ticket brings it back.
//
// A reload of the broker's tables (a reconnection, a new login) keeps what the trader
// prepared: the account, the order type, the amount, the rate, the stop and the limit with
// their boxes, and the time in force, as long as the reloaded rows still hold them. Only a
// new symbol puts the rates on its bid, and only the first load sets the amount.

#include <QByteArray>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "marketdata/chartsymbol.h"
#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/tradingrecords.h"

class AccountChoice;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QForexConnect;
class QLabel;
class QPushButton;
class NoticeLabel;
class QSpinBox;
class SentOrders;

class OrderTicketWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)

public:
    // The factory's symbol dialog picks a subscribed symbol (none without a factory).
    OrderTicketWidget(const BrokerWidgetFactoryPtr &factory, QForexConnect *forexConnect, QWidget *parent = nullptr);
    ~OrderTicketWidget() override;

    QString symbol() const { return m_symbol; }
    QByteArray offerId() const { return m_offerId; }
    double pointSize() const { return m_pointSize; }

signals:
    void symbolChanged(QString symbol);
    void orderSent();
    void rejected();
    // The ticket says something the trader must read (a rejected stop or limit).
    void noticeAdded();

public slots:
    void reject();
    void setRate(double rate);
    void setOfferIndex(QModelIndex index);
    void setOfferIndex(int index);
    void setOfferId(QString offerId);
    void setOrderType(cxdata::trading::OrderType orderType);
    void setSymbol(QString symbol);
    void setSymbol(QModelIndex index);
    void setChartSymbol(fx::ChartSymbol symbol);

private slots:
    void sessionStatusChanged(cxdata::session::SessionState status);
    void tablesLoaded();
    void createOrder();
    void offersDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void updateRiskLabel();
    void updateTicketType();
    void updateExpiryDate();
    void updateAccountModelIndex();
    void on_symbolBig_clicked();
    void followOfferRow();

private:
    void buildForm();
    void enableInputs(bool enabled);
    void showBigRates(double bid, double ask);
    // Pip distance of the stop or the limit for a side (1 buy, 2 sell, 0 none); updates the
    // "= %1 p" label beside it.
    double updateStopPipsLabel(int side);
    double updateLimitPipsLabel(int side);
    double showPips(QCheckBox *use, QLabel *label, double distance);
    int currentOrderType() const;
    void showError(const QString &text);
    void amountEdited();

    BrokerWidgetFactoryPtr m_factory;
    QForexConnect *m_forexConnect;
    QString m_symbol;
    QByteArray m_offerId;
    QPersistentModelIndex m_accountRow;
    QPersistentModelIndex m_offerRow;
    // What a stop, limit or entry rate of the order would do at once, one sentence each.
    QStringList wrongSideProblems(bool buy, int orderType, double stopRate, double limitRate) const;

    // The account the trader chose, the instrument whose row last filled the rate boxes, and
    // whether a first load set the amount: what a reload keeps.
    AccountChoice *m_accountChoice = nullptr;
    QString m_filledInstrument;
    bool m_amountSet = false;
    // The error shown is the amount's refusal: it goes once the amount changes.
    bool m_amountRefused = false;
    SentOrders *m_sentOrders = nullptr;

    int m_digits = 0;
    int m_pipDecimals = 0;
    double m_pointSize = 0;

    QPushButton *m_symbolBig = nullptr;
    QLabel *m_bidRateBig = nullptr;
    QLabel *m_askRateBig = nullptr;
    QLabel *m_lastUpdateTime = nullptr;
    QComboBox *m_account = nullptr;
    QComboBox *m_orderType = nullptr;
    QComboBox *m_symbolCombo = nullptr;
    QSpinBox *m_amount = nullptr;
    QDoubleSpinBox *m_rate = nullptr;
    QComboBox *m_expiry = nullptr;
    QDateTimeEdit *m_expiryDate = nullptr;
    QCheckBox *m_useStopLoss = nullptr;
    QDoubleSpinBox *m_stopRate = nullptr;
    QLabel *m_stopPips = nullptr;
    QCheckBox *m_useLimit = nullptr;
    QDoubleSpinBox *m_limitRate = nullptr;
    QLabel *m_limitPips = nullptr;
    QLabel *m_riskLabel = nullptr;
    NoticeLabel *m_errorLabel = nullptr;
    QPushButton *m_shortBtn = nullptr;
    QPushButton *m_longBtn = nullptr;
};
