#pragma once

// The markets panel beside the main window's documents: one row of live quotes per symbol the
// user subscribed to, across all data feeds, from the quote board model, with a filter line,
// column switches and a context menu that opens charts and removes symbols. The panel never
// subscribes quotes itself: the quote board does that through the mediator, and the panel asks
// the main window to drop a symbol.
//
// On the broker path the panel has a second page with the full order ticket, where entry
// orders prepared anywhere (the context menu, charts, mini tickets) open, and a mini ticket
// below the quotes that follows the current row and carries the panel's symbol link. A
// session that only quotes (the capabilities the panel is handed) keeps the quotes page alone.

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "app/facade/appservices.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/tradingrecords.h"

class BestBidOfferTableModel;
class LineEdit;
class LinkSymbol;
class MiniOrderTicket;
class OfferTableFilterProxyModel;
class OrderTicketWidget;
class QAction;
class QComboBox;
class QForexConnect;
class QMenu;
class QScrollArea;
class QStackedWidget;
class TableView;
class ToolButtonWithoutMenuArrow;

// Colours the symbol cell by the delay status of its quote.
class PresentBestBidOfferTableModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit PresentBestBidOfferTableModel(QObject *parent = nullptr);

    void setDelayColorsEnabled(bool enabled);
    bool delayColorsEnabled() const { return m_delayColorsEnabled; }

    // The symbol column's decoration is the delay colour's swatch, one icon per colour made
    // once: a view paints a colour handed to it through a fresh pixmap each time, and Qt
    // keeps every such pixmap in its process-wide pixmap cache until that cache is full.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QIcon swatch(const QColor &color) const;

    bool m_delayColorsEnabled = true;
    mutable QHash<QRgb, QIcon> m_swatches;
};

class OfferWidget : public QWidget
{
    Q_OBJECT

public:
    // The capabilities decide the tickets, the delay colours and the menu; the widget factory
    // opens the symbol windows.
    explicit OfferWidget(const AppServices &services, QWidget *parent = nullptr);

    void setForexConnect(QForexConnect *forexConnect);
    // Shows the quote board through the text filter; a null model is ignored.
    void setModel(BestBidOfferTableModel *model);
    // The mini ticket's link; a link of the panel's own before setForexConnect made one.
    LinkSymbol *linkSymbol() const;

    bool isColumnHidden(int column) const;
    void setColumnHidden(int column, bool hidden);

    // Wide enough for the columns shown at their sized widths: a splitter that gives the panel
    // its hint shows every column whole.
    QSize sizeHint() const override;

    TableView *tableView() const { return m_table; }
    LineEdit *filterLine() const { return m_filter; }
    PresentBestBidOfferTableModel *presentationModel() const { return m_presentation; }
    OrderTicketWidget *orderTicket() const { return m_orderTicket; }
    MiniOrderTicket *miniTicket() const { return m_miniTicket; }
    bool hiddenBeforeTicket() const { return m_hiddenBeforeTicket; }

signals:
    void showChartForSymbolsRequested(QVector<fx::ChartSymbol> symbols);
    void showTicketsForSymbolsRequested(QStringList symbols);
    void unsubscribeSymbolRequested(fx::DataFeed dataFeed, QString symbol);

public slots:
    void slotNewEntryStopLimitOrder(cxdata::trading::OrderTicketPrefill args);

private slots:
    void hideAfterOrderSent();
    // The order ticket has something the trader must read: its page comes forward, and the
    // panel with it when it was hidden.
    void showOrderTicketNotice();
    void createEntryStopLimitOrder();
    void hideColumns();
    void sizeColumns();
    void tablesLoaded();
    void showSymbolSubscriptionsWindow();
    void slotNewChartSubWindow();
    void slotNewTicketSubWindow();
    void onPricesTableDoubleClicked(QModelIndex index);
    void slotAboutToShowMoreMenu();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildForm();
    void addColumnSwitches(QMenu *menu);
    QList<int> selectedRows() const;
    QVector<fx::ChartSymbol> selectedChartSymbols() const;
    QStringList selectedSymbols() const;
    bool delayColorsWanted() const;
    int priceColumnWidth() const;
    int symbolColumnWidth() const;
    // The width the shown columns need, with the table's frame and scroll bar; 0 without a model.
    int columnsWidth() const;
    void widenSymbolColumn();
    void createTickets();
    void deleteTickets();
    void followCurrentRow(const QModelIndex &current);

    QComboBox *m_pageSelector = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_offersPage = nullptr;
    QWidget *m_orderTicketPage = nullptr;
    QScrollArea *m_orderTicketScroll = nullptr;
    OrderTicketWidget *m_orderTicket = nullptr;
    MiniOrderTicket *m_miniTicket = nullptr;
    LineEdit *m_filter = nullptr;
    ToolButtonWithoutMenuArrow *m_moreMenuButton = nullptr;
    TableView *m_table = nullptr;
    QMenu *m_moreMenu;
    const AppServices m_services;
    QForexConnect *m_forexConnect = nullptr;
    PresentBestBidOfferTableModel *m_presentation;
    OfferTableFilterProxyModel *m_textFilter = nullptr;
    LinkSymbol *m_linkSymbol;
    bool m_hiddenBeforeTicket = false;
    bool m_widenConnected = false;
    bool m_widenPending = false;
};
