#pragma once

// The chart window: one symbol of one data feed at one interval. It owns the candle stream
// that brings the bars, the one bar series every pane reads, the price pane and the study
// panes in a splitter (or the studies in tabs), the toolbar and the chart's actions, and
// wires them together. Scripts, dialogs, the main window and image export reach the chart
// through its slots, signals and properties, so their order in the meta-object is kept as
// callers and stored files rely on.
//
// The widget is cut in three parts it owns, and most of its slots forward to one of them:
// the chart document (chartdocument.h: stream, series, properties, time zone, session breaks,
// countdown and titles, no widget), the studies (chartstudies.h: study panes and overlays,
// their placement and heights; each study recalculates from the series it follows) and the
// view sync (chartviewsync.h: the shared time axis, scrolling, fitting, extents, the edges of
// the view, older bars and the live-tick repaint). Beside them the toolbar (charttoolbar.h),
// the drawings and their commands (chartdrawings.h), the price scale's entry orders and
// alerts (chartpriceentries.h), the menus (chartmenus.h), the data range prompt and the
// painting for export are helpers of their own. The widget itself keeps the chart's actions,
// the data tip, the theme and the wiring.
//
// GUI thread only.

#include <QByteArray>
#include <QFont>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QSettings>
#include <QSharedPointer>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

#include "app/facade/appservices.h"
#include "chart/chartdocument.h"
#include "chart/chartperiods.h"
#include "chart/chartstudies.h"
#include "chart/chartviewsync.h"
#include "chart/visibilitymode.h"
#include "core/chartcolorscheme.h"
#include "marketdata/candlestream.h"
#include "marketdata/ipricehistorymediator.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/symbolattributes.h"
#include "marketdata/tacandles.h"
#include "marketdata/tradingrecords.h"
#include "plot/orvane.h"

class ActivityIndicatorView;
class CandlePlot;
class ChartDrawings;
class ChartPriceEntries;
class ChartSelection;
class ChartToolBar;
class DataTipWidget;
class FlatSplitter;
class IndicatorPlot;
class QAction;
class QBrush;
class QMenu;
class QPainter;
class QPen;
class QTabWidget;
class QTimer;
class QwtPlotItem;
struct DataTipInfo;
class ITradingSession;
class LinkSymbol;
class PriceCurveController;
class QTAChartPlot;
class SyncPlotPicker;

namespace cxdata {
class ClockTimer;
class IPriceHistoryMediator;
}

class QTAChartChart : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(fx::DataFeed dataFeed READ dataFeed WRITE setDataFeed NOTIFY dataFeedChanged)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QString interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY showGridChanged)
    Q_PROPERTY(bool showSessionBreaks READ showSessionBreaks WRITE setShowSessionBreaks NOTIFY showSessionBreaksChanged)
    Q_PROPERTY(bool showLegend READ showLegend WRITE setShowLegend NOTIFY showLegendChanged)
    Q_PROPERTY(bool showWatermark READ showWatermark WRITE setShowWatermark NOTIFY showWatermarkChanged)
    Q_PROPERTY(bool showCountdown READ showCountdown WRITE setShowCountdown NOTIFY showCountdownChanged)
    Q_PROPERTY(bool showStudiesTabbed READ showStudiesTabbed WRITE setShowStudiesTabbed NOTIFY showStudiesTabbedChanged)
    Q_PROPERTY(double leftPos READ leftPos WRITE setLeftPos NOTIFY leftPosChanged)

public:
    // The program's chart: its stream asks the services' price-history mediator, with the
    // bar counts of their settings. The services also give the capabilities, the colour
    // scheme, the log, the price alerts and the configuration folder.
    QTAChartChart(const AppServices &services, ITradingSession *session, QWidget *parent);
    // A chart whose stream is wired to the given mediator (not owned; nullptr leaves the
    // chart without data) and bar counts; the services give the rest.
    QTAChartChart(ITradingSession *session, cxdata::IPriceHistoryMediator *mediator,
                  CandleStream::BarCountSource barCounts, QWidget *parent,
                  const AppServices &services = AppServices());
    ~QTAChartChart() override;

    CandleStream *stream() const { return m_stream; }
    // A template's part of readSettings: the look and the drawings, never the price side,
    // which belongs to the chart's feed and is no part of a template.
    void readTemplateSettings(QSettings &settings);
    CandlePlot *pricePlot() const { return m_pricePlot; }
    PriceCurveController *priceCurveController() const { return m_priceCurveController; }
    QVector<IndicatorPlot *> studyPlots() const { return m_studies->studyPanes(); }
    QTAChartPlot *activePlot() const;
    // What the drawing pickers of the panes last picked; createDrawing() takes its points.
    ChartSelection *selection() const { return m_selection; }
    QSharedPointer<TACandles> candles() const { return m_document->candles(); }
    // The chart's parts.
    ChartDocument *document() const { return m_document; }
    ChartStudies *studies() const { return m_studies; }
    ChartViewSync *viewSync() const { return m_view; }

    fx::DataFeed dataFeed() const;
    QString symbol() const;
    QString interval() const;
    bool showGrid() const;
    bool showSessionBreaks() const { return m_document->showSessionBreaks(); }
    bool showLegend() const;
    bool showWatermark() const;
    bool showCountdown() const { return m_document->showCountdown(); }
    bool showStudiesTabbed() const { return m_document->showStudiesTabbed(); }
    double leftPos() const;
    bool atXBeginning() const { return m_view->atXBeginning(); }
    bool atXEnd() const { return m_view->atXEnd(); }
    int chartType() const;
    cxdata::marketdata::OpenPriceCandlesMode openPriceCandlesMode() const;
    bool includeWeekendData() const;
    VisibilityMode showDataTips() const;
    DataTipWidget *dataTip() const { return m_dataTip; }
    // What the data tip shows for a bar index: its time, the price pane's rows, then a heading
    // and the rows of every study pane that has some.
    DataTipInfo dataTipData(int bar) const;
    bool showToolbar() const;
    void setShowToolbar(bool show);
    int intervalChannel() const;
    // The symbol link channel of the toolbar.
    LinkSymbol *linkSymbol() const;
    ActivityIndicatorView *activityIndicator() const { return m_activityIndicator; }

    // The displayed time zone: 0 local, 1 UTC, 2 the exchange's, 3 the zone timeZoneId().
    quint8 timeZoneMode() const { return m_document->timeZoneMode(); }
    QByteArray timeZoneId() const { return m_document->timeZoneId(); }
    // "Local", "UTC", "Exchange" or the applied zone id, as settings keep it.
    QString timeZoneSettingValue() const;
    void setTimeZone(const QByteArray &value);
    void setTheme(const ChartColorScheme &scheme);
    ChartColorScheme colorScheme() const { return m_colorScheme; }
    QColor timeAxisBackgroundColor() const;
    QColor timeAxisForegroundColor() const;

    void setIncludeWeekendData(bool on);
    void setOpenPriceCandlesMode(cxdata::marketdata::OpenPriceCandlesMode mode);
    void setLinkingDisabled(bool disabled);

    void removeIndicator(IndicatorPlot *indicator);
    // The study's own editor, or a note that it has none (the outliner and the menus).
    void editAttributes(IndicatorPlot *study);
    QVariantMap valuesAt(const QPoint &globalPos);
    void render(QPainter *painter, const QSize &size, const QPoint &offset);
    // The context menu a right-click on the target widget (a pane's canvas or axis) at the
    // global position brings; the caller runs and deletes it.
    QMenu *createContextMenu(QWidget *target, const QPoint &globalPos);

    // The application's default font at point size 10, the axes' default.
    static QFont defaultAxisFont();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void rubberBandChanged(int);
    void selectionMade();
    void plotItemSelected(QwtPlotItem *item);
    void selectionChanged();
    void plotAdded(QTAChartPlot *plot);
    void plotAboutToBeRemoved(QTAChartPlot *plot);
    void overlayIndicatorAdded(IndicatorPlot *overlay);
    void overlayIndicatorAboutToBeRemoved(IndicatorPlot *overlay);
    void linkIntervalChanged(int, QString);
    void newEntryStopLimitOrder(cxdata::trading::OrderTicketPrefill);
    void removingIndicator(IndicatorPlot *indicator);
    void dataFeedChanged(fx::DataFeed arg);
    void symbolChanged(QString arg);
    void intervalChanged(QString arg);
    void includeWeekendDataChanged(bool);
    void openPriceCandlesModeChanged(cxdata::marketdata::OpenPriceCandlesMode);
    void crossHairMoved(QPoint);
    void showDataTipsChanged(VisibilityMode arg);
    void showToolbarChanged(bool);
    void showGridChanged(bool);
    void showSessionBreaksChanged(bool arg);
    void showLegendChanged(bool);
    void showWatermarkChanged(bool);
    void showCountdownChanged(bool arg);
    void showStudiesTabbedChanged(bool arg);
    void leftPosChanged(double arg);
    void atXBeginningChanged(bool);
    void atXEndChanged(bool);

public slots:
    void setDataFeed(fx::DataFeed arg);
    void setSymbol(QString symbol);
    void setChartSymbol(fx::ChartSymbol symbol);
    void setInterval(QString timeFrame);
    void addOverlayIndicator(IndicatorPlot *indicator);
    void addIndicator(IndicatorPlot *indicator);
    void slotSelectedToolBoxAction(QAction *action);
    void activateChartTool(Orvane::ChartAction action);
    void setChartType(Orvane::ChartType chartType);
    void reload();
    void reloadBuiltBars();
    void scrollToBar(double bar);
    void scrollToBarUpper(double bar);
    void scrollToDate(double lowerBound);
    void scrollToDateUpper(double upperBound);
    void scrollToEnd();
    void resetTimeScale();
    void resetPriceScale();
    void resetScales();
    void fitDataRange();
    QwtPlotItem *createDrawing(QVariantMap options);
    void clearSelection();
    void removeSelectedItems();
    void removeAllDrawingToolsForSymbol(QString symbol);
    void cut();
    void copy();
    void paste();
    void delete_();
    void selectAll();
    void duplicate();
    void deselect();
    void setItemBrush(QBrush brush);
    void setItemPen(QPen pen);
    void linkInterval(int channel, QString timeFrame);
    void setIntervalChannel(int channel);
    void exportPlots();
    void writeToWorkspace(QString workspacePath, QString prefix);
    void writeToWorkspace(QString workspacePath);
    void saveChartTemplate(QSettings &settings);
    void readEarlySettings(QSettings &settings);
    void readSettings(QSettings &settings);
    void readTimeScaleSettings(QSettings &settings);
    void writeTimeScaleSettings(QSettings &settings);
    void readPriceScaleSettings(QSettings &settings);
    void writePriceScaleSettings(QSettings &settings);
    void removeOverlayIndicator(IndicatorPlot *indicator);
    void removeAllIndicators();
    void setStudiesDirty(bool arg);
    void setStudiesDirty();
    void updateIndicators();
    void updateIndicatorsIntraBar();
    void setRubberBandPen(QPen pen);
    void updateXAxisMaxMajor();
    void slotSetTheme();
    void onShowStudiesTabbedChanged(bool b);
    void setShowDataTips(VisibilityMode showDataTips);
    void setShowGrid(bool b);
    void setShowSessionBreaks(bool arg);
    void setShowLegend(bool b);
    void setShowWatermark(bool arg);
    void setShowCountdown(bool arg);
    void setShowStudiesTabbed(bool arg);
    void setLeftPos(double arg);
    void setAxisFont(int axisId, QFont font);
    QFont axisFont(int axisId);

private slots:
    void tablesLoaded();
    void updateAvailableIntervals();
    void fillTimeFrameActionGroup();
    void setInterval(QAction *timeFrame);
    void onSymbolChanged(QString symbol);
    void updateBriefTitle();
    void updateSymbolComboSelection(QString arg);
    void updateIntervalComboSelection(QString arg);
    void updateWindowTitle();
    void updateChartTitleCache();
    void updateWatermark();
    void connectSignals();
    void scaleDivChanged();
    void cursorLocationChanged(double dx, double dy);
    void pannerPanned(int dx, int dy);
    void pannerMoved(int dx, int dy);
    void setCrosshairDisabled(bool arg);
    void setMinimumExtent(int axisId, double extent);
    void setAxisMinimumExtent(int axisId, QFont font);
    void syncYAxisMinimumExtent();
    void syncScaleBorderDist(int axisId);
    void onCrossHairMoved(QPoint pos);
    void setAtXBeginning(bool arg);
    void setAtXEnd(bool arg);
    void onSamplesLoaded();
    void onSamplesChanged(cxdata::marketdata::PriceUpdateReason reason);
    void fetchMoreLater();
    void fetchMoreNow();
    void slotSteamStatus(QString text);
    void updateCountdownText();
    void slotSelectDataRange();
    void updateDataStatusDisplay();
    void removeIndicator();
    void editIndicatorAttributes();
    void editOverlayAttributes();
    void removeTabbedStudy(int i);
    void slotRemoveOverlayIndicator();
    void onSelectionChanged();
    void onEditDrawingAttributes(QwtPlotItem *item);
    void showDrawingsForSymbol(QString symbol);
    void showDrawingsForSymbol(QTAChartPlot *plot, QString symbol);
    void createEntryLimitOrder();
    void createEntryStopOrder();
    void createEntryAtMarketOrder();
    void createAlarm();
    void slotRemoveAllDrawingToolsForSymbol();
    void slotEditAttributes();
    void slotBringToFront();
    void slotBringForward();
    void slotSendBackward();
    void slotSendToBack();
    void slotEraseItem();
    void onEditChart();
    void onShowSessionBreaksChanged(bool arg);
    void onShowCountdownChanged(bool arg);
    void setPlotBidSide();
    void setPlotAskSide();
    void setPlotMidSide();
    void setPlotLastSide();
    void slotSetTimeZoneId();
    void onStreamBidAskSideChanged(QuotationSide side);
    void slotAboutToShowMoreMenu();

protected:
    void timerEvent(QTimerEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The menus are built from the chart's state and actions and run its slots.
    friend class ChartMenus;

    void construct(ITradingSession *session, CandleStream *stream);
    void buildPricePane();
    void buildActions();
    void connectParts();
    void onSymbolAttributesLoaded(const cxdata::marketdata::SymbolAttributes &attributes);
    // Takes a page because the time-zone menu's "More..." entry wants the dialog on its
    // time-zone page (0); a negative page keeps the page the form opens on.
    void openChartProperties(int page);
    // Every pane of the chart, the price pane first (overlays not included).
    QVector<QTAChartPlot *> panes() const { return m_studies->panes(); }
    // Gives a new study pane the chart's look, tools and wiring.
    void dressStudyPane(IndicatorPlot *pane);
    void restoreTitle();
    void showPriceLine(bool on);
    // The chart file's reading steps (qtachartchart_file.cpp).
    void readChartGroup(QSettings &settings, bool chartFile);
    void readAllSettings(QSettings &settings, bool chartFile);
    void readLookGroups(QSettings &settings);
    void restoreDrawings(QSettings &settings);

    const AppServices m_services;
    QPointer<ITradingSession> m_session;
    CandleStream *m_stream = nullptr;
    ChartDocument *m_document = nullptr;
    ChartStudies *m_studies = nullptr;
    ChartViewSync *m_view = nullptr;
    ChartToolBar *m_toolBar = nullptr;
    ChartDrawings *m_drawings = nullptr;
    ChartPriceEntries *m_priceEntries = nullptr;
    SyncPlotPicker *m_syncPicker = nullptr;
    CandlePlot *m_pricePlot = nullptr;
    PriceCurveController *m_priceCurveController = nullptr;
    ChartSelection *m_selection = nullptr;
    QAction *m_reloadAction = nullptr;
    QTimer *m_xAxisTimer = nullptr;
    FlatSplitter *m_splitter = nullptr;
    DataTipWidget *m_dataTip = nullptr;
    ActivityIndicatorView *m_activityIndicator = nullptr;
    QString m_titleCache;
    QAction *m_deleteAction = nullptr;
    QAction *m_removeStudyAction = nullptr;
    QAction *m_exportImageAction = nullptr;
    QAction *m_showToolbarAction = nullptr;
    ChartColorScheme m_colorScheme;
};
