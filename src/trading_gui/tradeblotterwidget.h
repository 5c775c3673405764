#pragma once

// The blotter: a window of its own gathering the six broker tables as closable, movable tabs
// (accounts, orders, open trades, closed trades, messages, summary). Tab texts follow the
// tables' titles, so the counting tables show their counts. A closed tab is gone for this
// blotter; a new blotter has all six again.

#include <QWidget>

#include "marketdata/ibrokerwidgetfactory.h"

class QForexConnect;
class TabWidget;

class TradeBlotterWidget : public QWidget
{
    Q_OBJECT

public:
    // The order and trade pages open the factory's edit dialogs.
    TradeBlotterWidget(const BrokerWidgetFactoryPtr &factory, QForexConnect *forexConnect, QWidget *parent);

    QSize sizeHint() const override;
    TabWidget *tabWidget() const { return m_tabs; }

private slots:
    void closePage(int index);
    void addAccountPage();
    void addOrderPage();
    void addTradePage();
    void addClosedTradePage();
    void addMessagePage();
    void addTablePage();

private:
    void addPage(QWidget *page);

    BrokerWidgetFactoryPtr m_factory;
    QForexConnect *m_forexConnect;
    TabWidget *m_tabs;
};
