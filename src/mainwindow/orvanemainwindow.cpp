/*
 * Assembles one main window and passes signals between its parts. The constructor fills m_state,
 * which the helper objects share by reference, builds the widgets and joins the signals of the
 * helpers, the broker session and the settings to the window's slots. New documents are announced
 * by the documents concern and connected here, so that symbol and interval links run through the
 * window. The first workspace is opened later, by delayedInitialize, when the event loop runs.
 * Closing saves the workspace, and the last window also writes the settings.
 */
#include "mainwindow/orvanemainwindow.h"

// Construction, the widget tree, the tables dock, the broker commands and the window's events.
// The construction order matters: the form exists before the concerns are built, since each
// is handed its own actions and menus of it, and before anything touches an action; the tables
// dock before the settings that show or hide it, and the status bar before the first session
// state is shown.

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalMapper>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/applicationtitle.h"
#include "app/facade/appservices.h"
#include "app/facade/iapplicationshell.h"
#include "app/log/logitemmodel.h"
#include "app/log/logviewwidget.h"
#include "app/settings/orvanesettings.h"
#include "app/workspace/autosaver.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "broker/session/qforexconnect.h"
#include "chart/drawingtoolsets.h"
#include "chart/qtachartchart.h"
#include "core/clock.h"
#include "mainwindow/mainwindowdocks.h"
#include "mainwindow/mainwindowtemplates.h"
#include "mainwindow/mainwindowviews.h"
#include "mainwindow/mainwindowdocuments.h"
#include "mainwindow/mainwindowdrawing.h"
#include "mainwindow/mainwindowmenus.h"
#include "mainwindow/mainwindowprint.h"
#include "mainwindow/mainwindowstatusbar.h"
#include "mainwindow/mainwindowstudies.h"
#include "mainwindow/mainwindowworkspaces.h"
#include "mainwindow/orvanemainwindowform.h"
#include "marketdata/itradingsession.h"
#include "studies/pricealertmodel.h"
#include "trading_gui/accounttablewidget.h"
#include "trading_gui/changepassworddialog.h"
#include "trading_gui/closedtradetablewidget.h"
#include "trading_gui/logindialog.h"
#include "trading_gui/offerwidget.h"
#include "trading_gui/ordertablewidget.h"
#include "scripting/studyhost/studyhost.h"
#include "trading_gui/summarytablewidget.h"
#include "trading_gui/symbolsubscriptionwindow.h"
#include "trading_gui/tabwidget.h"
#include "trading_gui/tradetablewidget.h"
#include "widgets/linksymbol.h"

namespace {
// A static inside the function is made on first use, so it does not depend on the start order of
// other statics. The reference lets setProductName assign to it; the name is shared by all windows
// of the program.
QString &storedProductName()
{
    static QString name;
    return name;
}

// Decided by the QuotesOnly capability alone, not by the kind of session object.
bool isCrypto(const AppServices &services)
{
    return services.capabilities.testFlag(cxdata::BrokerCapability::QuotesOnly);
}

// Each concern is handed the entries of the form it works on, and nothing else of it.
MainWindowStatusBar::Form statusBarForm(const Ui_OrvaneMainWindow &ui)
{
    // Only pointers are copied, so setupUi must have filled the form before any of these functions
    // is called.
    MainWindowStatusBar::Form form;
    form.actionLogin = ui.actionLogin;
    form.actionLogout = ui.actionLogout;
    form.actionChange_Password = ui.actionChange_Password;
    form.actionLayoutLock = ui.actionLayoutLock;
    form.actionScreenMode = ui.actionScreenMode;
    return form;
}

MainWindowStudies::Form studiesForm(const Ui_OrvaneMainWindow &ui)
{
    MainWindowStudies::Form form;
    form.menuIndicators = ui.menuIndicators;
    form.menuCustomStudies = ui.menuCustomStudies;
    form.menuScripts = ui.menuScripts;
    form.actionRun_Script = ui.actionRun_Script;
    return form;
}

MainWindowTemplates::Form templatesForm(const Ui_OrvaneMainWindow &ui)
{
    MainWindowTemplates::Form form;
    form.menuStudyTemplate = ui.menuStudyTemplate;
    form.actionSave_Template = ui.actionSave_Template;
    form.actionLoad_Template = ui.actionLoad_Template;
    return form;
}

MainWindowDocuments::Form documentsForm(const Ui_OrvaneMainWindow &ui)
{
    MainWindowDocuments::Form form;
    form.actionTiled = ui.actionTiled;
    return form;
}

MainWindowWorkspaces::Form workspacesForm(const Ui_OrvaneMainWindow &ui)
{
    MainWindowWorkspaces::Form form;
    // The views concern is handed this menu as well: it fills the menu, while the workspaces
    // concern hangs it on the switcher button.
    form.menuWorkspaces = ui.menuWorkspaces;
    form.actionWorkspaceRevert = ui.actionWorkspaceRevert;
    return form;
}

MainWindowViews::Form viewsForm(const Ui_OrvaneMainWindow &ui)
{
    // An entry not copied here stays null in the concern, so a new member of the struct needs its
    // line below.
    MainWindowViews::Form form;
    form.actionFullScreen = ui.actionFullScreen;
    form.actionMarkets = ui.actionMarkets;
    form.actionTables = ui.actionTables;
    form.actionShow_Toolbar = ui.actionShow_Toolbar;
    form.actionShow_Format_Bar = ui.actionShow_Format_Bar;
    form.menuWindow = ui.menuWindow;
    form.actionShowDataWindow = ui.actionShowDataWindow;
    form.actionShowOutliner = ui.actionShowOutliner;
    form.menuWorkspaces = ui.menuWorkspaces;
    form.actionWorkspacePrevious = ui.actionWorkspacePrevious;
    form.actionWorkspaceNext = ui.actionWorkspaceNext;
    // Shared with the workspaces concern, which sets its text to the active workspace, while the
    // views concern lists it in the menu.
    form.actionWorkspaceRevert = ui.actionWorkspaceRevert;
    form.actionWorkspaceNew = ui.actionWorkspaceNew;
    form.actionManageWorkspaces = ui.actionManageWorkspaces;
    return form;
}

MainWindowDrawing::Form drawingForm(const Ui_OrvaneMainWindow &ui)
{
    MainWindowDrawing::Form form;
    form.actionHandTool = ui.actionHandTool;
    return form;
}

MainWindowMenus::Form menusForm(const Ui_OrvaneMainWindow &ui)
{
    MainWindowMenus::Form form;
    form.actionCut = ui.actionCut;
    form.actionCopy = ui.actionCopy;
    form.actionPaste = ui.actionPaste;
    form.actionDelete = ui.actionDelete;
    form.actionSelectAll = ui.actionSelectAll;
    form.actionDuplicate = ui.actionDuplicate;
    form.actionDeselect = ui.actionDeselect;
    form.menuInterval = ui.menuInterval;
    return form;
}
} // namespace

// forexConnect may be null, in which case the commands that trade through the broker stay disabled
// and its signals are not connected. The form and the two mappers are made without a parent, so
// the destructor deletes them; the concerns are given the window as theirs.
OrvaneMainWindow::OrvaneMainWindow(const AppServices &services, QForexConnect *forexConnect, QWidget *parent)
    : QMainWindow(parent),
      m_ui(new Ui_OrvaneMainWindow),
      m_chartTypeMapper(new QSignalMapper),
      m_studyMapper(new QSignalMapper)
{
    // Filled before the concerns are built, because they take the state by reference and may use
    // it in their constructors.
    m_state.services = services;
    m_state.window = this;
    m_state.forexConnect = forexConnect;
    // The window's own menus are built here (the custom studies among them), and what that
    // logs must reach the program's log, not a stand-in that setLog replaces afterwards.
    m_state.log = services.log ? services.log : QSharedPointer<kestal::Log>::create();
    m_state.chartsHost = new StudyHost(this);
    m_state.readerHost = new StudyHost(this);
    m_state.chartsHost->setLog(m_state.log);
    m_state.readerHost->setLog(m_state.log);
    m_state.autosaver = new Autosaver(this);
    m_ui->setupUi(this);
    m_docks = new MainWindowDocks(m_state, this);
    m_status = new MainWindowStatusBar(m_state, statusBarForm(*m_ui), this);
    // The order follows the arguments: templates need the studies, documents the docks, workspaces
    // the documents and templates, print and views the workspaces, and menus the drawing concern.
    // Moving one above what it needs would hand it a pointer not yet set.
    m_studies = new MainWindowStudies(m_state, studiesForm(*m_ui), this);
    m_templates = new MainWindowTemplates(m_state, templatesForm(*m_ui), m_studies, this);
    m_documents = new MainWindowDocuments(m_state, documentsForm(*m_ui), m_docks, this);
    m_workspaces = new MainWindowWorkspaces(m_state, workspacesForm(*m_ui), m_documents, m_templates, this);
    m_print = new MainWindowPrint(m_state, m_workspaces, this);
    m_views = new MainWindowViews(m_state, viewsForm(*m_ui), m_workspaces, this);
    m_drawing = new MainWindowDrawing(m_state, drawingForm(*m_ui), this);
    m_menus = new MainWindowMenus(m_state, menusForm(*m_ui), m_drawing, this);
    // Connected before the widgets, menus and settings are set up, so that what the concerns emit
    // during those steps is heard.
    connectConcerns();
    // Registered under these names so that Qt can carry the types in queued connections and look
    // them up by name.
    qRegisterMetaType<fx::ChartSymbol>("fx::ChartSymbol");
    qRegisterMetaType<QVector<fx::ChartSymbol>>("QVector<fx::ChartSymbol>");
    qRegisterMetaType<QWidget *>("QWidget*");

    // Closing the window destroys it, so nobody may keep using a plain pointer to it after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(applicationTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/orvane.png")));
    for (QMenu *menu : {m_ui->menuFile, m_ui->menuEdit, m_ui->menuView, m_ui->menuScripts, m_ui->menuChart,
                        m_ui->menuInterval, m_ui->menuIndicators, m_ui->menuDrawing, m_ui->menuTechnical_Tools,
                        m_ui->menuWindow, m_ui->menuHelp})
        menu->setTearOffEnabled(true);

    // Wider screens leave more room, so the floor narrows with the physical resolution.
    const double dpi = screen() ? screen()->physicalDotsPerInchX() : 96.0;
    // At 96 dots per inch, 96 * 48 / 160 is 28.8, rounded to 29, which gives a minimum width of
    // 771. At 160 it is 48, which gives 752.
    setMinimumSize(800 - int(std::round(dpi * 48.0 / 160.0)), 600);

    // Sets m_state.workspace, the tabs and the toolbars, which the steps after it use without a
    // null check. The tabs are added without titles, so retranslateDocks follows at once.
    buildWidgetTree();
    retranslateDocks();
    m_state.workspace->setBackground(QBrush(colorScheme().color(8)));
    connect(m_state.workspace, &WorkspaceWidget::paneActivated, this, &OrvaneMainWindow::updateActions);
    connectWorkspaceActions();
    connect(m_ui->actionStatusBar, &QAction::triggered, statusBar(), &QStatusBar::setVisible);
    setupShortcuts();
    addApplicationActions();
    loadDocumentPlugins();
    setupToolBars();
    setupTables();
    readSettings();
    updateWindowTitle(QString());
    initWorkspaceSwitcher();
    connectMenus();
    setupStatusBar();
    // Done after readSettings, so the bar starts hidden whatever that call did with the toolbars.
    m_commandsBar->hide();

    // With this context the shortcut works only while a widget that holds the action has the
    // focus, instead of taking the key in the whole window.
    m_ui->actionClose->setShortcutContext(Qt::WidgetShortcut);
    m_ui->actionReset_Scales->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_0));
    for (QAction *action : {m_ui->actionMoving_Average, m_ui->actionStochastic_Oscillator, m_ui->actionMACD,
                            m_ui->actionRelativeStrengthIndex, m_ui->actionEquiVolume_Chart, m_ui->actionKagi_Chart,
                            m_ui->actionThreeLineBreak_Chart, m_ui->actionPointAndFigure_Chart,
                            m_ui->actionRenko_Chart})
        action->setVisible(false);
    m_ui->actionNewWeb->setEnabled(false);
    // The document commands start off; each is switched on below when the build has what it needs.
    for (QAction *action : {m_ui->actionNew_Watch_List, m_ui->actionNew_Ticket,
                            m_ui->actionTradeBlotter,
                            m_ui->actionBasketEntry, m_ui->actionNewOrderEntry, m_ui->actionNew_Script,
                            m_ui->actionChangeChartSymbol})
        action->setEnabled(false);
    // The symbol search is the broker widget factory's, there for every broker type.
    m_ui->actionChangeChartSymbol->setEnabled(true);
    // The blotter gathers the broker's tables: there whenever the build has the broker.
    m_ui->actionTradeBlotter->setEnabled(m_state.forexConnect != nullptr);
    // Watch lists and baskets trade through the broker facade.
    for (QAction *action : {m_ui->actionNew_Watch_List, m_ui->actionBasketEntry})
        action->setEnabled(m_state.forexConnect != nullptr);
    // The script editor is there for every session state; its consoles follow the session.
    m_ui->actionNew_Script->setEnabled(true);
    // The order tickets trade through the broker's session.
    for (QAction *action : {m_ui->actionNew_Ticket, m_ui->actionNewOrderEntry})
        action->setEnabled(m_state.forexConnect != nullptr
                           && m_state.services.capabilities.testFlag(cxdata::BrokerCapability::OrderTicket));

    // The status bar is connected to triggered(), which reports a user's click but not a check set
    // from code, so the state at the start is applied by hand.
    if (!m_ui->actionStatusBar->isChecked())
        statusBar()->hide();
    // The broker may have connected before this window existed, and its past signals do not come
    // again, so the current state is applied directly.
    if (m_state.forexConnect) {
        sessionStatusChanged(m_state.forexConnect->sessionState());
        // Tables loaded before this window existed: the server time starts now.
        if (m_state.forexConnect->isTablesLoaded()) {
            m_status->startServerTime();
            setupIntervalMenu();
        }
    }
    connectMarketsPanel();
    connectSessionSignals();
    // Added to the window itself, so that the shortcut does not depend on a visible menu that
    // lists the command.
    addAction(m_ui->actionFullScreen);
    connectMappers();

    if (isCrypto(m_state.services)) {
        // The crypto session is not the broker's: the window follows its state and messages
        // but has no broker tables to wait for.
        ITradingSession *client = m_state.services.session;
        // If both were the same object, connectSessionSignals would already have connected it, and
        // a second set of connections would show its messages twice.
        if (client && client != m_state.forexConnect) {
            sessionStatusChanged(client->sessionState());
            // The window is the context of these lambdas, so Qt ends the connections when it is
            // destroyed.
            connect(client, &ITradingSession::updateSessionStatusChanged, this,
                    [this](cxdata::session::SessionState status) { sessionStatusChanged(status); });
            connect(client, &ITradingSession::loginFailed, this,
                    [this](const QString &error) { addLogText(error, QString()); });
            connect(client, &ITradingSession::progressMessage, this,
                    [this](const QString &message) { logLabelMessageSet(message); });
            connect(client, &ITradingSession::requestFailed, this,
                    [this](const QString &requestId, const QString &error) { addLogText(requestId, error); });
        }
        hideCryptoActions();
    }
    // Runs once control is back in the event loop. Whoever makes the window can still set the log
    // and its model before the first workspace opens.
    QTimer::singleShot(0, this, &OrvaneMainWindow::delayedInitialize);
}

// Deletes what the constructor made without a parent. The concerns go later, when the base class
// deletes its children; by then the members of this class, m_state among them, are gone, so a
// concern's destructor must not use the state it refers to.
OrvaneMainWindow::~OrvaneMainWindow()
{
    delete m_ui;
    delete m_studyMapper;
    delete m_chartTypeMapper;
}

// The page has no parent yet; the tab widget takes it over in addTab. Its box layout is what
// buildWidgetTree later reaches through layout() to place the log view.
QWidget *OrvaneMainWindow::createPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// The nesting is: a vertical splitter in the centre, holding a horizontal splitter above and the
// tabs below; the horizontal one holds the workspace area and, to its right, the markets panel.
// Toolbars and status bar are attached to the window itself.
void OrvaneMainWindow::buildWidgetTree()
{
    auto *central = new QVBoxLayout(m_ui->centralWidget);
    central->setSpacing(6);
    central->setContentsMargins(0, 0, 0, 0);
    m_tablesSplitter = new QSplitter(Qt::Vertical, m_ui->centralWidget);
    m_tablesSplitter->setObjectName(QStringLiteral("tablesSplitter"));

    m_marketsSplitter = new QSplitter(Qt::Horizontal, m_tablesSplitter);
    m_marketsSplitter->setObjectName(QStringLiteral("marketsSplitter"));
    QSizePolicy marketsPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Gives the upper part a share of added height, so the workspace grows with the window in
    // preference to the tables, for which no stretch is set here.
    marketsPolicy.setVerticalStretch(1);
    m_marketsSplitter->setSizePolicy(marketsPolicy);
    m_tablesSplitter->addWidget(m_marketsSplitter);

    auto *area = new WorkspaceWidget(m_marketsSplitter);
    area->setObjectName(QStringLiteral("workspaceWidget"));
    QSizePolicy workspacePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The same idea across the width: the workspace area takes the added room beside the markets
    // panel.
    workspacePolicy.setHorizontalStretch(1);
    area->setSizePolicy(workspacePolicy);
    area->setMinimumSize(200, 100);
    // The concerns already exist and see the area through the shared state from here on; before
    // this line they must not use it.
    m_state.workspace = area;
    m_marketsSplitter->addWidget(area);

    m_markets = m_docks->createMarketsPanel(m_marketsSplitter);
    m_marketsSplitter->addWidget(m_markets);

    m_tables = new TabWidget(m_tablesSplitter);
    m_tables->setObjectName(QStringLiteral("tablesDock"));
    m_priceAlertPage = createPage();
    // The title is left empty because retranslateDocks sets it, both at the start and after a
    // change of language.
    m_tables->addTab(m_priceAlertPage, QString());
    m_scriptPage = createPage();
    m_docks->createScriptConsole(m_scriptPage);
    m_tables->addTab(m_scriptPage, QString());
    m_logPage = createPage();
    m_logView = new kestal::LogViewWidget;
    m_logPage->layout()->addWidget(m_logView);
    m_tables->addTab(m_logPage, QString());
    m_tablesSplitter->addWidget(m_tables);
    central->addWidget(m_tablesSplitter);

    m_commandsBar = new QToolBar(this);
    // QMainWindow's saveState and restoreState recognise a toolbar by its object name, so renaming
    // one would lose its stored place.
    m_commandsBar->setObjectName(QStringLiteral("commandsBar"));
    addToolBar(Qt::TopToolBarArea, m_commandsBar);
    m_toolsBar = new QToolBar(this);
    m_toolsBar->setObjectName(QStringLiteral("toolsBar"));
    addToolBar(Qt::LeftToolBarArea, m_toolsBar);
    // Works only because the concerns are built before the widget tree.
    m_views->setToolsBar(m_toolsBar);
    m_formatBar = new QToolBar(this);
    m_formatBar->setObjectName(QStringLiteral("formatBar"));
    m_formatBar->setMinimumSize(0, 35);
    m_formatBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_formatBar);

    setStatusBar(new QStatusBar(this));
}

void OrvaneMainWindow::connectWorkspaceActions()
{
    WorkspaceWidget *area = m_state.workspace;
    // bind takes only slots without parameters and drops the checked flag of triggered(). The
    // vertical arrangement therefore goes through a lambda, and the layout lock is connected to
    // toggled(), whose flag it needs.
    const auto bind = [area](QAction *action, void (WorkspaceWidget::*slot)()) {
        connect(action, &QAction::triggered, area, slot);
    };
    bind(m_ui->actionNextSubWindow, &WorkspaceWidget::activateNextSubWindow);
    bind(m_ui->actionPreviousSubWindow, &WorkspaceWidget::activatePreviousSubWindow);
    bind(m_ui->actionCascade, &WorkspaceWidget::cascadeSubWindows);
    bind(m_ui->actionClose, &WorkspaceWidget::closeActiveSubWindow);
    bind(m_ui->actionCloseAll, &WorkspaceWidget::closeAllSubWindows);
    bind(m_ui->actionMaximiseSubWindow, &WorkspaceWidget::toggleMaximiseActiveSubWindow);
    bind(m_ui->actionShowTabbed, &WorkspaceWidget::toggleViewMode);
    bind(m_ui->actionTiled, &WorkspaceWidget::tileSubWindows);
    bind(m_ui->actionCloseOther, &WorkspaceWidget::closeNonActiveSubWindows);
    bind(m_ui->actionHorizontal, &WorkspaceWidget::horizontalSubWindows);
    connect(m_ui->actionVertical, &QAction::triggered, area, [area] { area->verticalSubWindows(); });
    connect(m_ui->actionLayoutLock, &QAction::toggled, area, &WorkspaceWidget::setLayoutLocked);
    connect(m_ui->actionLayoutInRows, &QAction::triggered, this, &OrvaneMainWindow::layoutInRows);
    connect(m_ui->actionLayoutInColumns, &QAction::triggered, this, &OrvaneMainWindow::layoutInColumns);
    bind(m_ui->actionLayout2, &WorkspaceWidget::layout2);
    bind(m_ui->actionLayout3, &WorkspaceWidget::layout3);
    bind(m_ui->actionLayout4, &WorkspaceWidget::layout4);
}

// The broker, the price alerts and the settings may each be missing; the rest is still connected.
void OrvaneMainWindow::connectSessionSignals()
{
    if (QForexConnect *broker = m_state.forexConnect) {
        connect(broker, &QForexConnect::tablesLoaded, this, &OrvaneMainWindow::tablesLoaded);
        connect(broker, &QForexConnect::updateSessionStatusChanged, this, &OrvaneMainWindow::sessionStatusChanged);
        // The slot has several overloads, and QOverload picks the one whose parameters fit the
        // signal.
        connect(broker, &QForexConnect::loginFailed, this, QOverload<QString>::of(&OrvaneMainWindow::addLogText));
        connect(broker, &QForexConnect::progressMessage, this,
                QOverload<QString>::of(&OrvaneMainWindow::logLabelMessageSet));
        connect(broker, &QForexConnect::requestFailed, this,
                QOverload<QString, QString>::of(&OrvaneMainWindow::addLogText));
        connect(broker, &QForexConnect::stopLimitRejected, this, [this](const StopLimitRejection &rejection) {
            addLogText(QString::fromLatin1(rejection.requestId), stopLimitRejectionText(rejection));
        });
    }
    if (auto *alerts = qobject_cast<PriceAlertModel *>(m_state.services.priceAlerts))
        connect(alerts, &PriceAlertModel::priceAlertTriggered, this, &OrvaneMainWindow::onPriceAlertTriggered);
    connect(m_state.autosaver, &Autosaver::save, this, QOverload<>::of(&OrvaneMainWindow::saveWorkspace));
    if (OrvaneSettings *settings = m_state.services.settings) {
        // These connections carry later changes only; the values at the start are applied in
        // delayedInitialize.
        connect(settings, &OrvaneSettings::autosaveChanged, m_state.autosaver, &Autosaver::setEnabled);
        connect(settings, &OrvaneSettings::saveIntervalChanged, m_state.autosaver, &Autosaver::setInterval);
        // The check is set before toggled() is connected, so taking over the stored value does not
        // write it back. The two connections below run in opposite directions without looping,
        // because setChecked emits nothing when the state is already the same.
        m_ui->actionSnapMode->setChecked(settings->magnetEnabled());
        connect(settings, &OrvaneSettings::magnetEnabledChanged, m_ui->actionSnapMode, &QAction::setChecked);
        connect(m_ui->actionSnapMode, &QAction::toggled, settings, &OrvaneSettings::setMagnetEnabled);
    }
}

// The concerns do not show anything on the status line or as an alert themselves: they emit, and
// the window shows. linkAdded and chartAdded are how a new document reaches connectLink and
// connectChart.
void OrvaneMainWindow::connectConcerns()
{
    const auto showMessage = [this](const QString &message) { logLabelMessageSet(message); };
    const auto showAlert = [this](const QString &message) { alertMessage(message); };
    connect(m_studies, &MainWindowStudies::messageRequested, this, showMessage);
    connect(m_studies, &MainWindowStudies::alertRequested, this, showAlert);
    connect(m_templates, &MainWindowTemplates::alertRequested, this, showAlert);
    connect(m_workspaces, &MainWindowWorkspaces::messageRequested, this, showMessage);
    connect(m_workspaces, &MainWindowWorkspaces::actionsOutdated, this, &OrvaneMainWindow::updateActions);
    connect(m_workspaces, &MainWindowWorkspaces::loaded, this, &OrvaneMainWindow::workspaceLoaded);
    connect(m_drawing, &MainWindowDrawing::messageRequested, this, showMessage);
    connect(m_documents, &MainWindowDocuments::linkAdded, this, &OrvaneMainWindow::connectLink);
    connect(m_documents, &MainWindowDocuments::chartAdded, this, &OrvaneMainWindow::connectChart);
}

// The hub does not filter: every document hears every announcement, its own included.
void OrvaneMainWindow::connectLink(LinkSymbol *link)
{
    // Qt drops both connections when the link or the window is destroyed, so closing a document
    // needs no disconnect.
    connect(link, &LinkSymbol::symbolChanged, this, &OrvaneMainWindow::linkSymbol);
    connect(this, &OrvaneMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
}

void OrvaneMainWindow::connectChart(QTAChartChart *chart)
{
    connect(chart, &QTAChartChart::selectionMade, this, &OrvaneMainWindow::createLineStudy);
    connect(chart, &QTAChartChart::selectionChanged, this, &OrvaneMainWindow::onPlotItemSelectionChanged);
    // Intervals take the same route as symbols: a chart's change goes to the window, and the
    // window's signal goes out to the connected charts.
    connect(chart, &QTAChartChart::linkIntervalChanged, this, &OrvaneMainWindow::linkInterval);
    connect(this, &OrvaneMainWindow::linkIntervalChanged, chart, &QTAChartChart::linkInterval);
    // The pick's rubber band is drawn with the stroke the drawing will have.
    chart->setRubberBandPen(drawingPen());
    // The call above sets the pen of this moment; this connection follows later choices. Without a
    // pen tool set the chart keeps the first pen.
    if (PenToolSet *pens = penToolSet())
        connect(pens, &PenToolSet::penSelected, chart, &QTAChartChart::setRubberBandPen);
    connect(chart, &QTAChartChart::crossHairMoved, this, &OrvaneMainWindow::onCrossHairMoved);
}

// Charts, tickets and the symbol link of the markets panel go through the window.
void OrvaneMainWindow::connectMarketsPanel()
{
    // The panel must have been made by buildWidgetTree. It is no document, so its link is joined
    // here with the same two connections that connectLink makes.
    OfferWidget *markets = m_docks->marketsPanel();
    connect(markets, &OfferWidget::showChartForSymbolsRequested, this, &OrvaneMainWindow::slotNewChartSubWindow2);
    connect(markets, &OfferWidget::showTicketsForSymbolsRequested, this, &OrvaneMainWindow::slotNewTicketSubWindow);
    LinkSymbol *link = markets->linkSymbol();
    connect(this, &OrvaneMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
    connect(link, &LinkSymbol::symbolChanged, this, &OrvaneMainWindow::linkSymbol);
}

// Hides the commands instead of only disabling them, since no later change of session in this
// window brings them back. Called at the end of the constructor, after the code that enables
// commands.
void OrvaneMainWindow::hideCryptoActions()
{
    for (QAction *action : {m_ui->actionCustomIndicatorInstall, m_ui->actionInstall_Script,
                            m_ui->actionInstallWatchlist, m_ui->actionReport,
                            m_ui->actionChange_Password})
        action->setVisible(false);
    // Takes the whole Scripts menu off the bar; the menu object itself stays, so code that refers
    // to it still works.
    m_ui->menuBar->removeAction(m_ui->menuScripts->menuAction());
    for (QAction *action : {m_ui->actionPlotTrades, m_ui->actionPlotClosedTrades, m_ui->actionPlotOrders})
        action->setVisible(false);
    // Looked up instead of assumed, because the position depends on which tables were inserted
    // before it.
    const int scriptIndex = m_tables->indexOf(m_scriptPage);
    if (scriptIndex >= 0)
        m_tables->removeTab(scriptIndex);
    // Nothing shows the page again, so its console and engine go with it.
    delete m_scriptPage;
    // Set to null so that retranslateDocks, which runs again after a change of language, finds no
    // tab for it and skips it.
    m_scriptPage = nullptr;
    for (QAction *action : {m_ui->actionNew_Ticket, m_ui->actionBasketEntry, m_ui->actionNew_Watch_List,
                            m_ui->actionNewOrderEntry, m_ui->actionNew_Script, m_ui->actionNew_Spreadsheet,
                            m_ui->actionTradeAnalysis, m_ui->actionTradeBlotter})
        action->setVisible(false);
}

// The broker tables are inserted in front of the tabs that buildWidgetTree made; without broker
// accounts only those tabs remain.
void OrvaneMainWindow::setupTables()
{
    m_docks->setupMarketsModel();
    // A session without broker accounts has no order, trade or account tables: its dock
    // holds the price alerts.
    if (!m_state.services.capabilities.testFlag(cxdata::BrokerCapability::BrokerAccounts)) {
        createPriceAlertTable();
        return;
    }
    auto *orders = new OrderTableWidget(m_state.forexConnect, this);
    orders->setBrokerWidgetFactory(m_state.services.widgetFactory);
    m_tables->insertTab(0, orders, QString());
    auto *trades = new TradeTableWidget(m_state.forexConnect, this);
    trades->setBrokerWidgetFactory(m_state.services.widgetFactory);
    m_tables->insertTab(1, trades, QString());
    auto *closedTrades = new ClosedTradeTableWidget(m_state.forexConnect, this);
    closedTrades->setEmptyText(tr("<big>No recently closed trades</big><br><small>Open <kbd>Window > Extensions > "
                                  "Trade Analysis</kbd> for your complete trade history</small>"));
    m_tables->insertTab(2, closedTrades, QString());
    auto *summary = new SummaryTableWidget(m_state.forexConnect, this);
    summary->setEmptyText(tr("<big>No open positions</big><br><small>Open <kbd>Window > Extensions > Trade "
                             "Analysis</kbd> for your complete trade history</small>"));
    m_tables->insertTab(3, summary, QString());
    // Chosen by widget, not by index, so the summary stays the current tab when the accounts are
    // inserted before it.
    m_tables->setCurrentWidget(summary);
    auto *accounts = new AccountTableWidget(m_state.forexConnect, this);
    accounts->setEmptyText(tr("<big>No trading accounts signed in</big><br><small>Open <kbd>File > Broker > "
                              "Login</kbd> to manage your trading accounts</small>"));
    // Inserted last but at position 0, which moves the others up by one. The order becomes
    // accounts, orders, trades, closed trades, summary, then alarms, script and logs; the summary
    // goes from index 3 to 4.
    m_tables->insertTab(0, accounts, QString());
    createPriceAlertTable();
}

// Sets only the texts of what was made in code, which the form's own retranslateUi does not know.
void OrvaneMainWindow::retranslateDocks()
{
    const auto setText = [this](QWidget *page, const QString &text) {
        // Tabs move when tables are inserted, and a page may have been removed, so the index is
        // asked for anew; -1 means there is no such tab.
        const int index = m_tables->indexOf(page);
        if (index >= 0)
            m_tables->setTabText(index, text);
    };
    setText(m_priceAlertPage, tr("Alarms"));
    setText(m_scriptPage, tr("Script"));
    setText(m_logPage, tr("Logs"));
    m_commandsBar->setWindowTitle(tr("Commands"));
    m_toolsBar->setWindowTitle(tr("Tools"));
    m_formatBar->setWindowTitle(tr("Options"));
}

void OrvaneMainWindow::setLog(QSharedPointer<kestal::Log> log)
{
    // The parameter is empty after the move, so the hosts are given the pointer from the state.
    // They received the former log in the constructor and have to be told about the new one.
    m_state.log = std::move(log);
    // What the hosts log (a back-off, a host that cannot start) reaches the same log.
    m_state.chartsHost->setLog(m_state.log);
    m_state.readerHost->setLog(m_state.log);
}

void OrvaneMainWindow::setLogModel(kestal::LogItemModel *model)
{
    // The view is made in buildWidgetTree, so this is for a constructed window only.
    m_logView->setModel(model);
}

void OrvaneMainWindow::setProductName(const QString &name)
{
    storedProductName() = name;
}

QString OrvaneMainWindow::productName()
{
    return storedProductName();
}

// Kept by the facade, so dialogs of the libraries below the window carry it as well.
void OrvaneMainWindow::setApplicationTitle(const QString &title)
{
    applicationtitle::setTitle(title);
}

QString OrvaneMainWindow::applicationTitle()
{
    return applicationtitle::title();
}

ChartColorScheme OrvaneMainWindow::colorScheme() const
{
    return m_state.services.currentColorScheme();
}

// The first workspace is opened before the stored autosave switch and interval are applied.
// Without a settings object the autosaver keeps what it started with.
void OrvaneMainWindow::delayedInitialize()
{
    m_workspaces->openInitial();
    if (OrvaneSettings *settings = m_state.services.settings) {
        m_state.autosaver->setEnabled(settings->autosave());
        m_state.autosaver->setInterval(settings->saveInterval());
    }
}

// Does nothing without a broker, or when it is connected or still connecting, so a repeated call
// does not start a second login.
void OrvaneMainWindow::loginFirst()
{
    QForexConnect *broker = m_state.forexConnect;
    if (!broker || broker->isConnected() || broker->sessionState() == cxdata::session::SessionState::Connecting)
        return;
    // A remembered login with Automatic Login goes ahead unseen; the dialog closes itself on
    // success and stays hidden behind its failure message otherwise.
    auto *dialog = new LoginDialog(m_state.services, broker, this);
    // The dialog deletes itself when it closes; nothing here keeps a pointer to it, in the unseen
    // case either.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (dialog->isAutoLogin()) {
        dialog->login();
        return;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void OrvaneMainWindow::on_actionLogin_triggered()
{
    // Without a factory the command does nothing; reconnecting and logging out follow the same
    // rule.
    if (const BrokerWidgetFactoryPtr factory = m_state.services.widgetFactory)
        factory->showLoginDialog(this);
}

void OrvaneMainWindow::on_actionReconnect_triggered()
{
    if (const BrokerWidgetFactoryPtr factory = m_state.services.widgetFactory)
        factory->reconnect(this);
}

void OrvaneMainWindow::on_actionLogout_triggered()
{
    if (const BrokerWidgetFactoryPtr factory = m_state.services.widgetFactory)
        factory->logout(this);
}

void OrvaneMainWindow::on_actionChange_Password_triggered()
{
    // Made anew on each call and not modal; it deletes itself on closing, so no pointer is kept.
    auto *dialog = new ChangePasswordDialog(m_state.services, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setForexConnect(m_state.forexConnect);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void OrvaneMainWindow::on_actionSymbols_triggered()
{
    showSymbolSubscriptionWindow(m_state.services.widgetFactory, this);
}

void OrvaneMainWindow::on_actionNewWeb_triggered()
{
    // Left empty on purpose: a web page document needs a web view, which this build does not
    // link; the action stays disabled until a web document is added, which fills this slot.
}

void OrvaneMainWindow::setTablesCurrentWidget(QWidget *widget)
{
    // The dock is shown through its action, whose toggled slot makes it visible, so that the check
    // in the menu and the dock agree.
    if (!m_ui->actionTables->isChecked())
        m_ui->actionTables->setChecked(true);
    m_tables->setCurrentWidget(widget);
}

void OrvaneMainWindow::on_actionApplicationLog_triggered()
{
    // The tab is brought to the front first, because a view on a hidden page could not take the
    // focus at once.
    setTablesCurrentWidget(m_logPage);
    m_logView->setFocus();
}

void OrvaneMainWindow::updateWindowTitle(QString text)
{
    // With the title "T", "Alpha" gives "Alpha - T" and an empty text gives just "T". Both values
    // go into one arg call, which replaces them in one pass, so a "%2" inside the text stays as it
    // is.
    setWindowTitle(text.isEmpty() ? applicationTitle() : QStringLiteral("%1 - %2").arg(text, applicationTitle()));
}

void OrvaneMainWindow::updateWindowTitle()
{
    updateWindowTitle(QString());
}

// Clears the menu first, so it can be filled again without doubling its entries.
void OrvaneMainWindow::setupThemeMenu()
{
    QMenu *menu = m_ui->menuColorScheme;
    menu->clear();
    const QStringList names = ChartColorScheme::schemeNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction *action = menu->addAction(names.at(i));
        // The position in the list is the number slotSetTheme later hands to ChartColorScheme, so
        // the names must stand in the order of those numbers.
        action->setProperty("style", i);
        connect(action, &QAction::triggered, this, &OrvaneMainWindow::slotSetTheme);
    }
    AutoAltKeyAccelerator::assign(menu);
}

// Finds the chosen entry through sender(), so it works only as a slot of the menu's actions;
// called directly it returns at once.
void OrvaneMainWindow::slotSetTheme()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // 0 is a real scheme, the first in the list, so a missing property is told by this flag and
    // not by the value.
    bool ok = false;
    const int scheme = action->property("style").toInt(&ok);
    // The shell keeps the scheme and tells every chart; without one there is nobody to tell.
    if (ok && m_state.services.shell)
        m_state.services.shell->changeTheme(ChartColorScheme(scheme));
}

// Driven by toggled(), which also follows a check set from code, so the panel keeps in step with
// its action either way. The tables and the two bars below work alike.
void OrvaneMainWindow::on_actionMarkets_toggled(bool b)
{
    m_markets->setVisible(b);
}

void OrvaneMainWindow::on_actionTables_toggled(bool b)
{
    m_tables->setVisible(b);
}

void OrvaneMainWindow::on_actionMinimize_triggered()
{
    showMinimized();
}

void OrvaneMainWindow::on_actionCloseWindow_triggered()
{
    close();
}

void OrvaneMainWindow::on_actionShow_Toolbar_toggled(bool checked)
{
    m_toolsBar->setVisible(checked);
}

void OrvaneMainWindow::on_actionShow_Format_Bar_toggled(bool checked)
{
    m_formatBar->setVisible(checked);
}

// Brings the commands in line with the active pane and its chart. It runs when a pane is activated
// and when the workspaces concern says the actions are outdated. With no pane, or one that holds
// no chart, the chart commands go off and the remaining checks stay as they were.
void OrvaneMainWindow::updateActions()
{
    WorkspacePane *pane = m_state.workspace->activePane();
    for (QAction *action : {m_ui->actionClose, m_ui->actionCloseAll, m_ui->actionCloseOther,
                            m_ui->actionMaximiseSubWindow})
        action->setEnabled(pane != nullptr);
    if (pane)
        m_ui->actionMaximiseSubWindow->setChecked(pane->isMaximized());
    QTAChartChart *chart = activeChart();
    setChartActionsEnabled(chart != nullptr);
    if (chart) {
        // The mapper gives the action registered for the chart type's number; for a type without
        // one the cast yields null and no check changes.
        if (QAction *typeAction = qobject_cast<QAction *>(m_chartTypeMapper->mapping(chart->chartType())))
            typeAction->setChecked(true);
        checkIntervalAction(chart->interval());
        m_views->syncOutlinerChart();
        updateControlPanelDisplay(chart);
    }
}

// Works on the two menus as they are filled at this moment, so entries added later keep their own
// state until the next call.
void OrvaneMainWindow::setChartActionsEnabled(bool enabled)
{
    for (QAction *action :
         {m_ui->actionCandlestick_Chart, m_ui->actionCandle_Trend_Chart, m_ui->actionHollow_Candlestick_Chart,
          m_ui->actionReal_Body_Chart, m_ui->actionOHLC_Chart, m_ui->actionHLC_Chart, m_ui->actionHL_Chart,
          m_ui->actionArea_Chart, m_ui->actionLine_Chart, m_ui->actionColored_Line_Chart, m_ui->actionDot_Chart,
          m_ui->actionInvisible_Chart, m_ui->actionStepChart, m_ui->actionHistogramChart,
          m_ui->actionEquiVolume_Chart, m_ui->actionHeikinAshi_Chart, m_ui->actionKagi_Chart,
          m_ui->actionThreeLineBreak_Chart, m_ui->actionPointAndFigure_Chart, m_ui->actionRenko_Chart,
          m_ui->actionReloadAllData, m_ui->actionReload_Built_Bars, m_ui->actionChartEdit})
        action->setEnabled(enabled);
    // "Symbol Search..." is not among these: it stays enabled, and opens nothing while no
    // chart is active.
    for (QAction *action : m_ui->menuStudyTemplate->actions())
        action->setEnabled(enabled);
    for (QAction *action : m_ui->menuInterval->actions())
        action->setEnabled(enabled);
}

// retranslateUi covers what the form made, and retranslateDocks the tabs and toolbars made in
// code; a change of language needs both.
void OrvaneMainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        retranslateDocks();
    }
    QMainWindow::changeEvent(event);
}

void OrvaneMainWindow::closeEvent(QCloseEvent *event)
{
    // The second argument asks for a save without closing the panes; they go with the window.
    saveWorkspace(QString(), false);
    // The shell's list is expected to hold this window still, so a size of 1 means it is the last
    // one. With others open, the settings are left for the last to write.
    if (m_state.services.shell && m_state.services.shell->mainWindows().size() == 1)
        writeSettings();
    // Accepting the event lets the close go on, and WA_DeleteOnClose then destroys the window.
    event->accept();
}

void OrvaneMainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The data window is a window of its own and does not move along by itself, so it is placed
    // again after each move while there is one.
    if (m_views->hasDataWindow())
        positionDataWindow();
}
