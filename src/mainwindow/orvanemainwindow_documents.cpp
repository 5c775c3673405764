/*
 * Takes requests for charts, tickets, tool windows and layouts and passes them to the object that
 * carries them out, mostly m_documents or m_views. New charts for a single symbol go through
 * createChartSubWindow(), while lists go to newCharts(). Link changes take another path: the
 * window emits them again as signals for whoever is connected. Little is decided here, apart from
 * two null checks, one call put off to the event loop and one menu tick brought up to date.
 */
#include "mainwindow/orvanemainwindow.h"

// The window's document and view slots: MainWindowDocuments makes and wires the documents,
// MainWindowViews arranges them and keeps the tool windows; the link hub is the window's own
// two signals.

#include <QAction>
#include <QTimer>

#include "app/facade/appservices.h"
#include "app/facade/iapplicationshell.h"
#include "app/library/libraryinstall.h"
#include "app/workspace/workspacewidget.h"
#include "mainwindow/mainwindowdocuments.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/mainwindowviews.h"
#include "mainwindow/mainwindowworkspaces.h"
#include "mainwindow/orvanemainwindowform.h"

QTAChartChart *OrvaneMainWindow::activeChart() const
{
    return m_documents->activeChart();
}

// The two overloads differ only in how the symbol is given. Both trailing arguments are plain
// ints, the symbol channel first and the interval channel second, so swapping them would still
// compile.
QTAChartChart *OrvaneMainWindow::createChartSubWindow(const fx::ChartSymbol &symbol, QString interval,
                                                      int symbolChannel, int intervalChannel)
{
    return m_documents->createChart(symbol, interval, symbolChannel, intervalChannel);
}

QTAChartChart *OrvaneMainWindow::createChartSubWindow(const QString &symbol, const QString &interval,
                                                      int symbolChannel, int intervalChannel)
{
    return m_documents->createChart(symbol, interval, symbolChannel, intervalChannel);
}

void OrvaneMainWindow::createDefaultCharts(const QString &workspaceName)
{
    m_workspaces->createDefault(workspaceName);
}

void OrvaneMainWindow::on_actionNewChart_triggered()
{
    m_documents->newChart();
}

// The QString argument selects the text overload. No interval is chosen here, and both channels
// are passed as 0.
void OrvaneMainWindow::slotNewChartForSymbol(QString symbol)
{
    createChartSubWindow(symbol, QString(), 0, 0);
}

void OrvaneMainWindow::slotNewChartSubWindow(QStringList symbols)
{
    m_documents->newCharts(symbols);
}

void OrvaneMainWindow::slotNewChartSubWindow2(QVector<fx::ChartSymbol> symbols)
{
    m_documents->newCharts(symbols);
}

// Wraps the symbol in a list of one, so single and multiple requests share
// slotNewTicketSubWindow().
void OrvaneMainWindow::slotNewTicketForSymbol(QString symbol)
{
    slotNewTicketSubWindow(QStringList{symbol});
}

void OrvaneMainWindow::slotReplaceActiveChartInstrument(QString symbol)
{
    m_documents->setActiveChartSymbol(symbol);
}

void OrvaneMainWindow::slotReplaceActiveChartInterval(QString interval)
{
    m_documents->setActiveChartInterval(interval);
}

// The interval travels in the action's data(), not in its label, so an action used here must have
// its data set; without it an empty string is passed on. A null action is ignored.
void OrvaneMainWindow::setChartInterval(QAction *action)
{
    if (action)
        m_documents->setActiveChartInterval(action->data().toString());
}

// The signal reaches every connected receiver whatever the channel, so a receiver has to compare
// the channel number itself. linkInterval() works the same way.
void OrvaneMainWindow::linkSymbol(int channel, fx::ChartSymbol instrument)
{
    emit linkSymbolChanged(channel, instrument);
}

void OrvaneMainWindow::linkInterval(int channel, QString timeFrame)
{
    emit linkIntervalChanged(channel, timeFrame);
}

void OrvaneMainWindow::raiseWindow()
{
    raiseMainWindow(this);
}

// The shell is an optional service: when the pointer is null, the command does nothing.
void OrvaneMainWindow::on_actionNewWindow_triggered()
{
    if (IApplicationShell *shell = m_state.services.shell)
        shell->requestNewMainWindow();
}

// The slot takes no checked flag, so the switch depends on the state m_views finds, not on the
// action's tick.
void OrvaneMainWindow::on_actionFullScreen_triggered()
{
    m_views->toggleFullScreen();
}

void OrvaneMainWindow::on_actionFit_on_Screen_triggered()
{
    // A zero timer runs scale() once control is back in the event loop, after the present handler
    // has finished. With the workspace as receiver, the call is dropped if the workspace is
    // destroyed first.
    QTimer::singleShot(0, m_state.workspace, &WorkspaceWidget::scale);
}

void OrvaneMainWindow::on_actionScreenMode_triggered()
{
    m_views->toggleScreenMode();
}

// True means rows and false means columns; the two slots below fix that argument for callers that
// pass none.
void OrvaneMainWindow::layoutInRowsOrColumns(bool inRows)
{
    m_views->layoutInRowsOrColumns(inRows);
}

void OrvaneMainWindow::layoutInRows()
{
    m_views->layoutInRowsOrColumns(true);
}

void OrvaneMainWindow::layoutInColumns()
{
    m_views->layoutInRowsOrColumns(false);
}

void OrvaneMainWindow::slotAboutToShowViewMenu()
{
    // Read from the workspace just before the menu opens, so the tick is right even if the view
    // mode was changed by other means.
    m_ui->actionShowTabbed->setChecked(m_state.workspace->viewMode() == QMdiArea::TabbedView);
}

void OrvaneMainWindow::slotAboutToShowWindowMenu()
{
    m_views->aboutToShowWindowMenu();
}

void OrvaneMainWindow::slotAboutToShowWorkspaceMenu()
{
    m_views->aboutToShowWorkspaceMenu();
}

void OrvaneMainWindow::on_actionLibrarian_triggered()
{
    m_documents->showLibrarian();
}

void OrvaneMainWindow::on_actionInstallWatchlist_triggered()
{
    // The file lands in the watch-list folder; the watch-list documents read it from there.
    installWatchlist(m_state.services, this);
}

void OrvaneMainWindow::on_actionHistoricalQuotes_triggered()
{
    m_documents->showHistoricalQuotes();
}

void OrvaneMainWindow::on_actionNewNewsFeed_triggered()
{
    m_documents->newNewsFeed();
}

void OrvaneMainWindow::on_actionNew_Watch_List_triggered()
{
    m_documents->newWatchList();
}

void OrvaneMainWindow::on_actionBasketEntry_triggered()
{
    m_documents->showBasketEntry();
}

void OrvaneMainWindow::on_actionTradeAnalysis_triggered()
{
    m_documents->showTradeAnalysis();
}

void OrvaneMainWindow::on_actionReport_triggered()
{
    m_documents->showReport();
}

void OrvaneMainWindow::on_actionTradeBlotter_triggered()
{
    m_documents->showTradeBlotter();
}

void OrvaneMainWindow::on_actionNew_Script_triggered()
{
    m_documents->showScriptEditor();
}

void OrvaneMainWindow::on_actionNew_Spreadsheet_triggered()
{
    m_documents->showSpreadsheet();
}

void OrvaneMainWindow::on_actionChartEdit_triggered()
{
    m_documents->editActiveChart();
}

// Passes no symbol, unlike slotReplaceActiveChartInstrument(), so finding the new one is left to
// m_documents.
void OrvaneMainWindow::on_actionChangeChartSymbol_triggered()
{
    m_documents->changeActiveChartSymbol();
}

void OrvaneMainWindow::on_actionShowOutliner_triggered()
{
    m_views->toggleOutliner();
}

void OrvaneMainWindow::syncOutlinerChart()
{
    m_views->syncOutlinerChart();
}

void OrvaneMainWindow::syncOutlinerChartNow()
{
    m_views->syncOutlinerChartNow();
}

void OrvaneMainWindow::on_actionShowDataWindow_triggered()
{
    m_views->toggleDataWindow();
}

void OrvaneMainWindow::positionDataWindow()
{
    m_views->positionDataWindow();
}

void OrvaneMainWindow::deleteDataWindow()
{
    m_views->deleteDataWindow();
}

// sender() tells m_views which object reported the move, since pos alone doesn't say. Called
// directly, without a signal, it would pass null.
void OrvaneMainWindow::onCrossHairMoved(QPoint pos)
{
    m_views->showValuesAt(sender(), pos);
}
