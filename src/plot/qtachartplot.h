#pragma once

// The common base of every pane of a chart (the price pane and the study panes): a plot with
// the time axis at the bottom, in bar indexes of the chart's shared bar series, and the
// value axis on the right. It owns what every pane has: grids, legend, watermark and title,
// the scale draws, the zoom, pan and axis tools, the pickers, the drawing editors, the
// z-ordered drawings list, the studies overlaid on it and the interaction mode, and it turns
// mouse, wheel and key events on the canvas and the axes into cursor reports, panning and
// paging.

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSharedPointer>
#include <QVariantMap>
#include <QVector>

#include <qwt_plot.h>

#include "marketdata/barseries.h"
#include "marketdata/marketdatatypes.h"
#include "core/chartcolorscheme.h"
#include "plot/chartpane.h"
#include "plot/datatipitem.h"
#include "plot/orvane.h"

class QFont;
class QwtPlotGrid;
class QwtPlotItem;
class QwtPlotLegendItem;
class QwtPlotRenderer;
class QwtPlotSeriesItem;
class QwtPlotZoomer;
class QwtScaleDraw;
class CrossHairPlotPicker;
class IndicatorPlot;
class MeasurePlotPicker;
class PaneDrawingEditor;
class PaneDrawingFactory;
class PaneItemHoverer;
class PanePlotItemEditor;
class PlotAxisScaler;
class PlotDisplayName;
class PlotDraftingScale;
class PlotMagnifier;
class PlotPanner;
class PlotPicker;
class ScaleDraw;
class TACandles;
class TimeScaleDraw;
class WatermarkPlotItem;

// The per-pane helpers of the drawing tools. A pane makes plain ones of its own (marker
// selection and horizontal-line markers work, drawings do not exist); whoever builds a chart
// with the drawing tools makes theirs for the pane and hands them in. A null entry keeps
// the pane's current helper.
struct PaneDrawingTools
{
    PaneDrawingFactory *factory = nullptr;
    PanePlotItemEditor *plotItemEditor = nullptr;
    PaneDrawingEditor *drawingEditor = nullptr;
    PaneItemHoverer *hoverer = nullptr;
};

class QTAChartPlot : public QwtPlot, public ChartPane
{
    Q_OBJECT
    Q_INTERFACES(ChartPane)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY showGridChanged)
    Q_PROPERTY(bool showSessionBreaks READ showSessionBreaks WRITE setShowSessionBreaks NOTIFY showSessionBreaksChanged)
    Q_PROPERTY(bool showLegend READ showLegend WRITE setShowLegend NOTIFY showLegendChanged)
    Q_PROPERTY(bool showWatermark READ showWatermark WRITE setShowWatermark NOTIFY showWatermarkChanged)
    Q_PROPERTY(bool ensureLastVisible READ ensureLastVisible WRITE setEnsureLastVisible NOTIFY ensureLastVisibleChanged)
    Q_PROPERTY(bool autoScale READ autoScale WRITE setAutoScale NOTIFY autoScaleChanged)
    Q_PROPERTY(int chartType READ chartType WRITE setChartType NOTIFY chartTypeChanged)
    Q_PROPERTY(Orvane::AxisScaleType axisScaleType READ axisScaleType WRITE setAxisScaleType NOTIFY axisScaleTypeChanged)
    Q_PROPERTY(int displayDigits READ displayDigits WRITE setDisplayDigits NOTIFY displayDigitsChanged)
    Q_PROPERTY(bool useMargins READ useMargins WRITE setUseMargins NOTIFY useMarginsChanged)
    Q_PROPERTY(float marginTop READ marginTop WRITE setMarginTop NOTIFY marginTopChanged)
    Q_PROPERTY(float marginBottom READ marginBottom WRITE setMarginBottom NOTIFY marginBottomChanged)
    Q_PROPERTY(bool chartShiftEnabled READ chartShiftEnabled WRITE setChartShiftEnabled NOTIFY chartShiftEnabledChanged)
    Q_PROPERTY(int chartShiftAmount READ chartShiftAmount WRITE setChartShiftAmount NOTIFY chartShiftAmountChanged)

public:
    explicit QTAChartPlot(QWidget *parent = nullptr);
    ~QTAChartPlot() override;

    // The pane's own virtual operations, in this order; the last two are slots below.
    virtual void setColorScheme(ChartColorScheme scheme);
    virtual QVariantMap valuesAt(int index);
    virtual QVector<DataTipItem> dataTipItems(int index);

    QSharedPointer<TACandles> candles() const override { return m_candles; }
    // Index of the pane's last bar, 0 when it has none; the panner keeps a price pane's view
    // near its bars with it. The price pane answers from the bars it draws.
    int lastBarIndex() const override;
    // Whether the pane draws the chart's bars at their prices: the panner keeps such a pane
    // near its bars and the drawing magnet snaps to the bars' prices on it. Only the price
    // pane says yes.
    bool isPricePane() const override;
    void setCandles(const QSharedPointer<TACandles> &candles);
    // The one door to the chart's bars: the pane reads the series in place, so do its time
    // axis, pickers and markers (the series' handle becomes the pane's candles()), and the
    // pane is told what changed through the two virtuals below. The series is not owned;
    // nullptr stops following it and leaves the pane's bars as they are.
    void setBarSeries(BarSeries *series);
    BarSeries *barSeries() const;
    ChartColorScheme colorScheme() const { return m_colorScheme; }

    PaneDrawingFactory *drawingFactory() const { return m_drawingFactory; }
    PanePlotItemEditor *plotItemEditor() const override { return m_plotItemEditor; }
    PaneDrawingEditor *drawingEditor() const { return m_drawingEditor; }
    PaneItemHoverer *anchorHighlighter() const { return m_anchorHighlighter; }
    // Replaces the helpers given (made for this pane, which takes them over and deletes the
    // ones they replace); each new helper carries on with the state of the one it replaces:
    // mode, switches, hit mode and the selection.
    void setDrawingTools(const PaneDrawingTools &tools);
    QwtPlotZoomer *zoomer() const { return m_zoomer; }
    PlotMagnifier *magnifier() const { return m_magnifier; }
    PlotPanner *panner() const { return m_panner; }
    PlotPicker *picker() const { return m_picker; }
    MeasurePlotPicker *measurePicker() const { return m_measurePicker; }
    CrossHairPlotPicker *crossHairPicker() const { return m_crossHairPicker; }
    PlotDisplayName *displayNameItem() const { return m_displayName; }
    QwtPlotGrid *grid() const { return m_grid; }
    QwtPlotGrid *sessionBreakGrid() const { return m_sessionBreakGrid; }
    QwtPlotLegendItem *legendItem() const { return m_legendItem; }
    WatermarkPlotItem *watermarkItem() const { return m_watermark; }
    TimeScaleDraw *timeScaleDraw() const { return m_timeScaleDraw; }
    ScaleDraw *valueScaleDraw() const;
    PlotAxisScaler *axisScaler() const { return m_axisScaler; }
    PlotDraftingScale *draftingScale() const { return m_draftingScale; }

    Orvane::ChartAction chartAction() const { return m_chartAction; }
    // Ends the drawing or measure pick in progress, if any, with nothing made.
    void endPicks();
    // A pick runs or a mouse button is held on the canvas (a drag of a drawing, a pan): the
    // points taken so far are pixels that still have to be read against the axes as they are.
    bool isInputInProgress() const;
    double defaultChartShift() const { return m_defaultChartShift; }
    void setDisplayName(const QString &text, bool allCaps);

    // The topmost editable item under a point given in pane coordinates, or null.
    QwtPlotItem *itemAt(const QPoint &pos) const;
    // QwtPlot::enableAxis; an x axis switched on also sets the pane's minimum height to
    // twice that axis widget's height.
    void enableAxis(int axisId, bool on = true);

    QList<QwtPlotItem *> drawings() const { return m_drawings; }
    void addDrawing(QwtPlotItem *item);
    void removeDrawing(QwtPlotItem *item, bool deleteItem);

    QVector<IndicatorPlot *> overlayIndicators() const { return m_overlayIndicators; }
    void removeAllOverlayIndicators();

    QList<double> sessionBreaks() const;
    void setSessionBreaks(const QList<double> &positions);

    bool axisAutoMaxMajor(int axisId) const;
    void setAxisAutoMaxMajor(int axisId, bool on);

    bool showGrid() const { return m_showGrid; }
    bool showSessionBreaks() const { return m_showSessionBreaks; }
    bool showLegend() const { return m_showLegend; }
    bool showWatermark() const { return m_showWatermark; }
    bool ensureLastVisible() const { return m_ensureLastVisible; }
    bool autoScale() const { return m_autoScale; }
    int chartType() const { return m_chartType; }
    Orvane::AxisScaleType axisScaleType() const { return m_axisScaleType; }
    int displayDigits() const { return m_displayDigits; }
    bool useMargins() const { return m_useMargins; }
    float marginTop() const { return m_marginTop; }
    float marginBottom() const { return m_marginBottom; }
    bool chartShiftEnabled() const { return m_chartShiftEnabled; }
    int chartShiftAmount() const { return m_chartShiftAmount; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateLayout() override;
    // Draws the pane as a picture (export, print) through the renderer: the crosshair's axis
    // tags belong to the pointer on screen and are left out.
    void renderWithoutCursor(QwtPlotRenderer *renderer, QPainter *painter, const QRectF &rect);
    void drawCanvas(QPainter *painter) override;
    // On the canvas' own paint the lowest drawings' picture is kept for live ticks.
    void drawItems(QPainter *painter, const QRectF &canvasRect, const QwtScaleMap maps[axisCnt]) const override;

Q_SIGNALS:
    void yAxisWidgetWidthChanged();
    void showGridChanged(bool);
    void showSessionBreaksChanged(bool arg);
    void showLegendChanged(bool);
    void showWatermarkChanged(bool);
    void ensureLastVisibleChanged(bool);
    void autoScaleChanged(bool);
    void chartTypeChanged(int);
    void axisScaleTypeChanged(Orvane::AxisScaleType);
    void displayDigitsChanged(int);
    void useMarginsChanged(bool useMargins);
    void marginTopChanged(float marginTop);
    void marginBottomChanged(float marginBottom);
    void chartShiftEnabledChanged(bool);
    void chartShiftAmountChanged(int);
    // Declared for point, rectangle and polygon selections; nothing emits them.
    void selection(QPointF);
    void selection(QRectF);
    void selection(QVector<QPointF>);
    void cursorLocationChanged(double, double);
    void removingOverlayIndicator(IndicatorPlot *indicator);
    void plotItemAdded(QwtPlotItem *);

private Q_SLOTS:
    void disableAutoScale(int axis);
    void onLayoutChanged();
    void onPlotItemMoved(QwtPlotItem *item);
    void onPlotItemAdded(QwtPlotItem *item);
    void onDisplayDigitsChanged(int digits);

public Q_SLOTS:
    void setAxisScaleType(Orvane::AxisScaleType scaleType);
    void setLinearAxisScaleType();
    void setLogarithmicAxisScaleType();
    void setDisplayDigits(int digits);
    void setPointSize(double pointSize);
    void enableChartAction(Orvane::ChartAction action);
    void setRubberBand(int mode);
    void autoScrollToEnd();
    void setIntervalType(cxdata::marketdata::DataIntervalType type);
    void setWatermark(const QString &text, bool force = false);
    void updateAxisMaxMajor(int axisId, bool forceUpdate = false);
    void invalidateIndexCache();
    void setShowGrid(bool arg);
    void setShowSessionBreaks(bool arg);
    void setShowLegend(bool arg);
    void setShowWatermark(bool arg);
    void setUseMargins(bool useMargins);
    void setMarginTop(float marginTop);
    void setMarginBottom(float marginBottom);
    void setChartShiftEnabled(bool arg);
    void setChartShiftAmount(int arg);
    void removeAllDrawingTools();
    void removeAllDrawingToolsForSymbol(const QString &symbol);
    void disablePicker(bool b);
    void setChartType(int type);
    void addOverlayIndicator(IndicatorPlot *indicator);
    void removeOverlayIndicator(IndicatorPlot *indicator);
    void addCurve(QwtPlotSeriesItem *curve);
    void removeCurve(QwtPlotSeriesItem *curve);
    void updateIndicatorPlotItems(IndicatorPlot *indicator);
    void addPlotItem(QSharedPointer<QwtPlotItem> item);
    void removePlotItem(QSharedPointer<QwtPlotItem> item);
    void setAutoScale(bool arg);
    void setEnsureLastVisible(bool arg);
    virtual void updateYAxisScaleToVisibleSamples();
    virtual void scrollToEnd();
    void onShowGridChanged(bool b);
    void onShowSessionBreaksChanged(bool b);
    void onShowLegendChanged(bool b);
    void onShowWatermarkChanged(bool b);
    void onEnsureLastVisibleChanged(bool arg);
    void onAutoScaleChanged(bool arg);

private Q_SLOTS:
    void onItemAttached(QwtPlotItem *plotItem, bool on);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The followed series is about to be written: a pane lets go of every column of it it
    // keeps, so that the write stays in place.
    virtual void barsAboutToChange() {}
    // The followed series changed (also called once by setBarSeries, as Reset).
    virtual void barsChanged(BarSeries::Change change) { Q_UNUSED(change) }

private:
    void setCursorValues(bool time, double x, bool value, double y);
    // The scales moved under a resting pointer (a wheel scroll, a drag, new bars): the tags
    // and the cross take the time and price now under it. Not a slot: the meta-object's
    // methods keep their order.
    void followPointer();
    // The pointer left the canvas, or the canvas was hidden under it: title, tags and cross go.
    void forgetPointer();
    void syncItemToSamples(QwtPlotItem *item);
    void fitWatermarkFont();
    // The series lost its bars or got them again: the axes drop what they wrote for the old
    // state (time labels are cached by tick, and a tick of no bars is the tick it was) and are
    // painted again, with the tags under a resting pointer.
    void followBarsPresence();
    // The widest label a time axis writes now, in pixels (0 without labels).
    static int widestTimeLabel(const QwtScaleDraw *draw, const QFont &font);

    QSharedPointer<TACandles> m_candles;
    QPointer<BarSeries> m_barSeries;
    bool m_seriesHasBars = false;
    PaneDrawingFactory *m_drawingFactory = nullptr;
    ChartColorScheme m_colorScheme;
    PanePlotItemEditor *m_plotItemEditor = nullptr;
    PaneDrawingEditor *m_drawingEditor = nullptr;
    PaneItemHoverer *m_anchorHighlighter = nullptr;
    PlotDisplayName *m_displayName = nullptr;
    QwtPlotZoomer *m_zoomer = nullptr;
    PlotMagnifier *m_magnifier = nullptr;
    PlotPanner *m_panner = nullptr;
    QwtPlotGrid *m_grid = nullptr;
    QwtPlotGrid *m_sessionBreakGrid = nullptr;
    QwtPlotLegendItem *m_legendItem = nullptr;
    bool m_showGrid = true;
    bool m_showSessionBreaks = false;
    bool m_showLegend = false;
    PlotPicker *m_picker = nullptr;
    MeasurePlotPicker *m_measurePicker = nullptr;
    CrossHairPlotPicker *m_crossHairPicker = nullptr;
    TimeScaleDraw *m_timeScaleDraw = nullptr;
    Orvane::ChartAction m_chartAction = Orvane::DrawingTool;
    bool m_autoMaxMajor[QwtPlot::axisCnt] = {false, false, false, false};
    WatermarkPlotItem *m_watermark = nullptr;
    bool m_showWatermark = false;
    QList<QwtPlotItem *> m_drawings;
    PlotAxisScaler *m_axisScaler = nullptr;
    PlotDraftingScale *m_draftingScale = nullptr;
    int m_chartType = -1;
    QVector<IndicatorPlot *> m_overlayIndicators;
    float m_marginTop = 0.0f;
    float m_marginBottom = 0.0f;
    double m_defaultChartShift = 3.0;
    int m_chartShiftAmount = 50;
    bool m_useMargins = true;
    bool m_chartShiftEnabled = false;
    bool m_ensureLastVisible = true;
    // Where the pointer rests on the canvas (global: the canvas may move under it), while it
    // is there.
    QPoint m_pointer;
    bool m_pointerOnCanvas = false;
    // The mouse buttons held down on the canvas.
    Qt::MouseButtons m_heldButtons = Qt::NoButton;
    bool m_autoScale = true;
    Orvane::AxisScaleType m_axisScaleType = Orvane::Linear;
    int m_displayDigits = 0;
    // Items their owners lent through addPlotItem: handed back before the toolkit would
    // delete them as its own.
    QList<QWeakPointer<QwtPlotItem>> m_lentItems;
};
