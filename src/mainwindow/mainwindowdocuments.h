#pragma once

// The documents of one main window: charts, watch lists, news feeds and mini order tickets in
// the sub-window area (each wired to the window's symbol and interval link hub and to the
// markets panel), the default charts of a new workspace, the commands on the active chart,
// and the windows the Window menu's extensions open beside the area. The hub does not filter:
// every document hears every announcement, its own included, and acts only on its own
// channel. The window owns one of these and forwards its document slots here.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/chartsymbol.h"

class MiniOrderTicket;
class OrvaneMainWindow;
class QAction;
class QTAChartChart;
class RssFeedReaderWindow;
class WatchListWidget;

class MainWindowDocuments : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowDocuments(OrvaneMainWindow *window);

    // The chart of the active pane, or null.
    QTAChartChart *activeChart() const;
    QTAChartChart *createChart(const fx::ChartSymbol &symbol, QString interval, int symbolChannel,
                               int intervalChannel);
    // The symbol on the default data feed.
    QTAChartChart *createChart(const QString &symbol, const QString &interval, int symbolChannel,
                               int intervalChannel);
    void createDefaultCharts(const QString &workspaceName);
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

private:
    OrvaneMainWindow *m_window;
};
