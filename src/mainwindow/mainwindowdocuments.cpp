/*
 * Creates the workspace's documents and the separate tool windows, and applies commands to the
 * active chart. Charts are configured first, then put into the workspace and shown, and only then
 * announced through linkAdded and chartAdded. Watch lists, news feeds and mini tickets are made by
 * a create method that leaves the pane hidden, and a matching new method shows it. Entry orders
 * from charts and tickets go to the markets panel, if there is one at the time the document is
 * made. Requests from a watch list come back here to open more charts and tickets.
 */
#include "mainwindow/mainwindowdocuments.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>

#include "app/facade/appservices.h"
#include "app/facade/iapplicationshell.h"
#include "app/library/librarywindow.h"
#include "app/workspace/autosaver.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "broker/session/qforexconnect.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/drawingtoolsets.h"
#include "chart/qtachartchart.h"
#include "mainwindow/mainwindowdocks.h"
#include "mainwindow/mainwindowstate.h"
#include "marketdata/itradingsession.h"
#include "marketdata/pricehistorymediator.h"
#include "news/rssfeedreaderwindow.h"
#include "reports/reportdownloaderdialog.h"
#include "reports/tradeanalysismainwindow.h"
#include "scripting/qtasheetwidget.h"
#include "scripting/scripteditormainwindow.h"
#include "trading_gui/basketentrydialog.h"
#include "trading_gui/historicalquotesdialog.h"
#include "trading_gui/miniorderticket.h"
#include "trading_gui/offerwidget.h"
#include "trading_gui/orderticketwidget.h"
#include "trading_gui/tradeblotterwidget.h"
#include "trading_gui/watchlistwidget.h"
#include "widgets/linksymbol.h"
#include "widgets/symboldialog.h"

namespace {
// The symbol a new chart starts with, chosen by the default data feed's name.
QString defaultSymbolForFeed(const QString &dataFeed)
{
    // The comparison is exact and case-sensitive, and each feed gets a symbol in its own notation:
    // a slash, a plain ticker or a hyphen. Any other name falls through to the underscore form at
    // the end.
    if (dataFeed == QLatin1String("FXCM"))
        return QStringLiteral("EUR/USD");
    if (dataFeed == QLatin1String("IEX"))
        return QStringLiteral("MSFT");
    if (dataFeed == QLatin1String("GDAX"))
        return QStringLiteral("BTC-USD");
    return QStringLiteral("EUR_USD");
}

fx::DataFeed defaultDataFeed(const AppServices &services)
{
    // Without a price history the caller gets a default-constructed feed, whose name then goes
    // through the same symbol choice as any other.
    if (cxdata::marketdata::PriceHistoryMediator *mediator = services.priceHistory)
        return mediator->defaultDataFeed();
    return fx::DataFeed();
}

void showTopLevel(QWidget *widget)
{
    // Showing alone need not bring a window to the front or give it the keyboard, so both are
    // asked for as well.
    widget->show();
    widget->raise();
    widget->activateWindow();
}
} // namespace

// The state is held by reference and must outlive this object. The form struct is copied, but the
// action in it still belongs to the window's form.
MainWindowDocuments::MainWindowDocuments(MainWindowState &state, const Form &form, MainWindowDocks *docks,
                                         QObject *parent)
    : QObject(parent),
      m_state(state),
      m_form(form),
      m_docks(docks)
{
}

QTAChartChart *MainWindowDocuments::activeChart() const
{
    return m_state.activeChart();
}

// The other createChart and all the chart commands end here, so wiring added here reaches every
// chart this class makes. The returned chart is already shown and owned by its pane's side of the
// workspace, not by the caller.
QTAChartChart *MainWindowDocuments::createChart(const fx::ChartSymbol &symbol, QString interval, int symbolChannel,
                                                int intervalChannel)
{
    // The chart follows the session the build serves (the broker's or the crypto one).
    ITradingSession *session = m_state.services.session;
    // With no session set, the chart falls back to the broker connection.
    auto *chart = new QTAChartChart(m_state.services, session ? session : m_state.forexConnect, m_state.window);
    chart->setChartSymbol(symbol);
    // Callers without a preference, such as newCharts, pass an empty interval and get five-minute
    // charts.
    if (interval.isEmpty())
        interval = QStringLiteral("m5");
    chart->setInterval(interval);
    // Channel 0 means the caller asks for no channel, so the chart keeps the one it was
    // constructed with. The same holds for the interval channel below.
    if (symbolChannel != 0)
        chart->linkSymbol()->setChannel(symbolChannel);
    if (intervalChannel != 0)
        chart->setIntervalChannel(intervalChannel);
    QActionGroup *tools = m_state.toolsGroup;
    // The new chart has missed earlier tool changes, so it is told the current tool once here. The
    // connection made further down covers later changes.
    if (tools)
        chart->slotSelectedToolBoxAction(tools->checkedAction());

    m_state.workspace->addSubWindow(chart)->show();

    if (tools)
        connect(tools, &QActionGroup::triggered, chart, &QTAChartChart::slotSelectedToolBoxAction);
    emit linkAdded(chart->linkSymbol());
    emit chartAdded(chart);
    // Only later theme changes arrive through this connection; it does not send the current theme.
    if (IApplicationShell *shell = m_state.services.shell)
        connect(shell, &IApplicationShell::themeChanged, chart, &QTAChartChart::slotSetTheme);
    // Entry orders prepared on a chart open in the markets panel's order ticket.
    if (OfferWidget *markets = m_docks->marketsPanel())
        connect(chart, &QTAChartChart::newEntryStopLimitOrder, markets, &OfferWidget::slotNewEntryStopLimitOrder);
    return chart;
}

QTAChartChart *MainWindowDocuments::createChart(const QString &symbol, const QString &interval, int symbolChannel,
                                                int intervalChannel)
{
    // A bare symbol carries no feed, so it is paired with the default one before the full overload
    // runs.
    return createChart(fx::ChartSymbol(symbol, defaultDataFeed(m_state.services)), interval, symbolChannel, intervalChannel);
}

void MainWindowDocuments::createDefaultCharts()
{
    const QString symbol = defaultSymbolForFeed(defaultDataFeed(m_state.services).name());
    // All three charts share symbol channel 1, so they are linked by symbol, while interval
    // channel 0 leaves each free to keep its own interval.
    for (const char *interval : {"H1", "m5", "m15"})
        createChart(symbol, QString::fromLatin1(interval), 1, 0);
    // Tiling comes last because it has to arrange all three panes.
    m_form.actionTiled->trigger();
}

void MainWindowDocuments::newChart()
{
    const fx::DataFeed feed = defaultDataFeed(m_state.services);
    createChart(fx::ChartSymbol(defaultSymbolForFeed(feed.name()), feed), QStringLiteral("m5"),
                0, 0);
}

void MainWindowDocuments::newCharts(const QStringList &symbols)
{
    // Each entry opens its own chart, so a repeated symbol gives two charts and an empty list
    // gives none. The empty interval becomes m5 in createChart.
    for (const QString &symbol : symbols)
        createChart(symbol, QString(), 0, 0);
}

void MainWindowDocuments::newCharts(const QVector<fx::ChartSymbol> &symbols)
{
    for (const fx::ChartSymbol &symbol : symbols)
        createChart(symbol, QString(), 0, 0);
}

void MainWindowDocuments::setActiveChartSymbol(const QString &symbol)
{
    if (QTAChartChart *chart = activeChart())
        chart->setSymbol(symbol);
}

void MainWindowDocuments::setActiveChartInterval(const QString &interval)
{
    if (QTAChartChart *chart = activeChart())
        chart->setInterval(interval);
}

void MainWindowDocuments::editActiveChart()
{
    QTAChartChart *chart = activeChart();
    if (!chart)
        return;
    // Bound to the chart it is made for, and gone with it.
    auto *dialog = new QtaChartEditDialog(chart);
    // The chart is the dialog's parent, so the dialog dies with the chart; this attribute also
    // frees it when the user closes it first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(dialog);
}

void MainWindowDocuments::changeActiveChartSymbol()
{
    // The chart is taken once, when the dialog opens. Activating another pane afterwards does not
    // redirect the chosen symbol.
    QTAChartChart *chart = activeChart();
    const BrokerWidgetFactoryPtr factory = m_state.services.widgetFactory;
    if (!chart || !factory)
        return;
    QDialog *dialog = factory->createSymbolDialog(m_state.window);
    if (!dialog)
        return;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The factory returns a plain QDialog. Only a SymbolDialog has the signal to connect; another
    // kind of dialog is shown without this wiring.
    if (auto *symbolDialog = qobject_cast<SymbolDialog *>(dialog))
        connect(symbolDialog, &SymbolDialog::symbolSelected, chart, &QTAChartChart::setChartSymbol);
    // The dialog's parent is the window, not the chart, so the chart's destruction has to dismiss
    // it explicitly.
    connect(chart, &QObject::destroyed, dialog, &QDialog::reject);
    showTopLevel(dialog);
}

RssFeedReaderWindow *MainWindowDocuments::createNewsFeedPane()
{
    auto *news = new RssFeedReaderWindow(m_state.services);
    WorkspacePane *pane = m_state.workspace->addSubWindow(news);
    // Qt hides a widget when its window flags are set, so this is done before the caller shows the
    // pane.
    pane->setWindowFlags(pane->windowFlags() | Qt::WindowShadeButtonHint);
    return news;
}

void MainWindowDocuments::newNewsFeed()
{
    // The widget's direct parent is its pane, and it is the pane that has to be shown. The watch
    // list and ticket commands rely on the same parentage.
    createNewsFeedPane()->parentWidget()->show();
}

WatchListWidget *MainWindowDocuments::createWatchListPane()
{
    auto *watchList = new WatchListWidget(m_state.services, m_state.forexConnect, nullptr);
    m_state.workspace->addSubWindow(watchList);
    // The lambda picks the string overload, so these charts open on the default feed at the
    // default interval.
    connect(watchList, &WatchListWidget::showChartForSymbolsRequested, this,
            [this](const QStringList &symbols) { newCharts(symbols); });
    connect(watchList, &WatchListWidget::showTicketsForSymbolsRequested, this,
            [this](const QStringList &symbols) { newTickets(symbols); });
    emit linkAdded(watchList->linkSymbol());
    return watchList;
}

void MainWindowDocuments::newWatchList()
{
    // The check sits in the command only; createWatchListPane passes the connection on as it is.
    if (!m_state.forexConnect)
        return;
    createWatchListPane()->parentWidget()->show();
}

MiniOrderTicket *MainWindowDocuments::createMiniTicketPane()
{
    // Unlike the other documents, a ticket gets its pane made by hand, so that it can exist and be
    // filled before the workspace knows of it.
    auto *pane = new WorkspacePane(m_state.window, Qt::WindowStaysOnTopHint);
    // The area's fit moves a ticket but keeps its size: it is laid out for its controls.
    pane->setProperty("DontAutoScale", true);
    pane->setAttribute(Qt::WA_DeleteOnClose);
    auto *ticket = new MiniOrderTicket(m_state.services.widgetFactory, m_state.forexConnect, pane);
    pane->setWidget(ticket);
    emit linkAdded(ticket->linkSymbol());
    if (OfferWidget *markets = m_docks->marketsPanel())
        connect(ticket, &MiniOrderTicket::newEntryStopLimitOrder, markets, &OfferWidget::slotNewEntryStopLimitOrder);
    return ticket;
}

void MainWindowDocuments::addMiniTicketPane(MiniOrderTicket *ticket)
{
    // This relies on createMiniTicketPane having made the pane the ticket's direct parent; do not
    // wrap the ticket in another widget.
    auto *pane = qobject_cast<WorkspacePane *>(ticket->parentWidget());
    m_state.workspace->addSubWindow(pane);
    // The maximize button is removed and the rest of the flags are kept. Setting flags hides a
    // widget in Qt, so callers show the pane after this call.
    pane->setWindowFlags((pane->windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowShadeButtonHint
                         | Qt::WindowStaysOnTopHint);
}

void MainWindowDocuments::newTicket()
{
    // The active chart is read before the ticket's pane joins the workspace, so the new pane
    // cannot affect which chart counts as active.
    QTAChartChart *chart = activeChart();
    MiniOrderTicket *ticket = createMiniTicketPane();
    addMiniTicketPane(ticket);
    // Without an active chart the ticket still opens, with whatever symbol it starts with.
    if (chart)
        ticket->setCurrentSymbol(chart->symbol());
    ticket->parentWidget()->show();
}

void MainWindowDocuments::newTickets(const QStringList &symbols)
{
    for (const QString &symbol : symbols) {
        MiniOrderTicket *ticket = createMiniTicketPane();
        ticket->setCurrentSymbol(symbol);
        addMiniTicketPane(ticket);
        ticket->parentWidget()->show();
    }
}

void MainWindowDocuments::newOrderEntry()
{
    auto *ticket = new OrderTicketWidget(m_state.services.widgetFactory, m_state.forexConnect, m_state.window);
    // The widget has the main window as its parent, so without a window flag it would be drawn
    // inside it rather than as a dialog of its own.
    ticket->setWindowFlags(Qt::Dialog);
    ticket->setAttribute(Qt::WA_DeleteOnClose);
    // The symbol is passed together with the chart's feed here, while the mini ticket takes the
    // symbol text alone.
    if (QTAChartChart *chart = activeChart())
        ticket->setChartSymbol(fx::ChartSymbol(chart->symbol(), chart->dataFeed()));
    showTopLevel(ticket);
}

void MainWindowDocuments::showLibrarian()
{
    auto *library = new LibraryWindow(m_state.services, m_state.window);
    library->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(library);
}

void MainWindowDocuments::showHistoricalQuotes()
{
    // The download goes through the mediator's default feed; only the broker's session has
    // tables and accounts to offer the dialog.
    QForexConnect *session = m_state.services.capabilities.testFlag(cxdata::BrokerCapability::BrokerAccounts) ? m_state.forexConnect : nullptr;
    auto *dialog = new HistoricalQuotesDialog(m_state.services, session, m_state.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(dialog);
}

void MainWindowDocuments::showBasketEntry()
{
    if (!m_state.forexConnect)
        return;
    auto *dialog = new BasketEntryDialog(m_state.services, m_state.forexConnect, m_state.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(dialog);
}

void MainWindowDocuments::showTradeAnalysis()
{
    // A window of its own with its own statement, not a document of the workspace.
    auto *window = new TradeAnalysisMainWindow(m_state.services);
    // The window has no parent to delete it, so closing it is what frees it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(window);
}

void MainWindowDocuments::showReport()
{
    auto *dialog = new ReportDownloaderDialog(m_state.forexConnect, m_state.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showTopLevel(dialog);
}

void MainWindowDocuments::showTradeBlotter()
{
    if (!m_state.forexConnect)
        return;
    // A new window each time, not a document of the workspace; it deletes itself when closed.
    auto *blotter = new TradeBlotterWidget(m_state.services.widgetFactory, m_state.forexConnect, nullptr);
    blotter->setWindowFlags(Qt::Window);
    showTopLevel(blotter);
}

void MainWindowDocuments::showSpreadsheet()
{
    // A window of its own, like the script editor; its engine gets the application globals
    // (a sheet's debug output goes nowhere; what the broker answers to its orders is said in it).
    auto *window = new QTASheetWidget(m_state.services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The globals are installed before the window is shown, so the sheet is not usable without
    // them.
    window->installGlobals(m_state.forexConnect);
    showTopLevel(window);
}

void MainWindowDocuments::showScriptEditor()
{
    // Every trigger opens another window; it deletes itself when closed.
    showTopLevel(new ScriptEditorMainWindow(m_state.services, m_state.chartsHost, m_state.forexConnect));
}
