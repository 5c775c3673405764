#include "plot/qtachartplot.h"

#include <cmath>

#include <QContextMenuEvent>
#include <QDebug>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include <qwt_painter.h>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_renderer.h>
#include <qwt_plot_seriesitem.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/crosshairplotpicker.h"
#include "plot/indicatorplot.h"
#include "plot/partialrepaint.h"
#include "plot/measureplotpicker.h"
#include "plot/panedrawingeditor.h"
#include "plot/panedrawingfactory.h"
#include "plot/paneitem.h"
#include "plot/paneitemhoverer.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotaxisscaler.h"
#include "plot/plotdisplayname.h"
#include "plot/plotdraftingscale.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmagnifier.h"
#include "plot/plotmarker.h"
#include "plot/plotpanner.h"
#include "plot/valuescaleengine.h"
#include "plot/plotpicker.h"
#include "plot/scaledraw.h"
#include "plot/timescaledraw.h"
#include "plot/watermarkplotitem.h"
#include "plot/drawingtypes.h"

namespace {

// The point size at which the longest line of the text about fills the width: kept when it
// already fills 80 to 100 % of it, never below 8 points.
double fittedPointSize(const QString &text, int width, const QFont &font)
{
    int longest = 0;
    for (const QStringRef &line : text.splitRef(QLatin1Char('\n')))
        longest = std::max(longest, line.size());
    const double m = QFontMetricsF(font).horizontalAdvance(QString(longest, QLatin1Char('M')));
    // An empty text has no width to scale to.
    if (!(m > 0.0))
        return font.pointSizeF();
    const float ratio = float(width) / float(m);
    if (ratio < 1.0f || ratio > 1.25f)
        return std::max(font.pointSizeF() * double(ratio), 8.0);
    return font.pointSizeF();
}

QFont watermarkFont(const QString &text, int width)
{
    QFont font;
    font.setWeight(QFont::Black);
    font.setPointSizeF(fittedPointSize(text, width, QFont()));
    return font;
}

} // namespace

QTAChartPlot::QTAChartPlot(QWidget *parent)
    : QwtPlot(parent)
{
    Orvane::registerMetaTypes();
    qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
    qRegisterMetaType<QwtPlotItem *>("QwtPlotItem*");
    // Curves are stroked as one polyline each. Qwt otherwise cuts a polyline for the raster
    // engine into pieces of six segments, each with its own caps and antialiased ends; where
    // the pieces meet depends on the first point drawn, so the strip a live tick redraws
    // (which starts a few bars before the changed ones) would shade the joins there unlike
    // the pane's full drawing.
    QwtPainter::setPolylineSplitting(false);

    m_drawingFactory = new PaneDrawingFactory(this);
    m_drawingEditor = new PaneDrawingEditor(this);
    m_anchorHighlighter = new PaneItemHoverer(this);
    setMinimumSize(1, 1);
    m_anchorHighlighter->setEnabled(true);

    m_panner = new PlotPanner(canvas());
    m_panner->setMouseButton(Qt::LeftButton, Qt::NoModifier);
    m_panner->setEnabled(false);
    // The value axis pans only while automatic scaling is off.
    m_panner->setAxisEnabled(yRight, !m_autoScale);

    m_zoomer = new QwtPlotZoomer(canvas(), true);
    m_zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
    // A zoom rectangle starts with the mouse only, like every pick on the pane.
    m_zoomer->setKeyPattern(QwtEventPattern::KeySelect1, Qt::Key_unknown);
    m_zoomer->setKeyPattern(QwtEventPattern::KeySelect2, Qt::Key_unknown);
    m_zoomer->setEnabled(false);

    m_magnifier = new PlotMagnifier(canvas());
    m_magnifier->setMouseButton(Qt::NoButton);
    m_magnifier->setWheelFactor(-1.1);
    m_magnifier->setWheelModifiers(Qt::ControlModifier);
    m_magnifier->setAxisEnabled(yRight, false);
    m_magnifier->setEnabled(true);

    setAxisScaleEngine(yRight, new ValueScaleEngine(10));

    m_grid = new QwtPlotGrid;
    m_grid->setYAxis(yRight);
    m_grid->setZ(1);
    m_grid->attach(this);
    m_sessionBreakGrid = new QwtPlotGrid;
    // It keeps the division it is given instead of following the axes.
    m_sessionBreakGrid->setItemInterest(QwtPlotItem::ScaleInterest, false);
    m_sessionBreakGrid->setYAxis(yRight);
    m_sessionBreakGrid->setZ(2);
    m_legendItem = new QwtPlotLegendItem;
    m_legendItem->setMaxColumns(0);
    m_legendItem->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_legendItem->setBorderDistance(20);

    QFont trackerFont;
    trackerFont.setPointSize(12);
    m_picker = new PlotPicker(xBottom, yRight, QwtPicker::NoRubberBand, QwtPicker::ActiveOnly, canvas());
    m_picker->setTrackerFont(trackerFont);
    m_measurePicker = new MeasurePlotPicker(xBottom, yRight, canvas());
    m_measurePicker->setMousePattern(QwtEventPattern::MouseSelect1, Qt::MiddleButton);
    m_measurePicker->setTrackerFont(trackerFont);
    m_crossHairPicker = new CrossHairPlotPicker(xBottom, yRight, canvas());
    m_crossHairPicker->init();
    connect(m_measurePicker, &QwtPicker::activated, this, &QTAChartPlot::disablePicker);
    // The crosshair hides while a drawing or a zoom rectangle is being entered.
    connect(m_picker, &QwtPicker::activated, m_crossHairPicker, &CrossHairPlotPicker::setDisabled);
    connect(m_zoomer, &QwtPicker::activated, m_crossHairPicker, &CrossHairPlotPicker::setDisabled);

    connect(this, &QTAChartPlot::showGridChanged, this, &QTAChartPlot::onShowGridChanged);
    connect(this, &QTAChartPlot::showSessionBreaksChanged, this, &QTAChartPlot::onShowSessionBreaksChanged);
    connect(this, &QTAChartPlot::showLegendChanged, this, &QTAChartPlot::onShowLegendChanged);
    connect(this, &QTAChartPlot::showWatermarkChanged, this, &QTAChartPlot::onShowWatermarkChanged);
    connect(this, &QTAChartPlot::ensureLastVisibleChanged, this, &QTAChartPlot::onEnsureLastVisibleChanged);
    connect(this, &QTAChartPlot::autoScaleChanged, this, &QTAChartPlot::onAutoScaleChanged);
    connect(this, &QTAChartPlot::displayDigitsChanged, this, &QTAChartPlot::onDisplayDigitsChanged);

    if (auto *frame = qobject_cast<QFrame *>(canvas()))
        frame->setFrameStyle(QFrame::NoFrame);

    m_timeScaleDraw = new TimeScaleDraw;
    setAxisScaleDraw(xBottom, m_timeScaleDraw);
    setAxisMaxMinor(xBottom, 0);
    m_timeScaleDraw->setLabelAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_timeScaleDraw->setTickLength(QwtScaleDiv::MajorTick, 2);
    auto *valueDraw = new ScaleDraw(this);
    setAxisScaleDraw(yRight, valueDraw);
    setAxisMaxMinor(yRight, 0);
    valueDraw->setTickLength(QwtScaleDiv::MajorTick, 3);

    m_plotItemEditor = new PanePlotItemEditor(this);
    axisWidget(yRight)->installEventFilter(this);
    axisWidget(xBottom)->installEventFilter(this);
    canvas()->installEventFilter(this);
    canvas()->setMouseTracking(true);
    connect(axisWidget(xBottom), &QwtScaleWidget::scaleDivChanged, this, &QTAChartPlot::followPointer);
    connect(axisWidget(yRight), &QwtScaleWidget::scaleDivChanged, this, &QTAChartPlot::followPointer);

    m_displayName = new PlotDisplayName(this);
    m_displayName->setVisible(false);
    m_axisScaler = new PlotAxisScaler(this);
    m_axisScaler->setAxisEnabled(xBottom, true);
    m_axisScaler->setAxisEnabled(yRight, true);
    // Scaling the time axis moves its lower end, so the newest bar keeps its place.
    m_axisScaler->setAxisAlignment(xBottom, Qt::AlignLeft);
    m_draftingScale = new PlotDraftingScale(this);
    m_draftingScale->setAxisEnabled(yRight, true);
    m_draftingScale->setAxisEnabled(xBottom, true);
    m_draftingScale->setVisible(false);

    connect(m_plotItemEditor, &PanePlotItemEditor::plotItemMoved, this, &QTAChartPlot::onPlotItemMoved);
    connect(this, &QTAChartPlot::plotItemAdded, this, &QTAChartPlot::onPlotItemAdded);
    connect(this, &QwtPlot::itemAttached, this, &QTAChartPlot::onItemAttached);
}

QTAChartPlot::~QTAChartPlot()
{
    // The toolkit's destructor detaches the remaining items; by then this part of the
    // object is gone and must not hear about it.
    disconnect(this, &QwtPlot::itemAttached, this, &QTAChartPlot::onItemAttached);
    removeAllOverlayIndicators();
    // Items lent by their owners through addPlotItem go back before the toolkit would
    // delete them as its own.
    for (const QWeakPointer<QwtPlotItem> &weak : qAsConst(m_lentItems)) {
        const QSharedPointer<QwtPlotItem> item = weak.toStrongRef();
        if (item && item->plot() == this)
            item->detach();
    }
    delete m_drawingFactory;
    delete m_panner;
    delete m_zoomer;
    delete m_magnifier;
    delete m_grid;
    delete m_sessionBreakGrid;
    delete m_legendItem;
    m_displayName->detach();
    delete m_displayName;
    delete m_drawingEditor;
    delete m_anchorHighlighter;
}

// --- virtual operations ---------------------------------------------------------------

void QTAChartPlot::setColorScheme(ChartColorScheme scheme)
{
    if (scheme == m_colorScheme)
        return;
    AutoReplotGuard guard(this);
    m_colorScheme = scheme;

    QPalette pal = palette();
    pal.setBrush(QPalette::Window, scheme.color(2));
    setPalette(pal);
    setAutoFillBackground(true);
    for (int axis : {int(xBottom), int(yRight)}) {
        QwtScaleWidget *widget = axisWidget(axis);
        QPalette axisPalette = widget->palette();
        axisPalette.setBrush(QPalette::WindowText, scheme.color(3));
        axisPalette.setBrush(QPalette::Text, scheme.color(3));
        widget->setPalette(axisPalette);
    }
    QPalette canvasPalette = canvas()->palette();
    canvasPalette.setBrush(QPalette::Window, scheme.color(0));
    canvas()->setPalette(canvasPalette);

    m_grid->setMajorPen(scheme.pen(0));
    m_grid->setMinorPen(scheme.pen(1));
    m_sessionBreakGrid->setMajorPen(scheme.pen(2));
    m_legendItem->setTextPen(QPen(scheme.color(9)));
    QColor legendBackground = scheme.color(0);
    legendBackground.setAlphaF(0.5);
    m_legendItem->setBackgroundBrush(legendBackground);

    m_timeScaleDraw->setCursorBrush(scheme.brush(3));
    if (ScaleDraw *valueDraw = valueScaleDraw())
        valueDraw->setCursorBrush(scheme.brush(3));

    m_picker->setTrackerPen(QPen(scheme.color(5)));
    m_picker->setTrackerBrush(scheme.brush(2));
    m_measurePicker->setRubberBandPen(QPen(scheme.brush(2).color(), 3, Qt::SolidLine));
    m_measurePicker->setTrackerPen(QPen(scheme.color(5)));
    m_measurePicker->setTrackerBrush(scheme.brush(2));
    m_crossHairPicker->setRubberBandPen(scheme.pen(9));
    m_zoomer->setRubberBandPen(QPen(scheme.pen(9).color(), 3, Qt::SolidLine));
    m_displayName->setBrush(scheme.brush(4));
    m_draftingScale->setPen(scheme.pen(10));
}

QVariantMap QTAChartPlot::valuesAt(int)
{
    return QVariantMap();
}

QVector<DataTipItem> QTAChartPlot::dataTipItems(int)
{
    return QVector<DataTipItem>();
}

void QTAChartPlot::updateYAxisScaleToVisibleSamples()
{
}

void QTAChartPlot::scrollToEnd()
{
}

// --- plain operations -----------------------------------------------------------------

int QTAChartPlot::lastBarIndex() const
{
    return m_candles && !m_candles->isEmpty() ? m_candles->size() - 1 : 0;
}

void QTAChartPlot::setCandles(const QSharedPointer<TACandles> &candles)
{
    m_candles = candles;
}

bool QTAChartPlot::isPricePane() const
{
    return false;
}

void QTAChartPlot::setDrawingTools(const PaneDrawingTools &tools)
{
    if (tools.factory && tools.factory != m_drawingFactory) {
        delete m_drawingFactory;
        m_drawingFactory = tools.factory;
    }
    if (tools.plotItemEditor && tools.plotItemEditor != m_plotItemEditor) {
        PanePlotItemEditor *previous = m_plotItemEditor;
        PanePlotItemEditor *editor = tools.plotItemEditor;
        editor->setMode(previous->mode());
        editor->setEnabled(previous->isEnabled());
        // Selected items keep reporting to whatever editor the pane has; the new one must
        // know them already, or their frames and the erase of the selection would miss them.
        const QList<QwtPlotItem *> selected = previous->selectedItems();
        editor->beginBatch();
        for (QwtPlotItem *item : selected)
            editor->itemSelectionChanged(item, true);
        editor->endBatch();
        m_plotItemEditor = editor;
        connect(editor, &PanePlotItemEditor::plotItemMoved, this, &QTAChartPlot::onPlotItemMoved);
        delete previous;
    }
    if (tools.drawingEditor && tools.drawingEditor != m_drawingEditor) {
        tools.drawingEditor->setEnabled(m_drawingEditor->isEnabled());
        delete m_drawingEditor;
        m_drawingEditor = tools.drawingEditor;
    }
    if (tools.hoverer && tools.hoverer != m_anchorHighlighter) {
        tools.hoverer->setEnabled(m_anchorHighlighter->isEnabled());
        tools.hoverer->setHitMode(m_anchorHighlighter->hitMode());
        delete m_anchorHighlighter;
        m_anchorHighlighter = tools.hoverer;
    }
}

void QTAChartPlot::setBarSeries(BarSeries *series)
{
    if (series == m_barSeries)
        return;
    if (m_barSeries)
        disconnect(m_barSeries, nullptr, this, nullptr);
    m_barSeries = series;
    if (!series)
        return;
    setCandles(series->handle());
    m_timeScaleDraw->setCandles(series->handle());
    // Direct calls: the series is written on this thread, and the readers must have let go
    // before the write starts.
    connect(series, &BarSeries::barsAboutToChange, this, [this] { barsAboutToChange(); });
    connect(series, &BarSeries::barsChanged, this, [this](BarSeries::Change change) {
        barsChanged(change);
        followBarsPresence();
    });
    barsChanged(BarSeries::Change::Reset);
    followBarsPresence();
}

void QTAChartPlot::followBarsPresence()
{
    const bool hasBars = m_barSeries && !m_barSeries->bars().isEmpty();
    if (hasBars == m_seriesHasBars)
        return;
    m_seriesHasBars = hasBars;
    // Nothing else repaints the axes then: the time axis keeps its ticks, and its widget
    // would go on showing the old market's times from the label cache.
    m_timeScaleDraw->invalidateCache();
    axisWidget(xBottom)->update();
    if (ScaleDraw *valueDraw = valueScaleDraw())
        valueDraw->invalidateCache();
    axisWidget(yRight)->update();
}

BarSeries *QTAChartPlot::barSeries() const
{
    return m_barSeries.data();
}

ScaleDraw *QTAChartPlot::valueScaleDraw() const
{
    return dynamic_cast<ScaleDraw *>(const_cast<QwtScaleDraw *>(axisScaleDraw(yRight)));
}

void QTAChartPlot::setDisplayName(const QString &text, bool allCaps)
{
    m_displayName->setText(text, allCaps);
}

QwtPlotItem *QTAChartPlot::itemAt(const QPoint &pos) const
{
    return m_plotItemEditor->plotItemAt(canvas()->mapFrom(this, pos));
}

void QTAChartPlot::enableAxis(int axisId, bool on)
{
    QwtPlot::enableAxis(axisId, on);
    if (on && (axisId == xBottom || axisId == xTop)) {
        // Before the first layout the widget has no real height yet; its hint is what the
        // layout will give it.
        QwtScaleWidget *widget = axisWidget(axisId);
        setMinimumHeight(2 * std::max(widget->height(), widget->sizeHint().height()));
    }
}

void QTAChartPlot::addDrawing(QwtPlotItem *item)
{
    if (item) {
        const double z = item->z();
        const int listed = m_drawings.indexOf(item);
        // A listed item stays where it is while its z still fits there; one whose z was
        // changed moves to its new place, so the list stays in ascending z.
        const bool fits = listed >= 0 && (listed == 0 || m_drawings.at(listed - 1)->z() <= z)
                          && (listed == m_drawings.size() - 1 || z <= m_drawings.at(listed + 1)->z());
        if (!fits) {
            if (listed >= 0)
                m_drawings.removeAt(listed);
            auto pos = std::upper_bound(m_drawings.begin(), m_drawings.end(), z,
                                        [](double value, const QwtPlotItem *other) { return value < other->z(); });
            m_drawings.insert(int(pos - m_drawings.begin()), item);
        }
    }
    emit plotItemAdded(item);
}

void QTAChartPlot::removeDrawing(QwtPlotItem *item, bool deleteItem)
{
    if (!item || !m_drawings.contains(item))
        return;
    AutoReplotGuard guard(this);
    m_drawings.removeAll(item);
    item->detach();
    if (deleteItem)
        delete item;
}

void QTAChartPlot::removeAllOverlayIndicators()
{
    const QVector<IndicatorPlot *> indicators = m_overlayIndicators;
    for (IndicatorPlot *indicator : indicators)
        removeOverlayIndicator(indicator);
}

QList<double> QTAChartPlot::sessionBreaks() const
{
    return m_sessionBreakGrid->xScaleDiv().ticks(QwtScaleDiv::MajorTick);
}

void QTAChartPlot::setSessionBreaks(const QList<double> &positions)
{
    QwtScaleDiv div(0.0, 0.0);
    div.setTicks(QwtScaleDiv::MajorTick, positions);
    m_sessionBreakGrid->setXDiv(div);
}

bool QTAChartPlot::axisAutoMaxMajor(int axisId) const
{
    return axisValid(axisId) && m_autoMaxMajor[axisId];
}

void QTAChartPlot::setAxisAutoMaxMajor(int axisId, bool on)
{
    if (axisValid(axisId))
        m_autoMaxMajor[axisId] = on;
}

// --- event handling -------------------------------------------------------------------

void QTAChartPlot::setCursorValues(bool time, double x, bool value, double y)
{
    if (time) {
        m_timeScaleDraw->setCursorValue(x);
        axisWidget(xBottom)->update();
    }
    if (value) {
        if (ScaleDraw *valueDraw = valueScaleDraw())
            valueDraw->setCursorValue(y);
        axisWidget(yRight)->update();
    }
}

bool QTAChartPlot::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *timeAxis = axisWidget(xBottom);
    QWidget *valueAxis = axisWidget(yRight);
    QWidget *plotCanvas = canvas();
    const QEvent::Type type = event->type();

    if (watched == timeAxis && type == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() == Qt::NoModifier) {
            m_panner->panAxisByWheel(xBottom, wheel);
            return true;
        }
    }

    if (watched == valueAxis) {
        if (type == QEvent::MouseButtonDblClick && !m_autoScale) {
            setAutoScale(true);
        } else if (type == QEvent::Resize) {
            auto *resize = static_cast<QResizeEvent *>(event);
            const QwtScaleDraw *draw = axisScaleDraw(yRight);
            if (draw && resize->size().width() != resize->oldSize().width()) {
                const int extent = int(std::ceil(draw->extent(valueAxis->font())));
                const int minimum = int(std::ceil(draw->minimumExtent()));
                if (extent != minimum)
                    emit yAxisWidgetWidthChanged();
            }
        } else if (type == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            if (wheel->modifiers() == Qt::NoModifier) {
                m_panner->panAxisByWheel(xBottom, wheel);
                return true;
            }
            if (wheel->modifiers() & Qt::ControlModifier) {
                setAutoScale(false);
                m_panner->panAxisByWheel(yRight, wheel);
                return true;
            }
        }
    }

    if (watched == plotCanvas) {
        if (type == QEvent::Enter || type == QEvent::Leave) {
            AutoReplotGuard guard(this);
            m_displayName->setVisible(type == QEvent::Enter);
            m_pointerOnCanvas = false;
            // A cross switched off while a pick waits for its next click (or a pan runs) hears
            // no leave; switched on again when the pick ends, it would stand where the pointer
            // left the canvas.
            if (type == QEvent::Leave && !m_crossHairPicker->isEnabled() && m_crossHairPicker->isActive())
                m_crossHairPicker->pointerLeftCanvas();
        } else if (type == QEvent::Hide) {
            // Hidden under a resting pointer (a workspace switch, a window closed over the
            // chart), the canvas hears no leave: shown again, it would still wear the title,
            // tags and cross of a pointer long gone.
            if (m_pointerOnCanvas || m_displayName->isVisible())
                forgetPointer();
        } else if (type == QEvent::Resize) {
            if (m_ensureLastVisible)
                scrollToEnd();
            fitWatermarkFont();
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
                   || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
            // Moves too: a release that went elsewhere (a dialog opened by the press) is not
            // taken for a button held for good.
            m_heldButtons = static_cast<QMouseEvent *>(event)->buttons();
        } else if (type == QEvent::ContextMenu) {
            // The menu a press opens takes its release: were the press taken for a button
            // still held, the view would hold still until the pointer next moved on the canvas.
            m_heldButtons = Qt::NoButton;
        } else if (type == QEvent::FocusOut) {
            // Keys no longer reach the canvas, Escape among them: a pick left waiting for its
            // next click would stay on the chart with no way to end it. A drag keeps going
            // until its release, whatever took the focus meanwhile.
            if (m_heldButtons == Qt::NoButton)
                endPicks();
        }
    }

    if (type == QEvent::MouseMove || type == QEvent::Leave) {
        const bool move = type == QEvent::MouseMove;
        const QPoint pos = move ? static_cast<QMouseEvent *>(event)->pos() : QPoint();
        // An axis widget is offset from the canvas by the layout's border distances, so a
        // position on it is read through the widget's own scale map: the value reported
        // and highlighted is the one under the pointer.
        if (watched == timeAxis) {
            const double x = move ? axisWidget(xBottom)->scaleDraw()->scaleMap().invTransform(pos.x()) : 0.0;
            setCursorValues(true, x, false, 0.0);
            emit cursorLocationChanged(x, 0.0);
        } else if (watched == valueAxis) {
            const double y = move ? axisWidget(yRight)->scaleDraw()->scaleMap().invTransform(pos.y()) : 0.0;
            setCursorValues(false, 0.0, true, y);
            emit cursorLocationChanged(0.0, y);
        } else if (watched == plotCanvas) {
            if (move) {
                m_pointer = plotCanvas->mapToGlobal(pos);
                m_pointerOnCanvas = true;
                // A cross switched off for a drag hears no moves; shown again at the end, it
                // must stand under the pointer, not where the drag began.
                if (!m_crossHairPicker->isEnabled())
                    m_crossHairPicker->follow(pos);
                const double x = invTransform(xBottom, pos.x());
                const double y = invTransform(yRight, pos.y());
                setCursorValues(true, x, true, y);
                emit cursorLocationChanged(x, y);
            } else {
                setCursorValues(false, 0.0, true, 0.0);
                emit cursorLocationChanged(0.0, 0.0);
                setCursorValues(true, 0.0, false, 0.0);
                emit cursorLocationChanged(0.0, 0.0);
            }
        }
    }

    if (watched == plotCanvas && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QwtScaleDiv &div = axisScaleDiv(xBottom);
        const double lower = div.lowerBound();
        const double upper = div.upperBound();
        const double width = upper - lower;
        bool handled = true;
        switch (key->key()) {
        case Qt::Key_End:
            scrollToEnd();
            break;
        case Qt::Key_PageUp:
            setAxisScale(xBottom, upper, upper + width);
            break;
        case Qt::Key_PageDown:
            setAxisScale(xBottom, lower - width, lower);
            break;
        default:
            handled = false;
            break;
        }
        if (handled) {
            key->accept();
            QTimer::singleShot(0, this, &QTAChartPlot::updateYAxisScaleToVisibleSamples);
        }
    }

    return QwtPlot::eventFilter(watched, event);
}

void QTAChartPlot::followPointer()
{
    if (!m_pointerOnCanvas)
        return;
    const QPoint pos = canvas()->mapFromGlobal(m_pointer);
    if (!canvas()->rect().contains(pos))
        return;
    const double x = invTransform(xBottom, pos.x());
    const double y = invTransform(yRight, pos.y());
    setCursorValues(true, x, true, y);
    emit cursorLocationChanged(x, y);
    m_crossHairPicker->follow(pos);
}

void QTAChartPlot::forgetPointer()
{
    m_pointerOnCanvas = false;
    {
        AutoReplotGuard guard(this);
        m_displayName->setVisible(false);
    }
    setCursorValues(true, 0.0, true, 0.0);
    emit cursorLocationChanged(0.0, 0.0);
    if (m_crossHairPicker->isActive())
        m_crossHairPicker->doEnd(true);
}

void QTAChartPlot::renderWithoutCursor(QwtPlotRenderer *renderer, QPainter *painter, const QRectF &rect)
{
    ScaleDraw *valueDraw = valueScaleDraw();
    const double time = m_timeScaleDraw->cursorValue();
    const double value = valueDraw ? valueDraw->cursorValue() : 0.0;
    m_timeScaleDraw->setCursorValue(0.0);
    if (valueDraw)
        valueDraw->setCursorValue(0.0);
    renderer->render(this, painter, rect);
    m_timeScaleDraw->setCursorValue(time);
    if (valueDraw)
        valueDraw->setCursorValue(value);
}

void QTAChartPlot::contextMenuEvent(QContextMenuEvent *event)
{
    QwtPlotItem *item = m_plotItemEditor->plotItemAt(canvas()->mapFrom(this, event->pos()));
    if (item && item->rtti() == PlotItemType::Marker) {
        auto *marker = static_cast<PlotMarker *>(item);
        const PlotMarker::ContextMenuHandler handler = marker->contextMenuHandler();
        if (handler && handler(marker)) {
            event->accept();
            return;
        }
    }
    QwtPlot::contextMenuEvent(event);
}

void QTAChartPlot::updateLayout()
{
    QwtPlot::updateLayout();
    // A layout that moves an axis' ends without resizing the canvas leaves its backing store
    // drawn with the old scales; nothing else would redraw it.
    partialrepaint::dropStaleStore(this);
    // A new layout moves the axes' ends and may move the canvas under the pointer.
    followPointer();
    QTimer::singleShot(0, this, &QTAChartPlot::onLayoutChanged);
}

void QTAChartPlot::drawItems(QPainter *painter, const QRectF &canvasRect, const QwtScaleMap maps[axisCnt]) const
{
    if (!partialrepaint::drawCanvasItems(this, painter, canvasRect, maps))
        QwtPlot::drawItems(painter, canvasRect, maps);
}

void QTAChartPlot::drawCanvas(QPainter *painter)
{
    QwtPlot::drawCanvas(painter);
    if (!m_plotItemEditor->hasSelection())
        return;
    const QRectF canvasRect = canvas()->contentsRect();
    const QList<QwtPlotItem *> selected = m_plotItemEditor->selectedItems();
    for (QwtPlotItem *item : selected) {
        const PaneItem *paneItem = item->plot() == this ? PaneItem::of(item) : nullptr;
        if (paneItem)
            paneItem->drawSelection(painter, canvasMap(item->xAxis()), canvasMap(item->yAxis()), canvasRect, false);
    }
}

void QTAChartPlot::syncItemToSamples(QwtPlotItem *item)
{
    if (PaneItem *paneItem = item ? PaneItem::of(item) : nullptr)
        paneItem->syncToSamples(m_candles);
}

// --- slots ----------------------------------------------------------------------------

void QTAChartPlot::disableAutoScale(int axis)
{
    if (axis == yRight && m_autoScale)
        setAutoScale(false);
}

void QTAChartPlot::onLayoutChanged()
{
    updateAxisMaxMajor(yRight, false);
}

void QTAChartPlot::onPlotItemMoved(QwtPlotItem *item)
{
    syncItemToSamples(item);
}

void QTAChartPlot::onPlotItemAdded(QwtPlotItem *item)
{
    syncItemToSamples(item);
}

void QTAChartPlot::onDisplayDigitsChanged(int digits)
{
    if (ScaleDraw *valueDraw = valueScaleDraw())
        valueDraw->setDisplayDigits(digits);
    m_picker->setDisplayDigits(digits);
    for (IndicatorPlot *indicator : qAsConst(m_overlayIndicators))
        indicator->setDisplayDigits(digits);
}

void QTAChartPlot::setAxisScaleType(Orvane::AxisScaleType scaleType)
{
    if (scaleType == m_axisScaleType || (scaleType != Orvane::Linear && scaleType != Orvane::Logarithmic))
        return;
    QwtScaleEngine *engine = nullptr;
    if (scaleType == Orvane::Linear)
        engine = new ValueScaleEngine(10);
    else
        engine = new QwtLogScaleEngine(10);
    if (const QwtScaleEngine *current = axisScaleEngine(yRight))
        engine->setAttributes(current->attributes());
    setAxisScaleEngine(yRight, engine);
    m_axisScaleType = scaleType;
    emit axisScaleTypeChanged(scaleType);
}

void QTAChartPlot::setLinearAxisScaleType()
{
    setAxisScaleType(Orvane::Linear);
}

void QTAChartPlot::setLogarithmicAxisScaleType()
{
    setAxisScaleType(Orvane::Logarithmic);
}

void QTAChartPlot::setDisplayDigits(int digits)
{
    if (digits == m_displayDigits)
        return;
    m_displayDigits = digits;
    emit displayDigitsChanged(digits);
}

void QTAChartPlot::setPointSize(double pointSize)
{
    m_measurePicker->setPointSize(pointSize);
    m_picker->setPointSize(pointSize);
}

void QTAChartPlot::enableChartAction(Orvane::ChartAction action)
{
    if (action == m_chartAction)
        return;
    // A pick begun with the old tool is not finished by the new one.
    endPicks();
    m_chartAction = action;
    const int mode = int(action);
    const bool editorOn = mode == Orvane::Selection || mode == Orvane::Move || mode == Orvane::Eraser
                          || mode == Orvane::Pen;
    const bool drawingEditorOn = mode == Orvane::Pen;
    const bool measuring = mode == Orvane::Measure;
    const bool panning = mode == Orvane::Hand;
    const bool zooming = mode == Orvane::Zoom;

    if (editorOn)
        m_plotItemEditor->setMode(action);
    m_plotItemEditor->setEnabled(editorOn);
    m_drawingEditor->setEnabled(drawingEditorOn);
    m_picker->setDisabled(measuring);
    m_measurePicker->setMousePattern(QwtEventPattern::MouseSelect1,
                                     measuring ? Qt::LeftButton : Qt::MiddleButton);
    m_panner->setEnabled(panning);
    m_zoomer->setEnabled(zooming);
    m_anchorHighlighter->setEnabled(editorOn);
    m_anchorHighlighter->setHitMode(mode == Orvane::Pen ? 1 : 0);
}

void QTAChartPlot::setRubberBand(int mode)
{
    static const QHash<int, int> pickerModes = {
        {pickercode::None, 0},
        {pickercode::HorizontalLine, 7},
        {pickercode::VerticalLine, 8},
        {pickercode::Cross, 1},
        {pickercode::Rectangle, 2},
        {pickercode::Ellipse, 3},
        {pickercode::Polygon, 4},
        {pickercode::TwoPoints, 6},
        {pickercode::Point, 9},
        {pickercode::Channel, 5},
        {pickercode::Fibonacci, 10},
        {pickercode::ThreePoints, 11},
        {pickercode::FivePoints, 12},
        {pickercode::FourPoints, 13},
        {pickercode::SixPoints, 14},
        {pickercode::SevenPoints, 15},
        {pickercode::Caliper, 16},
        {pickercode::HorizontalZone, 17},
        {pickercode::VerticalZone, 18}
    };
    const auto it = pickerModes.constFind(mode);
    endPicks();
    if (it != pickerModes.constEnd())
        m_picker->setPickerMode(it.value());
}

void QTAChartPlot::endPicks()
{
    m_picker->abort();
    m_measurePicker->abort();
}

bool QTAChartPlot::isInputInProgress() const
{
    return m_picker->isActive() || m_measurePicker->isActive() || m_zoomer->isActive()
           || m_heldButtons != Qt::NoButton;
}

void QTAChartPlot::autoScrollToEnd()
{
    if (m_ensureLastVisible)
        scrollToEnd();
}

void QTAChartPlot::setIntervalType(cxdata::marketdata::DataIntervalType type)
{
    m_timeScaleDraw->setIntervalType(type);
    axisWidget(xBottom)->update();
}

void QTAChartPlot::setWatermark(const QString &text, bool force)
{
    if (!m_watermark) {
        m_watermark = new WatermarkPlotItem;
        m_watermark->setZ(9);
    }
    m_watermark->detach();
    QwtText label(text, QwtText::AutoText);
    label.setRenderFlags(Qt::AlignHCenter | Qt::AlignTop);
    label.setFont(watermarkFont(text, canvas()->width()));
    QColor colour(Qt::gray);
    colour.setAlpha(155);
    label.setColor(colour);
    m_watermark->setText(label);
    m_watermark->setVisible(m_showWatermark || force);
    m_watermark->attach(this);
    QTimer::singleShot(0, this, &QwtPlot::autoRefresh);
}

void QTAChartPlot::fitWatermarkFont()
{
    if (!m_watermark || !m_watermark->isVisible())
        return;
    QwtText label = m_watermark->text();
    label.setFont(watermarkFont(label.text(), canvas()->width()));
    m_watermark->setText(label);
    QTimer::singleShot(0, this, &QwtPlot::autoRefresh);
}

void QTAChartPlot::updateAxisMaxMajor(int axisId, bool forceUpdate)
{
    if (!axisValid(axisId) || !m_autoMaxMajor[axisId])
        return;
    const bool hidden = !axisEnabled(axisId);
    if (hidden && !forceUpdate)
        return;
    if (hidden)
        QwtPlot::enableAxis(axisId, true);

    const QwtScaleDraw *draw = axisScaleDraw(axisId);
    const QFont font = axisWidget(axisId)->font();
    if (axisId == xBottom || axisId == xTop) {
        // The time labels stand right of their ticks: two ticks need a label's width and a
        // gap between them. Measured on the labels the axis writes, never on the spacing of the
        // division this one replaces (the toolkit's least label distance is nothing for a
        // division of one tick and a label's width again for more), or every new count
        // undoes the last: five labels, then one, then five again at each new load.
        const int w = widestTimeLabel(draw, font);
        const int gap = 2 * QFontMetrics(font).horizontalAdvance(QLatin1Char(' '));
        if (w > 0)
            setAxisMaxMajor(axisId, std::max(1, canvas()->width() / (w + gap)));
    } else {
        const int h = draw->maxLabelHeight(font);
        int extents = 0;
        for (int x : {int(xBottom), int(xTop)}) {
            if (axisEnabled(x))
                extents += int(std::ceil(axisScaleDraw(x)->extent(axisWidget(x)->font())));
        }
        if (h > 0)
            setAxisMaxMajor(axisId, std::max(1, (canvas()->height() - extents) / (h + 16)));
    }

    if (hidden)
        QwtPlot::enableAxis(axisId, false);
}

int QTAChartPlot::widestTimeLabel(const QwtScaleDraw *draw, const QFont &font)
{
    // The division's ticks and both ends of the scale: a division may hold no tick inside
    // the scale, and the ends have labels of the same format whenever there are bars.
    const QwtScaleDiv &div = draw->scaleDiv();
    QList<double> values = div.ticks(QwtScaleDiv::MajorTick);
    values << div.lowerBound() << div.upperBound();
    double widest = 0.0;
    for (const double value : qAsConst(values)) {
        if (div.contains(value))
            widest = std::max(widest, draw->labelSize(font, value).width());
    }
    return int(std::ceil(widest));
}

void QTAChartPlot::invalidateIndexCache()
{
    const QwtPlotItemList items = itemList();
    for (QwtPlotItem *item : items)
        syncItemToSamples(item);
}

void QTAChartPlot::setShowGrid(bool arg)
{
    if (arg == m_showGrid)
        return;
    m_showGrid = arg;
    emit showGridChanged(arg);
}

void QTAChartPlot::setShowSessionBreaks(bool arg)
{
    if (arg == m_showSessionBreaks)
        return;
    m_showSessionBreaks = arg;
    emit showSessionBreaksChanged(arg);
}

void QTAChartPlot::setShowLegend(bool arg)
{
    if (arg == m_showLegend)
        return;
    m_showLegend = arg;
    emit showLegendChanged(arg);
}

void QTAChartPlot::setShowWatermark(bool arg)
{
    if (arg == m_showWatermark)
        return;
    m_showWatermark = arg;
    emit showWatermarkChanged(arg);
}

void QTAChartPlot::setUseMargins(bool useMargins)
{
    if (useMargins == m_useMargins)
        return;
    m_useMargins = useMargins;
    emit useMarginsChanged(useMargins);
}

void QTAChartPlot::setMarginTop(float marginTop)
{
    if (marginTop == m_marginTop)
        return;
    m_marginTop = marginTop;
    emit marginTopChanged(marginTop);
}

void QTAChartPlot::setMarginBottom(float marginBottom)
{
    if (marginBottom == m_marginBottom)
        return;
    m_marginBottom = marginBottom;
    emit marginBottomChanged(marginBottom);
}

void QTAChartPlot::setChartShiftEnabled(bool arg)
{
    if (arg == m_chartShiftEnabled)
        return;
    m_chartShiftEnabled = arg;
    emit chartShiftEnabledChanged(arg);
}

void QTAChartPlot::setChartShiftAmount(int arg)
{
    if (arg < 0 || arg == m_chartShiftAmount)
        return;
    m_chartShiftAmount = arg;
    emit chartShiftAmountChanged(arg);
}

void QTAChartPlot::removeAllDrawingTools()
{
    AutoReplotGuard guard(this);
    const QList<QwtPlotItem *> items = m_drawings;
    for (QwtPlotItem *item : items) {
        // Off the list first, so the detach is not taken for an unannounced one.
        m_drawings.removeAll(item);
        item->detach();
        delete item;
    }
}

void QTAChartPlot::removeAllDrawingToolsForSymbol(const QString &symbol)
{
    AutoReplotGuard guard(this);
    const QList<QwtPlotItem *> items = m_drawings;
    for (QwtPlotItem *item : items) {
        const PaneItem *paneItem = PaneItem::of(item);
        if (!paneItem || !paneItem->belongsToSymbol(symbol))
            continue;
        m_drawings.removeAll(item);
        item->detach();
        delete item;
    }
}

void QTAChartPlot::disablePicker(bool b)
{
    if (m_chartAction == Orvane::Measure)
        return;
    m_picker->setDisabled(b);
    if (m_chartAction == Orvane::Hand)
        m_panner->setEnabled(!b);
}

void QTAChartPlot::setChartType(int type)
{
    if (type == m_chartType)
        return;
    m_chartType = type;
    emit chartTypeChanged(type);
}

void QTAChartPlot::addOverlayIndicator(IndicatorPlot *indicator)
{
    if (!indicator)
        return;
    AutoReplotGuard guard(this);
    m_overlayIndicators.append(indicator);
    // A study deleted while still overlaid takes its curves along; this pane must then
    // forget it rather than reach for it when it removes its overlays.
    connect(indicator, &QObject::destroyed, this,
            [this, indicator] { m_overlayIndicators.removeAll(indicator); });
    indicator->setAxisScaleDiv(xBottom, axisScaleDiv(xBottom));
    const QList<QwtPlotItem *> curves = indicator->curves();
    for (QwtPlotItem *curve : curves) {
        curve->attach(this);
        curve->show();
    }
    updateIndicatorPlotItems(indicator);
}

void QTAChartPlot::removeOverlayIndicator(IndicatorPlot *indicator)
{
    AutoReplotGuard guard(this);
    if (indicator)
        indicator->setEnabled(false);
    const int index = indicator ? m_overlayIndicators.indexOf(indicator) : -1;
    if (index >= 0) {
        const QList<QwtPlotItem *> curves = indicator->curves();
        for (QwtPlotItem *curve : curves) {
            if (curve->plot() == this)
                curve->detach();
        }
        const QList<QSharedPointer<QwtPlotItem>> items = indicator->indicatorPlotItems();
        for (const QSharedPointer<QwtPlotItem> &item : items) {
            if (item && item->plot() == this)
                removePlotItem(item);
        }
        m_overlayIndicators.removeAt(index);
    }
    emit removingOverlayIndicator(indicator);
}

void QTAChartPlot::addCurve(QwtPlotSeriesItem *curve)
{
    if (!curve)
        return;
    curve->attach(this);
    curve->show();
}

void QTAChartPlot::removeCurve(QwtPlotSeriesItem *curve)
{
    if (curve)
        curve->detach();
}

void QTAChartPlot::updateIndicatorPlotItems(IndicatorPlot *indicator)
{
    if (!indicator)
        return;
    AutoReplotGuard guard(this);
    const QList<QSharedPointer<QwtPlotItem>> items = indicator->indicatorPlotItems();
    for (const QSharedPointer<QwtPlotItem> &item : items)
        addPlotItem(item);
}

void QTAChartPlot::addPlotItem(QSharedPointer<QwtPlotItem> item)
{
    if (!item)
        return;
    AutoReplotGuard guard(this);
    item->attach(this);
    item->show();
    bool known = false;
    for (const QWeakPointer<QwtPlotItem> &weak : qAsConst(m_lentItems))
        known = known || weak == item;
    if (!known)
        m_lentItems.append(item);
}

void QTAChartPlot::removePlotItem(QSharedPointer<QwtPlotItem> item)
{
    if (!item)
        return;
    AutoReplotGuard guard(this);
    item->detach();
    m_lentItems.erase(std::remove_if(m_lentItems.begin(), m_lentItems.end(),
                                     [&item](const QWeakPointer<QwtPlotItem> &weak) {
                                         return weak.isNull() || weak == item;
                                     }),
                      m_lentItems.end());
}

void QTAChartPlot::setAutoScale(bool arg)
{
    if (arg == m_autoScale)
        return;
    m_autoScale = arg;
    emit autoScaleChanged(arg);
}

void QTAChartPlot::setEnsureLastVisible(bool arg)
{
    if (arg == m_ensureLastVisible)
        return;
    m_ensureLastVisible = arg;
    emit ensureLastVisibleChanged(arg);
}

void QTAChartPlot::onShowGridChanged(bool b)
{
    AutoReplotGuard guard(this);
    if (b)
        m_grid->attach(this);
    else
        m_grid->detach();
}

void QTAChartPlot::onShowSessionBreaksChanged(bool b)
{
    AutoReplotGuard guard(this);
    if (b)
        m_sessionBreakGrid->attach(this);
    else
        m_sessionBreakGrid->detach();
}

void QTAChartPlot::onShowLegendChanged(bool b)
{
    AutoReplotGuard guard(this);
    if (b)
        m_legendItem->attach(this);
    else
        m_legendItem->detach();
}

void QTAChartPlot::onShowWatermarkChanged(bool)
{
    setWatermark(m_watermark ? m_watermark->text().text() : QString(), false);
}

void QTAChartPlot::onEnsureLastVisibleChanged(bool arg)
{
    if (arg)
        scrollToEnd();
}

void QTAChartPlot::onAutoScaleChanged(bool arg)
{
    m_panner->setAxisEnabled(yRight, !arg);
    if (arg)
        updateYAxisScaleToVisibleSamples();
}

void QTAChartPlot::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    if (!on && m_drawings.contains(plotItem)) {
        qDebug() << "QTAChartPlot::onItemAttached" << "Plot item detached without being removed.";
        m_drawings.removeAll(plotItem);
    }
    if (!on)
        m_plotItemEditor->forgetItem(plotItem);
    m_anchorHighlighter->onItemAttached(plotItem, on);
}
