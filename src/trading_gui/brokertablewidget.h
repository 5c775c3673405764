#pragma once

// What the six broker tables have in common: one of the facade's view models behind a sort
// proxy in a TableView, a column layout (hidden columns, widths, moves) that every load of
// the broker's tables applies again, and for some a title that counts the rows. A model
// reset shows every column again, so the hidden ones are hidden again after each reset;
// widths and moves wait for the next table load. Each table says which model it shows,
// which columns it hides and how it lays out the rest. A table that sends commands says the
// broker's refusal of them in a bar under its rows, so that no row moves under the pointer.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "marketdata/ibrokerwidgetfactory.h"

class QAbstractItemModel;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QForexConnect;
class QModelIndex;
class QSortFilterProxyModel;
class TableView;
class TradingCommandActions;

class BrokerTableWidget : public QWidget
{
    Q_OBJECT

public:
    ~BrokerTableWidget() override;

    QForexConnect *forexConnect() const;
    TableView *tableView() const { return m_view; }
    QSortFilterProxyModel *proxyModel() const { return m_proxy; }

    // The factory whose edit dialogs the table opens: the one set here (whoever makes the
    // table hands it the application's), else one of the broker's own made for this facade.
    void setBrokerWidgetFactory(const BrokerWidgetFactoryPtr &factory) { m_factory = factory; }
    BrokerWidgetFactoryPtr brokerWidgetFactory();

    // The context menu of the row under a point of the view's viewport, owned by the
    // caller; null over no row and for tables without a menu. Right-clicks run it.
    virtual QMenu *createContextMenu(const QPoint &viewportPos);

    // What the refusal bar under the rows says; empty while it is hidden.
    QString refusalText() const;

protected:
    // The proxy becomes the widget's child; its source is set by setupTable().
    BrokerTableWidget(QForexConnect *forexConnect, QSortFilterProxyModel *proxy, QWidget *parent);

    // The facade's view model the table shows (null without a facade).
    virtual QAbstractItemModel *sourceModel() const = 0;
    virtual QList<int> hiddenColumns() const = 0;
    // The layout of a table load, after the model is bound again and the columns hidden.
    virtual void layoutColumns() = 0;

    // The last step of a table's construction: runs the load at once when the tables are
    // loaded already, and follows later loads and resets.
    void setupTable();
    // A title with the proxy's row count for %1 (a translated pattern), kept up to date.
    void countRowsInTitle(const QString &pattern);

    // The sample widths of rate and time columns in the view's font.
    int rateWidth() const;
    int timeWidth() const;
    // Moves the logical column to the display position the other logical column has now.
    void moveColumnToPositionOf(int column, int other);
    // Resizes the columns to their contents, and sets the widths of the others.
    void resizeToContents(const QList<int> &columns);
    void setSectionWidths(const QList<int> &columns, int width);
    // Sorts by the column in the header's current order (descending on a new view).
    void sortInHeaderOrder(int column);
    // The source model's index under a point of the view's viewport; invalid over no row.
    QModelIndex sourceIndexAt(const QPoint &viewportPos) const;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // Shows a dialog of the factory as the user's new window, deleted when closed.
    static void showDialog(QDialog *dialog);
    // "B" white on blue, "S" white on red, on the column.
    void colourBuySell(int column);
    // Profit and loss with two decimals, on green or red, on the columns.
    void showProfit(const QList<int> &columns);
    // The id (data) and "accountId" of the action that sent the running slot; false when the
    // sender is no action.
    bool sentIds(QString *id, QString *accountId) const;
    // The broker's refusals of what the commands sent show in the bar, one line each, until
    // the trader closes it or the next command sends.
    void showRefusalsOf(TradingCommandActions *commands);

private slots:
    void tablesLoaded();
    void hideColumns();
    void updateWindowTitle();

private:
    void addRefusal(const QString &text);
    void clearRefusals();

    QPointer<QForexConnect> m_forexConnect;
    QSortFilterProxyModel *m_proxy;
    TableView *m_view;
    QString m_titlePattern;
    BrokerWidgetFactoryPtr m_factory;
    QFrame *m_refusalBar;
    QLabel *m_refusalLabel;
    QStringList m_refusals;
};
