#pragma once

// The documents of one main window: charts, watch lists, news feeds and mini order tickets in
// the sub-window area (each wired to the window's symbol and interval link hub and to the
// markets panel), the default charts of a new workspace, the commands on the active chart,
// and the windows the Window menu's extensions open beside the area. The hub does not filter:
// every document hears every announcement, its own included, and acts only on its own
// channel. The window owns one of these and forwards its document slots here. The hub is the
// window's: each new link and chart is announced, and the window wires it to its signals and to
// the drawing commands. Of the form it is handed only the Tile command, which arranges the
// default charts.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/chartsymbol.h"

class LinkSymbol;
class MainWindowDocks;
class MiniOrderTicket;
class QAction;
class QTAChartChart;
class RssFeedReaderWindow;
class WatchListWidget;
struct MainWindowState;

class MainWindowDocuments : public QObject
{
    Q_OBJECT

public:
    // The entries of the window's form this concern uses, named as in the form, which owns them.
    struct Form
    {
        QAction *actionTiled = nullptr;
    };

    // Charts and tickets hand their entry orders to the docks' markets panel.
    MainWindowDocuments(MainWindowState &state, const Form &form, MainWindowDocks *docks, QObject *parent = nullptr);

    // The chart of the active pane, or null.
    QTAChartChart *activeChart() const;
    QTAChartChart *createChart(const fx::ChartSymbol &symbol, QString interval, int symbolChannel,
                               int intervalChannel);
    // The symbol on the default data feed.
    QTAChartChart *createChart(const QString &symbol, const QString &interval, int symbolChannel,
                               int intervalChannel);
    // The three charts of a new workspace, tiled.
    void createDefaultCharts();
    // A chart of the default feed's default symbol.
    void newChart();
    void newCharts(const QStringList &symbols);
    void newCharts(const QVector<fx::ChartSymbol> &symbols);
    void setActiveChartSymbol(const QString &symbol);
    void setActiveChartInterval(const QString &interval);
    void editActiveChart();
    // The broker's symbol search, bound to the active chart: a pick changes that chart's
    // symbol, and the dialog goes when the chart does.
    void changeActiveChartSymbol();

    // A news window in a new sub-window, not shown yet; the workspace reads its ".feed" file.
    RssFeedReaderWindow *createNewsFeedPane();
    void newNewsFeed();
    // A watch list in a new sub-window, not shown yet; the workspace reads its ".watchlist" file.
    WatchListWidget *createWatchListPane();
    void newWatchList();
    // A mini order ticket in a new pane, linked and wired to the markets panel; not yet in
    // the work area (addMiniTicketPane puts it there), so a workspace can read its file first.
    MiniOrderTicket *createMiniTicketPane();
    void addMiniTicketPane(MiniOrderTicket *ticket);
    // One shown ticket of the active chart's symbol, or one per symbol.
    void newTicket();
    void newTickets(const QStringList &symbols);
    void newOrderEntry();

    // Windows of their own beside the area.
    void showLibrarian();
    void showHistoricalQuotes();
    void showBasketEntry();
    void showTradeAnalysis();
    void showReport();
    void showTradeBlotter();
    void showSpreadsheet();
    void showScriptEditor();

signals:
    // A document's symbol link, to join the window's hub.
    void linkAdded(LinkSymbol *link);
    // A chart in the area, shown, its link announced already.
    void chartAdded(QTAChartChart *chart);

private:
    MainWindowState &m_state;
    Form m_form;
    MainWindowDocks *m_docks;
};
