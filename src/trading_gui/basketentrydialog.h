#pragma once

// "Basket Entry": trades one of five built-in currency baskets in one action. Each pair with a
// non-zero amount becomes one market order through the order request manager; buying takes
// each pair's own side, selling reverses them. Only the chosen basket is remembered, in
// "baskets.ini". A pair the broker does not offer is left out and named in the dialog rather
// than sent without an offer. A pair's order the broker refuses is named in the dialog with the
// broker's text, and so is a pair's stop or limit the broker rejects after it took the order
// (kept until the trader clicks it); a reload of the broker's tables keeps the account chosen.

#include <QDialog>
#include <QStringList>

#include "app/facade/appservices.h"
#include "marketdata/marketdatatypes.h"

class AccountChoice;
class BasketModel;
class QComboBox;
class QForexConnect;
class NoticeLabel;
class QPushButton;
class QTableView;
class SentOrders;

class BasketEntryDialog : public QDialog
{
    Q_OBJECT

public:
    // The chosen basket is remembered in the services' configuration folder.
    BasketEntryDialog(const AppServices &services, QForexConnect *forexConnect, QWidget *parent);
    ~BasketEntryDialog() override;

    // The built-in baskets, in the order of the selector.
    static QStringList basketNames();

private slots:
    void buyBasket();
    void sellBasket();
    void sessionStatusChanged(cxdata::session::SessionState status);
    void tablesLoaded();
    void loadBasket(const QString &name);

private:
    void sendBasket(int side);
    void loadBasketNames();
    QByteArray offerIdOf(const QByteArray &symbol) const;

    const AppServices m_services;
    QForexConnect *m_forexConnect;
    BasketModel *m_model;
    QComboBox *m_accounts;
    QComboBox *m_basketCase;
    QTableView *m_tableView;
    NoticeLabel *m_notOffered;
    QPushButton *m_sell;
    QPushButton *m_buy;
    // The account the trader chose, kept across reloads of the tables.
    AccountChoice *m_accountChoice = nullptr;
    SentOrders *m_sentOrders;
};
