#include "mainwindow/orvanemainwindow.h"

// Documents in the sub-window area, the default charts of a new workspace, and the hub through
// which documents link their symbol and interval by channel. The hub does not filter: every
// document hears every announcement, its own included, and acts only on its own channel.

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QToolBar>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/appcore.h"
#include "app/library/libraryinstall.h"
#include "app/library/librarywindow.h"
#include "app/settings/orvanesettings.h"
#include "app/workspace/autosaver.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/drawingtoolsets.h"
#include "broker/session/qforexconnect.h"
#include "marketdata/itradingsession.h"
#include "widgets/linksymbol.h"
#include "chart/qtachartchart.h"
#include "chart/qtachartdatawindow.h"
#include "chart/outliner/chartoutlinerwidget.h"
#include "marketdata/pricehistorymediator.h"
#include "mainwindow/orvanemainwindowform.h"
#include "news/rssfeedreaderwindow.h"
#include "reports/reportdownloaderdialog.h"
#include "reports/tradeanalysismainwindow.h"
#include "scripting/qtasheetwidget.h"
#include "scripting/scripteditormainwindow.h"
#include "scripting/scriptorvaneobject.h"
#include "scripting/spreadsheet.h"
#include "trading_gui/basketentrydialog.h"
#include "trading_gui/historicalquotesdialog.h"
#include "trading_gui/tradeblotterwidget.h"
#include "trading_gui/watchlistwidget.h"
#include "trading_gui/offerwidget.h"
#include "widgets/symboldialog.h"

namespace {
fx::DataFeed defaultDataFeed()
{
    if (cxdata::marketdata::PriceHistoryMediator *mediator = AppCore::priceHistoryMediator())
        return mediator->defaultDataFeed();
    return fx::DataFeed();
}

void showTopLevel(QWidget *widget)
{
    widget->show();
    widget->raise();
    widget->activateWindow();
}
} // namespace

QString OrvaneMainWindow::defaultSymbolForFeed(const QString &dataFeed)
{
    if (dataFeed == QLatin1String("FXCM"))
        return QStringLiteral("EUR/USD");
    if (dataFeed == QLatin1String("IEX"))
        return QStringLiteral("MSFT");
    if (dataFeed == QLatin1String("GDAX"))
        return QStringLiteral("BTC-USD");
    return QStringLiteral("EUR_USD");
}

QTAChartChart *OrvaneMainWindow::activeChart() const
{
    WorkspacePane *pane = m_workspace ? m_workspace->activePane() : nullptr;
    return pane ? qobject_cast<QTAChartChart *>(pane->widget()) : nullptr;
}

QTAChartChart *OrvaneMainWindow::createChartSubWindow(const fx::ChartSymbol &symbol, QString interval,
                                                      int symbolChannel, int intervalChannel)
{
    // The chart follows the session the build serves (the broker's or the crypto one).
    ITradingSession *session = AppCore::session();
    auto *chart = new QTAChartChart(session ? session : m_forexConnect, this);
    chart->setChartSymbol(symbol);
    if (interval.isEmpty())
        interval = QStringLiteral("m5");
    chart->setInterval(interval);
    if (symbolChannel != 0)
        chart->linkSymbol()->setChannel(symbolChannel);
    if (intervalChannel != 0)
        chart->setIntervalChannel(intervalChannel);
    if (m_toolsGroup)
        chart->slotSelectedToolBoxAction(m_toolsGroup->checkedAction());

    m_workspace->addSubWindow(chart)->show();

    if (m_toolsGroup)
        connect(m_toolsGroup, &QActionGroup::triggered, chart, &QTAChartChart::slotSelectedToolBoxAction);
    connect(chart, &QTAChartChart::selectionMade, this, &OrvaneMainWindow::createLineStudy);
    connect(chart, &QTAChartChart::selectionChanged, this, &OrvaneMainWindow::onPlotItemSelectionChanged);
    connect(chart->linkSymbol(), &LinkSymbol::symbolChanged, this, &OrvaneMainWindow::linkSymbol);
    connect(this, &OrvaneMainWindow::linkSymbolChanged, chart->linkSymbol(), &LinkSymbol::changeSymbol);
    connect(chart, &QTAChartChart::linkIntervalChanged, this, &OrvaneMainWindow::linkInterval);
    connect(this, &OrvaneMainWindow::linkIntervalChanged, chart, &QTAChartChart::linkInterval);
    // The pick's rubber band is drawn with the stroke the drawing will have.
    chart->setRubberBandPen(drawingPen());
    if (m_penToolSet)
        connect(m_penToolSet, &PenToolSet::penSelected, chart, &QTAChartChart::setRubberBandPen);
    if (AppCore *core = AppCore::instance())
        connect(core, &AppCore::themeChanged, chart, &QTAChartChart::slotSetTheme);
    connect(chart, &QTAChartChart::crossHairMoved, this, &OrvaneMainWindow::onCrossHairMoved);
    // Entry orders prepared on a chart open in the markets panel's order ticket.
    if (m_offerWidget)
        connect(chart, &QTAChartChart::newEntryStopLimitOrder, m_offerWidget, &OfferWidget::slotNewEntryStopLimitOrder);
    return chart;
}

QTAChartChart *OrvaneMainWindow::createChartSubWindow(const QString &symbol, const QString &interval,
                                                      int symbolChannel, int intervalChannel)
{
    return createChartSubWindow(fx::ChartSymbol(symbol, defaultDataFeed()), interval, symbolChannel,
                                intervalChannel);
}

void OrvaneMainWindow::createDefaultCharts(const QString &workspaceName)
{
    if (!workspaceModel() || workspaceModel()->workspaceExists(workspaceName))
        return;
    workspaceModel()->setActiveWorkspace(workspaceModel()->createWorkspace(workspaceName));
    const QString symbol = defaultSymbolForFeed(defaultDataFeed().name());
    for (const char *interval : {"H1", "m5", "m15"})
        createChartSubWindow(symbol, QString::fromLatin1(interval), 1, 0);
    m_ui->actionTiled->trigger();
    m_autosaver->triggerSave();
}

void OrvaneMainWindow::on_actionNewChart_triggered()
{
    const fx::DataFeed feed = defaultDataFeed();
    createChartSubWindow(fx::ChartSymbol(defaultSymbolForFeed(feed.name()), feed), QStringLiteral("m5"), 0, 0);
}

void OrvaneMainWindow::slotNewChartForSymbol(QString symbol)
{
    createChartSubWindow(symbol, QString(), 0, 0);
}

void OrvaneMainWindow::slotNewChartSubWindow(QStringList symbols)
{
    for (const QString &symbol : qAsConst(symbols))
        createChartSubWindow(symbol, QString(), 0, 0);
}

void OrvaneMainWindow::slotNewChartSubWindow2(QVector<fx::ChartSymbol> symbols)
{
    for (const fx::ChartSymbol &symbol : qAsConst(symbols))
        createChartSubWindow(symbol, QString(), 0, 0);
}

void OrvaneMainWindow::slotNewTicketForSymbol(QString symbol)
{
    slotNewTicketSubWindow(QStringList{symbol});
}

void OrvaneMainWindow::slotReplaceActiveChartInstrument(QString symbol)
{
    if (QTAChartChart *chart = activeChart())
        chart->setSymbol(symbol);
}

void OrvaneMainWindow::slotReplaceActiveChartInterval(QString interval)
{
    if (QTAChartChart *chart = activeChart())
        chart->setInterval(interval);
}

void OrvaneMainWindow::setChartInterval(QAction *action)
{
    QTAChartChart *chart = activeChart();
    if (chart && action)
        chart->setInterval(action->data().toString());
}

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
    raise();
    activateWindow();
}

void OrvaneMainWindow::on_actionNewWindow_triggered()
{
    AppCore::requestNewMainWindow();
}

void OrvaneMainWindow::on_actionFullScreen_triggered()
{
    const bool leaving = windowState() & Qt::WindowFullScreen;
    if (leaving)
        showNormal();
    else
        showFullScreen();
    const QString text = leaving ? tr("Enter Full Screen") : tr("Exit Full Screen");
    m_ui->actionFullScreen->setText(text);
    m_ui->actionFullScreen->setToolTip(text);
}

void OrvaneMainWindow::on_actionFit_on_Screen_triggered()
{
    QTimer::singleShot(0, m_workspace, &WorkspaceWidget::scale);
}

void OrvaneMainWindow::on_actionScreenMode_triggered()
{
    if (m_toolsBar->isVisible()) {
        for (QAction *action : {m_ui->actionMarkets, m_ui->actionTables}) {
            action->setProperty("wasVisible", action->isChecked());
            if (action->isChecked())
                action->setChecked(false);
        }
        m_ui->actionShow_Toolbar->setChecked(false);
        m_ui->actionShow_Format_Bar->setChecked(false);
    } else {
        m_ui->actionMarkets->setChecked(m_ui->actionMarkets->property("wasVisible").toBool());
        m_ui->actionTables->setChecked(m_ui->actionTables->property("wasVisible").toBool());
        m_ui->actionShow_Toolbar->setChecked(true);
        m_ui->actionShow_Format_Bar->setChecked(true);
    }
}

void OrvaneMainWindow::layoutInRowsOrColumns(bool inRows)
{
    bool ok = false;
    // One line at least: the area divides the panes by this count.
    const int count = QInputDialog::getInt(this, inRows ? tr("Arrange in Rows") : tr("Arrange in Columns"),
                                           inRows ? tr("Number of rows") : tr("Number of columns"), 2, 1, 99, 1,
                                           &ok, Qt::Sheet);
    if (ok && count >= 1)
        m_workspace->layoutInRowsOrColumns(count, inRows);
}

void OrvaneMainWindow::layoutInRows()
{
    layoutInRowsOrColumns(true);
}

void OrvaneMainWindow::layoutInColumns()
{
    layoutInRowsOrColumns(false);
}

void OrvaneMainWindow::slotAboutToShowViewMenu()
{
    m_ui->actionShowTabbed->setChecked(m_workspace->viewMode() == QMdiArea::TabbedView);
}

void OrvaneMainWindow::slotAboutToShowWindowMenu()
{
    QMenu *menu = m_ui->menuWindow;
    m_ui->actionShowDataWindow->setChecked(m_dataWindow && m_dataWindow->isVisible());
    m_ui->actionShowOutliner->setChecked(m_outliner && m_outliner->isVisible());
    QList<QAction *> actions = menu->actions();
    // The entries of the last showing go; those the menu made are deleted with their groups.
    while (!actions.isEmpty() && !actions.last()->isSeparator()) {
        QAction *action = actions.takeLast();
        menu->removeAction(action);
        if (action->parent() == menu)
            delete action;
    }
    // Newest first, as the facade lists them: the window just opened is the one sought most.
    const QList<QMainWindow *> windows = AppCore::mainWindows();
    for (QMainWindow *window : windows) {
        QAction *entry = menu->addAction(window->windowTitle());
        entry->setCheckable(true);
        auto *target = qobject_cast<OrvaneMainWindow *>(window);
        if (target)
            connect(entry, &QAction::triggered, target, &OrvaneMainWindow::raiseWindow);
        if (window != this)
            continue;
        auto *group = new QActionGroup(entry);
        WorkspacePane *active = m_workspace->activePane();
        for (WorkspacePane *pane : m_workspace->panes()) {
            QString title = pane->windowTitle();
            title.remove(QStringLiteral("[*]"));
            QAction *paneAction = menu->addAction(QStringLiteral("    ") + title);
            paneAction->setCheckable(true);
            group->addAction(paneAction);
            paneAction->setChecked(pane == active);
            // The pane may close while the menu's entry still exists.
            const QPointer<WorkspacePane> target = pane;
            connect(paneAction, &QAction::triggered, m_workspace, [this, target] {
                if (target)
                    m_workspace->setActiveSubWindow(target);
            });
        }
        entry->setChecked(true);
    }
    AutoAltKeyAccelerator::assign(menu);
}

void OrvaneMainWindow::slotAboutToShowWorkspaceMenu()
{
    QMenu *menu = m_ui->menuWorkspaces;
    menu->clear();
    menu->addAction(m_ui->actionWorkspacePrevious);
    menu->addAction(m_ui->actionWorkspaceNext);
    if (workspaceModel() && workspaceModel()->hasWorkspaces()) {
        menu->addSeparator();
        const QModelIndex root = workspaceModel()->rootIndex();
        for (int row = 0; row < workspaceModel()->rowCount(root); ++row) {
            const QModelIndex index = workspaceModel()->index(row, 0, root);
            QAction *action = menu->addAction(workspaceModel()->fileName(index));
            action->setData(workspaceModel()->filePath(index));
            action->setCheckable(true);
            action->setChecked(action->text() == workspaceModel()->activeWorkspaceName());
            connect(action, &QAction::triggered, this, &OrvaneMainWindow::slotSetWorkspace);
        }
    }
    menu->addSeparator();
    menu->addAction(m_ui->actionWorkspaceRevert);
    menu->addAction(m_ui->actionWorkspaceNew);
    menu->addAction(m_ui->actionManageWorkspaces);
    AutoAltKeyAccelerator::assign(menu);
}

void OrvaneMainWindow::on_actionLibrarian_triggered()
{
    auto *library = new LibraryWindow(this);
    library->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(library);
}

void OrvaneMainWindow::on_actionInstallWatchlist_triggered()
{
    // The file lands in the watch-list folder; the watch-list documents read it from there.
    installWatchlist(this);
}

void OrvaneMainWindow::on_actionHistoricalQuotes_triggered()
{
    // The download goes through the mediator's default feed; only the broker's session has
    // tables and accounts to offer the dialog.
    QForexConnect *session = AppCore::brokerType() == BrokerType::Fxcm ? m_forexConnect : nullptr;
    auto *dialog = new HistoricalQuotesDialog(session, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(dialog);
}

RssFeedReaderWindow *OrvaneMainWindow::createNewsFeedPane()
{
    auto *news = new RssFeedReaderWindow;
    WorkspacePane *pane = m_workspace->addSubWindow(news);
    pane->setWindowFlags(pane->windowFlags() | Qt::WindowShadeButtonHint);
    return news;
}

void OrvaneMainWindow::on_actionNewNewsFeed_triggered()
{
    createNewsFeedPane()->parentWidget()->show();
}

WatchListWidget *OrvaneMainWindow::createWatchListPane()
{
    auto *watchList = new WatchListWidget(m_forexConnect, nullptr);
    m_workspace->addSubWindow(watchList);
    connect(watchList, &WatchListWidget::showChartForSymbolsRequested, this, &OrvaneMainWindow::slotNewChartSubWindow);
    connect(watchList, &WatchListWidget::showTicketsForSymbolsRequested, this,
            &OrvaneMainWindow::slotNewTicketSubWindow);
    connect(watchList->linkSymbol(), &LinkSymbol::symbolChanged, this, &OrvaneMainWindow::linkSymbol);
    connect(this, &OrvaneMainWindow::linkSymbolChanged, watchList->linkSymbol(), &LinkSymbol::changeSymbol);
    return watchList;
}

void OrvaneMainWindow::on_actionNew_Watch_List_triggered()
{
    if (!m_forexConnect)
        return;
    createWatchListPane()->parentWidget()->show();
}

void OrvaneMainWindow::on_actionBasketEntry_triggered()
{
    if (!m_forexConnect)
        return;
    auto *dialog = new BasketEntryDialog(m_forexConnect, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(dialog);
}

void OrvaneMainWindow::on_actionTradeAnalysis_triggered()
{
    // A window of its own with its own statement, not a document of the workspace.
    auto *window = new TradeAnalysisMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(window);
}

void OrvaneMainWindow::on_actionReport_triggered()
{
    auto *dialog = new ReportDownloaderDialog(m_forexConnect, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(dialog);
}

void OrvaneMainWindow::on_actionTradeBlotter_triggered()
{
    if (!m_forexConnect)
        return;
    // A new window each time, not a document of the workspace; it deletes itself when closed.
    auto *blotter = new TradeBlotterWidget(m_forexConnect, nullptr);
    blotter->setWindowFlags(Qt::Window);
    showTopLevel(blotter);
}

void OrvaneMainWindow::on_actionNew_Script_triggered()
{
    // Every trigger opens another window; it deletes itself when closed.
    showTopLevel(new ScriptEditorMainWindow(m_forexConnect));
}

void OrvaneMainWindow::on_actionNew_Spreadsheet_triggered()
{
    // A window of its own, like the script editor; its engine gets the application globals
    // (a sheet's debug output goes nowhere).
    auto *window = new QTASheetWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    installApplicationGlobals(window->sheet()->engine(), m_forexConnect);
    showTopLevel(window);
}

void OrvaneMainWindow::on_actionChartEdit_triggered()
{
    QTAChartChart *chart = activeChart();
    if (!chart)
        return;
    // Bound to the chart it is made for, and gone with it.
    auto *dialog = new QtaChartEditDialog(chart);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(dialog);
}

// The broker's symbol search, bound to the active chart: a pick changes that chart's symbol,
// and the dialog goes when the chart does.
void OrvaneMainWindow::on_actionChangeChartSymbol_triggered()
{
    QTAChartChart *chart = activeChart();
    const BrokerWidgetFactoryPtr factory = AppCore::brokerWidgetFactory();
    if (!chart || !factory)
        return;
    QDialog *dialog = factory->createSymbolDialog(this);
    if (!dialog)
        return;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (auto *symbolDialog = qobject_cast<SymbolDialog *>(dialog))
        connect(symbolDialog, &SymbolDialog::symbolSelected, chart, &QTAChartChart::setChartSymbol);
    connect(chart, &QObject::destroyed, dialog, &QDialog::reject);
    showTopLevel(dialog);
}

// One outliner per window, a tool window that follows the active chart; the command toggles it.
void OrvaneMainWindow::on_actionShowOutliner_triggered()
{
    if (m_outliner && m_outliner->isVisible()) {
        m_outliner->deleteLater();
        m_outliner.clear();
        return;
    }
    if (!m_outliner) {
        m_outliner = new ChartOutlinerWidget(this);
        m_outliner->setAttribute(Qt::WA_DeleteOnClose);
    }
    QTimer::singleShot(0, this, &OrvaneMainWindow::syncOutlinerChartNow);
    m_outliner->show();
    m_outliner->raise();
    m_outliner->activateWindow();
}

void OrvaneMainWindow::syncOutlinerChart()
{
    if (m_outliner)
        QTimer::singleShot(0, this, &OrvaneMainWindow::syncOutlinerChartNow);
}

void OrvaneMainWindow::syncOutlinerChartNow()
{
    if (auto *outliner = qobject_cast<ChartOutlinerWidget *>(m_outliner.data()))
        outliner->setChart(activeChart());
}

void OrvaneMainWindow::on_actionShowDataWindow_triggered()
{
    if (!m_dataWindow) {
        m_dataWindow = new QtaChartDataWindow(this);
        m_dataWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    if (m_dataWindow->isVisible()) {
        m_dataWindow->hide();
        deleteDataWindow();
        return;
    }
    connect(m_dataWindow, &QDialog::finished, this, &OrvaneMainWindow::deleteDataWindow);
    positionDataWindow();
    m_dataWindow->show();
}

void OrvaneMainWindow::positionDataWindow()
{
    if (!m_dataWindow)
        return;
    const QPoint corner = m_workspace->mapToGlobal(QPoint(0, 0));
    m_dataWindow->move(corner + QPoint(m_dataWindow->width(), m_dataWindow->height()));
}

void OrvaneMainWindow::deleteDataWindow()
{
    if (!m_dataWindow)
        return;
    m_dataWindow->deleteLater();
    m_dataWindow = nullptr;
}

void OrvaneMainWindow::onCrossHairMoved(QPoint pos)
{
    auto *chart = qobject_cast<QTAChartChart *>(sender());
    if (m_dataWindow && chart)
        m_dataWindow->setValues(chart->valuesAt(pos));
}
