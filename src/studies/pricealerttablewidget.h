#pragma once

// The list of every price alert, shown in the main window's tables dock. It shows the
// application's alert model through a proxy that adds a "Delete" button column; a click on
// that column removes the alert at once. Fired alerts stand out by the model's colours.
// Adding and editing open the alert dialog.

#include <QModelIndex>
#include <QWidget>

#include "app/facade/appservices.h"

class ITradingSession;
class PriceAlertModel;
class PriceAlertProxyModel;
class TableView;

class PriceAlertTableWidget : public QWidget
{
    Q_OBJECT

public:
    // Shows the services' alert model; its dialogs are handed the same services.
    PriceAlertTableWidget(const AppServices &services, ITradingSession *brokerFacade, QWidget *parent = nullptr);

    TableView *view() const { return m_view; }
    PriceAlertProxyModel *proxyModel() const { return m_proxy; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void tableClicked(QModelIndex index);
    void tableDoubleClicked(QModelIndex index);
    void removeAlarm();
    void onAddAlarm();
    void onEditAlarm();
    void showEditDialog(QModelIndex index);
    void showEditDialog();

private:
    PriceAlertModel *alertModel() const;
    QModelIndex actionIndex() const;

    const AppServices m_services;
    ITradingSession *m_brokerFacade;
    PriceAlertProxyModel *m_proxy;
    TableView *m_view;
};
