#pragma once

// The application's top-level window: the form's menus and actions around a sub-window area
// of documents, a markets panel, a tables dock, three toolbars and a status bar that tells
// the state of the broker connection. Several windows may be open at once; each keeps its
// own documents and links, and all share the application's services, handed to each window
// by whoever builds it (the composition root hands in the facade's).
//
// The slots are the window's command vocabulary: the form connects every on_<action>_<signal>
// slot by name, so each of them must exist even where the command's behaviour comes later.
// The window keeps its slots, its construction, its widget tree and events. The work of each
// concern is a class the window owns (documents, views, workspaces, templates, studies and
// scripts, drawing commands, menus, status bar, printing, docks); each keeps its own state, is
// handed in its constructor the few things the concerns share (MainWindowState), the actions
// and menus of the form it works on (its Form) and the other concerns it calls, and tells the
// window what to show through its signals. The window alone holds the whole form. The window's
// slots of a concern forward to it.

#include <QBrush>
#include <QHash>
#include <QMainWindow>
#include <QModelIndex>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include "core/chartcolorscheme.h"
#include "mainwindow/mainwindowstate.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/marketdatatypes.h"
#include "studies/pricealertevent.h"

class Autosaver;
class LinkSymbol;
class BrushToolSet;
class MainWindowDocks;
class MainWindowDocuments;
class MainWindowDrawing;
class MainWindowMenus;
class MainWindowPrint;
class MainWindowStatusBar;
class MainWindowStudies;
class MainWindowTemplates;
class MainWindowViews;
class MainWindowWorkspaces;
class OfferWidget;
class PenToolSet;
class QAction;
class QActionGroup;
class QCheckBox;
class QForexConnect;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QSignalMapper;
class QSplitter;
class QTAChartChart;
class StudyHost;
class QTabWidget;
class QToolBar;
class QtaChartDataWindow;
class Ui_OrvaneMainWindow;
class SymbolToolSet;
class WorkspaceModel;
class WorkspaceWidget;
class WorkspaceFileOps;
enum class WorkspaceSaveResult : int;

namespace cxta {
class IndicatorAttributes;
} // namespace cxta

namespace kestal {
class Log;
class LogItemModel;
class LogViewWidget;
} // namespace kestal

class OrvaneMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Reads the application through services (see MainWindowState); forexConnect may be null.
    OrvaneMainWindow(const AppServices &services, QForexConnect *forexConnect, QWidget *parent = nullptr);
    ~OrvaneMainWindow() override;

    void setLog(QSharedPointer<kestal::Log> log);
    QSharedPointer<kestal::Log> log() const { return m_state.log; }
    void setLogModel(kestal::LogItemModel *model);

    QForexConnect *forexConnect() const { return m_state.forexConnect; }

    // Process-wide names used in window and dialog titles; empty until the controller sets them.
    static void setProductName(const QString &name);
    static QString productName();
    static void setApplicationTitle(const QString &title);
    static QString applicationTitle();

    // A copy of the application-wide current scheme, as the window's services tell it.
    ChartColorScheme colorScheme() const;

    // The parts other code and tests reach.
    Ui_OrvaneMainWindow *form() const { return m_ui; }
    WorkspaceWidget *workspaceWidget() const { return m_state.workspace; }
    WorkspaceModel *workspaceModel() const;
    QTabWidget *tablesDock() const { return m_tables; }
    QWidget *marketsPanel() const { return m_markets; }
    QLabel *statusLabel() const;
    QLabel *serverTimeLabel() const;
    int lastConnectionStatus() const;
    // The current drawing stroke and fill, which new drawings take: what the format bar's
    // stroke and fill pickers show.
    QPen drawingPen() const;
    QBrush drawingBrush() const;
    PenToolSet *penToolSet() const;
    BrushToolSet *brushToolSet() const;
    SymbolToolSet *symbolToolSet() const;
    // The chart of the active pane, or null.
    QTAChartChart *activeChart() const;
    // The host of the studies on the window's charts (and its study editors'), and the one
    // that reads study files for the Custom Studies menu and the study dialog.
    StudyHost *chartsStudyHost() const { return m_state.chartsHost; }
    StudyHost *readerStudyHost() const { return m_state.readerHost; }

    // Document factories, also used when a workspace is restored.
    QTAChartChart *createChartSubWindow(const fx::ChartSymbol &symbol, QString interval, int symbolChannel,
                                        int intervalChannel);
    QTAChartChart *createChartSubWindow(const QString &symbol, const QString &interval, int symbolChannel,
                                        int intervalChannel);
    void createDefaultCharts(const QString &workspaceName);

    // Statically linked document plug-ins are read from here as well as from the plug-in
    // folder; tests add theirs through the same seam.
    void createPluginActions(QObject *plugin, const QVariantMap &metaData);

    // Writes the active workspace (empty name) or the named one and tells how it went; the
    // workspace slots end here. A failure is logged and its reason put in errorText.
    WorkspaceSaveResult saveWorkspaceTo(const QString &name, bool saveAndClose, QString *errorText = nullptr);
    // Saves the active workspace, then makes the named one active, which reads it (an import
    // opens its new workspace so). False, with the reason, for a name that is no workspace
    // or when the active one could not be saved.
    bool openWorkspaceNamed(const QString &name, QString *errorText = nullptr);
    // The file operations of workspace saves (not owned; the plain file system when null).
    void setWorkspaceFileOps(WorkspaceFileOps *ops);

    // The window's printer, made landscape on first use; page setup, preview and print share it.
    QSharedPointer<QPrinter> printer();
    // The workspace exchange commands once the file is chosen; failures are shown and logged.
    bool exportWorkspaceFile(const QString &archivePath);
    QString importWorkspaceFile(const QString &archivePath);

signals:
    void scriptOutput(QString);
    void linkSymbolChanged(int, fx::ChartSymbol);
    void linkIntervalChanged(int, QString);
    void workspaceLoaded(QString workspaceName);

// Slot order is the meta-object's order and part of the window's interface (plug-ins and
// scripts look slots up by index): the eighteen public slots first, then the private ones, each
// group of commands in a fixed sequence. Add new slots at the end of the private section.
public slots:
    void updateActions();
    void loginFirst();
    void delayedInitialize();
    void saveWorkspaceMetadata(QString dirPath);
    void saveWorkspace(QString name, bool saveAndClose);
    void saveWorkspace(QString name);
    void saveWorkspace();
    void saveWorkspaceAs(QString name);
    void writeSettings();
    void slotNewTicketSubWindow(QStringList symbols);
    void slotNewTicketForSymbol(QString symbol);
    void slotNewChartSubWindow(QStringList symbols);
    void slotNewChartSubWindow2(QVector<fx::ChartSymbol> symbols);
    void slotNewChartForSymbol(QString symbol);
    void slotReplaceActiveChartInstrument(QString symbol);
    void slotReplaceActiveChartInterval(QString interval);
    void raiseWindow();
    void createDocument();

private slots:
    // Broker session, window and docks.
    void on_actionLogin_triggered();
    void on_actionReconnect_triggered();
    void on_actionChange_Password_triggered();
    void on_actionLogout_triggered();
    void on_actionSymbols_triggered();
    void on_actionNewWeb_triggered();
    void setTablesCurrentWidget(QWidget *widget);
    void on_actionApplicationLog_triggered();
    void updateWindowTitle(QString text);
    void updateWindowTitle();
    void slotSetTheme();
    void on_actionMarkets_toggled(bool b);
    void on_actionTables_toggled(bool b);
    void on_actionMinimize_triggered();
    void on_actionCloseWindow_triggered();
    void on_actionShow_Toolbar_toggled(bool checked);
    void on_actionShow_Format_Bar_toggled(bool checked);
    void deleteDataWindow();

    // Workspaces.
    void on_actionWorkspaceRevert_triggered();
    void on_actionWorkspaceNew_triggered();
    void on_actionManageWorkspaces_triggered();
    void switchToWorkspace(QString filePath);
    void onWorkspaceChanged(QString workspace);
    void slotSetWorkspace();
    void readWorkspace(QModelIndex index);
    void initWorkspaceSwitcher();
    void on_actionWorkspaceNext_triggered();
    void on_actionWorkspacePrevious_triggered();

    // Chart templates.
    void createChartTemplateMenu();
    void createChartTemplateAction(QString fileName, QMenu *menu);
    void saveChartTemplate();
    void loadChartTemplate(QString fileName);
    void loadChartTemplate();
    void slotLoadTemplate();
    void on_actionSave_Template_triggered();
    void on_actionLoad_Template_triggered();
    void on_actionInstall_Template_triggered();

    // Status bar and messages.
    void tablesLoaded();
    void sessionStatusChanged(cxdata::session::SessionState status);
    void showServerTime();
    void updateLocalServerTime();
    void addLogText(QString text1, QString text2);
    void addLogText(QString text1);
    void logLabelMessageSet(QString message, int timeout);
    void logLabelMessageSet(QString message);
    void alertMessage(QString message, int timeout);
    void alertMessage(QString message);
    void onPriceAlertTriggered(PriceAlertEvent event);
    void logLabelMessageClear();

    // Documents and linking.
    void on_actionNewChart_triggered();
    void on_actionNewWindow_triggered();
    void on_actionFullScreen_triggered();
    void on_actionHistoricalQuotes_triggered();
    void setChartInterval(QAction *action);
    void on_actionChangeChartSymbol_triggered();
    void on_actionChartEdit_triggered();
    void on_actionNew_Watch_List_triggered();
    void on_actionTradeAnalysis_triggered();
    void linkSymbol(int channel, fx::ChartSymbol instrument);
    void linkInterval(int channel, QString timeFrame);
    void on_actionBasketEntry_triggered();
    void slotAboutToShowViewMenu();
    void slotAboutToShowWindowMenu();
    void slotAboutToShowWorkspaceMenu();
    void on_actionReport_triggered();
    void on_actionNew_Script_triggered();
    void on_actionFit_on_Screen_triggered();
    void on_actionInstallWatchlist_triggered();
    void on_actionNew_Ticket_triggered();
    void on_actionNewOrderEntry_triggered();
    void on_actionLibrarian_triggered();
    void on_actionTradeBlotter_triggered();
    void on_actionNewNewsFeed_triggered();
    void on_actionShowDataWindow_triggered();
    void positionDataWindow();
    void on_actionShowOutliner_triggered();
    void syncOutlinerChart();
    void syncOutlinerChartNow();
    void onCrossHairMoved(QPoint pos);
    void on_actionScreenMode_triggered();
    void on_actionNew_Spreadsheet_triggered();
    void layoutInRowsOrColumns(bool inRows);
    void layoutInRows();
    void layoutInColumns();

    // Studies and scripts.
    void changeChartType(int chart);
    void on_actionInsert_Study_triggered();
    void attachBuiltInStudy(QString function);
    void slotAttachIndicatorAction();
    void attachFunctionByName(QString function, cxta::IndicatorAttributes *attributes, QTAChartChart *chart);
    void attachFunctionByName(QString function, cxta::IndicatorAttributes *attributes);
    void attachScriptIndicator(QString fileName, cxta::IndicatorAttributes *attributes, QTAChartChart *chart);
    void attachScriptIndicator(QString fileName, cxta::IndicatorAttributes *attributes);
    void indicatorParameters(QString function);
    void slotAttachScriptIndicatorAction();
    void scriptIndicatorParameters(QString program, QString fileName);
    void scriptIndicatorParameters(QString program);
    void createScriptIndicatorsMenu();
    // The TA-Lib functions, one submenu per group, appended to the Studies menu once.
    void createIndicatorMenu();
    void createScriptIndicatorAction(QString fileName, QMenu *menu);
    void on_actionCustomIndicatorRescan_triggered();
    void on_actionCustomIndicatorInstall_triggered();
    void on_actionRescan_Scripts_Folder_triggered();
    void createScriptAction(QString fileName, QMenu *menu);
    void slotExecuteScript();
    void runScriptFromFile(QString fileName);
    void runScriptFromFile();
    void on_actionInstall_Script_triggered();
    void on_actionRun_Script_triggered();
    void on_actionReset_Scales_triggered();
    void on_actionReloadAllData_triggered();
    void on_actionReload_Built_Bars_triggered();

    // Drawing commands and the format bar.
    void createLineStudy();
    void onBrushSelected(QBrush brush);
    void onPenSelected(QPen pen);
    void setDrawingOptionOnActivePlotItem(int flag, bool checked);
    void onLevelsEditClicked();
    void onExtendLeftChanged(bool checked);
    void onExtendRightChanged(bool checked);
    void onDrawingLockedChanged(bool checked);
    void onPlotItemSelectionChanged();
    void on_actionSwapColorsTool_triggered();
    void on_actionDefaultColorsTool_triggered();
    void saveStylePreset();
    void saveStylePresetJson();
    void slotLoadStylePreset();
    void on_actionCut_triggered();
    void on_actionCopy_triggered();
    void on_actionPaste_triggered();
    void on_actionDelete_triggered();
    void on_actionSelectAll_triggered();
    void on_actionDuplicate_triggered();
    void on_actionDeselect_triggered();

    // Printing and export.
    void on_actionExportImage_triggered();
    void on_actionExport_Workspace_triggered();
    void on_actionPageSetup_triggered();
    void on_actionPrintPreview_triggered();
    void on_actionPrint_triggered();
    void print();
    void on_actionImport_Workspace_triggered();

    // Menu behaviour.
    void setupIntervalMenu();
    void updateDrawingToolBar();
    void updateControlPanelDisplay(QTAChartChart *object);
    void updateControlPanelDisplay();
    void slotAboutToShowStudyTemplatesMenu();
    void slotAboutToShowEditMenu();
    void slotAboutToShowIntervalMenu();
    void slotAboutToShowStylePresetMenu();
    void slotAboutToShowDrawingArrangeMenu();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildWidgetTree();
    void connectWorkspaceActions();
    void setupTables();
    void retranslateDocks();
    void setupThemeMenu();
    void setChartActionsEnabled(bool enabled);
    void setupShortcuts();
    void connectMenus();
    void addApplicationActions();
    void loadDocumentPlugins();
    void setupToolBars();
    void setupStatusBar();
    void connectQuoteBar();
    void readSettings();
    void hideCryptoActions();
    void connectSessionSignals();
    QWidget *createPage();
    void setupToolsToolBar();
    void setupFormatBarWindowControls();
    void createPriceAlertTable();
    // The concerns' requests to the window: messages, alerts, and the documents joining the
    // window's link hub and drawing commands.
    void connectConcerns();
    void connectMarketsPanel();
    void connectLink(LinkSymbol *link);
    void connectChart(QTAChartChart *chart);
    // Menu behaviour: the mapper connections, the Interval menu's check, and the format bar's
    // drawing controls whose visibility follows the tool and the selection.
    void connectMappers();
    void checkIntervalAction(const QString &interval);
    void setupFormatBarDrawingControls();

    // What the concerns share; the window's own code reads the broker facade and the area
    // from here as well, so each is kept once.
    MainWindowState m_state;
    // The whole form, which only the window holds; each concern is handed its part.
    Ui_OrvaneMainWindow *m_ui;
    QSignalMapper *m_chartTypeMapper;
    QSignalMapper *m_studyMapper;
    QActionGroup *m_chartTypeGroup = nullptr;

    QSplitter *m_tablesSplitter = nullptr;
    QSplitter *m_marketsSplitter = nullptr;
    QWidget *m_markets = nullptr;
    QTabWidget *m_tables = nullptr;
    QWidget *m_priceAlertPage = nullptr;
    QWidget *m_scriptPage = nullptr;
    QWidget *m_logPage = nullptr;
    kestal::LogViewWidget *m_logView = nullptr;
    QToolBar *m_commandsBar = nullptr;
    QToolBar *m_toolsBar = nullptr;
    QToolBar *m_formatBar = nullptr;
    // The format bar's window controls sit after its stretch; the drawing controls go before.
    QAction *m_formatBarStretch = nullptr;

    // The concerns, each with its own state; the window's slots of a concern forward to it.
    // The markets panel and the tables dock's pages.
    MainWindowDocks *m_docks = nullptr;
    // The status bar: messages, connection state and server time.
    MainWindowStatusBar *m_status = nullptr;
    // The study and script commands.
    MainWindowStudies *m_studies = nullptr;
    MainWindowTemplates *m_templates = nullptr;
    // The documents in the area and the windows beside it; how the window shows them.
    MainWindowDocuments *m_documents = nullptr;
    MainWindowViews *m_views = nullptr;
    MainWindowWorkspaces *m_workspaces = nullptr;
    // Printing and export, with the window's printer.
    MainWindowPrint *m_print = nullptr;
    // The drawing commands, style presets and the format bar's drawing controls.
    MainWindowDrawing *m_drawing = nullptr;
    // The menus' and the format bar's behaviour at run time.
    MainWindowMenus *m_menus = nullptr;
};
