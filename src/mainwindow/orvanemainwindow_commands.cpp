#include "mainwindow/orvanemainwindow.h"

// The vocabulary the commands share (the drawing tool numbers, the chart-type and study
// mappers, the exclusive tool group, the key sequences that depend on the platform) and the
// drawing commands: making a drawing from a pick, the format bar's work on the selection, the
// edit commands and the style presets.

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSize>
#include <QVariantMap>
#include <QKeySequence>
#include <QMenu>
#include <QPair>
#include <QSignalMapper>
#include <QToolBar>
#include <QVector>

#include "app/facade/appcore.h"
#include "app/settings/orvanesettings.h"
#include "app/telemetry/googleanalytics.h"
#include "chart/dialogs/texttooldialog.h"
#include "chart/drawingtoolsets.h"
#include "chart/getitemfrompopupmenu.h"
#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "drawings/chartselection.h"
#include "drawings/elliottwave.h"
#include "drawings/plotitemeditor.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindow/selectedplot.h"
#include "studies/stylepreset.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "plot/qwtplotitemweakpointer.h"
#include "studies/presetname.h"
#include "studies/savestylepresetdialog.h"

namespace {
// Drawing types the request step treats apart.
constexpr int kTextTool = 6;
constexpr int kSymbolTool = 8;
constexpr int kElliottImpulseWave = 25;
constexpr int kElliottCorrectiveWave = 26;
// A style preset is a few lines; anything much larger is no preset.
constexpr qint64 kMaxStylePresetBytes = 64 * 1024;

// Drawing tool actions and the drawing type each creates.
const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, int>> &drawingToolTable()
{
    static const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, int>> table = {
        {&Ui_OrvaneMainWindow::actionTypeTool, 6},
        {&Ui_OrvaneMainWindow::actionLineTool, 0},
        {&Ui_OrvaneMainWindow::actionArrowTool, 23},
        {&Ui_OrvaneMainWindow::actionArcTool, 19},
        {&Ui_OrvaneMainWindow::actionVerticalLineTool, 1},
        {&Ui_OrvaneMainWindow::actionHorizontalLineTool, 2},
        {&Ui_OrvaneMainWindow::actionHorizontalRayTool, 29},
        {&Ui_OrvaneMainWindow::actionPolylineTool, 11},
        {&Ui_OrvaneMainWindow::actionSymbolTool, 8},
        {&Ui_OrvaneMainWindow::actionFibCircleTool, 16},
        {&Ui_OrvaneMainWindow::actionFibTool, 3},
        {&Ui_OrvaneMainWindow::actionFibExtensionTool, 17},
        {&Ui_OrvaneMainWindow::actionFibTimeTool, 18},
        {&Ui_OrvaneMainWindow::actionGannRetracementTool, 27},
        {&Ui_OrvaneMainWindow::actionChannelTool, 9},
        {&Ui_OrvaneMainWindow::actionRegressionTool, 14},
        {&Ui_OrvaneMainWindow::actionQuadrantLinesTool, 28},
        {&Ui_OrvaneMainWindow::actionPitchforkTool, 12},
        {&Ui_OrvaneMainWindow::actionCycleLinesTool, 30},
        {&Ui_OrvaneMainWindow::actionHorizontalZoneTool, 38},
        {&Ui_OrvaneMainWindow::actionVerticalZoneTool, 39},
        {&Ui_OrvaneMainWindow::actionSpeedResistanceLinesTool, 13},
        {&Ui_OrvaneMainWindow::actionXabcdPatternTool, 20},
        {&Ui_OrvaneMainWindow::actionAbcdPatternTool, 21},
        {&Ui_OrvaneMainWindow::actionThreeDrivesPatternTool, 22},
        {&Ui_OrvaneMainWindow::actionHeadAndShouldersPatternTool, 24},
        {&Ui_OrvaneMainWindow::actionElliottImpulseWave, 25},
        {&Ui_OrvaneMainWindow::actionElliottCorrectiveWave, 26},
        {&Ui_OrvaneMainWindow::actionRectangleTool, 4},
        {&Ui_OrvaneMainWindow::actionPolygonTool, 15},
        {&Ui_OrvaneMainWindow::actionEllipseTool, 5},
        {&Ui_OrvaneMainWindow::actionTriangleTool, 10},
        {&Ui_OrvaneMainWindow::actionRightPriceTagTool, 32},
        {&Ui_OrvaneMainWindow::actionLeftPriceTagTool, 33},
        {&Ui_OrvaneMainWindow::actionArrowUpTool, 34},
        {&Ui_OrvaneMainWindow::actionArrowDownTool, 35},
        {&Ui_OrvaneMainWindow::actionRiskRewardCaliper, 31},
        {&Ui_OrvaneMainWindow::actionDateDimensionTool, 37},
        {&Ui_OrvaneMainWindow::actionPriceDimensionTool, 36},
    };
    return table;
}

const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, int>> &chartTypeTable()
{
    static const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, int>> table = {
        {&Ui_OrvaneMainWindow::actionCandlestick_Chart, 0},
        {&Ui_OrvaneMainWindow::actionCandle_Trend_Chart, 11},
        {&Ui_OrvaneMainWindow::actionHollow_Candlestick_Chart, 10},
        {&Ui_OrvaneMainWindow::actionReal_Body_Chart, 14},
        {&Ui_OrvaneMainWindow::actionOHLC_Chart, 1},
        {&Ui_OrvaneMainWindow::actionHLC_Chart, 4},
        {&Ui_OrvaneMainWindow::actionHL_Chart, 5},
        {&Ui_OrvaneMainWindow::actionArea_Chart, 2},
        {&Ui_OrvaneMainWindow::actionLine_Chart, 3},
        {&Ui_OrvaneMainWindow::actionColored_Line_Chart, 13},
        {&Ui_OrvaneMainWindow::actionStepChart, 8},
        {&Ui_OrvaneMainWindow::actionHistogramChart, 12},
        {&Ui_OrvaneMainWindow::actionDot_Chart, 6},
        {&Ui_OrvaneMainWindow::actionInvisible_Chart, 7},
        {&Ui_OrvaneMainWindow::actionEquiVolume_Chart, 15},
        {&Ui_OrvaneMainWindow::actionHeikinAshi_Chart, 9},
        {&Ui_OrvaneMainWindow::actionKagi_Chart, 16},
        {&Ui_OrvaneMainWindow::actionThreeLineBreak_Chart, 17},
        {&Ui_OrvaneMainWindow::actionPointAndFigure_Chart, 18},
        {&Ui_OrvaneMainWindow::actionRenko_Chart, 19},
    };
    return table;
}

const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, const char *>> &studyTable()
{
    static const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, const char *>> table = {
        {&Ui_OrvaneMainWindow::actionPlotIchimoku, "ICHIMOKU"},
        {&Ui_OrvaneMainWindow::actionMoving_Average, "MA"},
        {&Ui_OrvaneMainWindow::actionMACD, "MACD"},
        {&Ui_OrvaneMainWindow::actionPlotPivotPoints, "PIVOTS"},
        {&Ui_OrvaneMainWindow::actionRelativeStrengthIndex, "RSI"},
        {&Ui_OrvaneMainWindow::actionStochastic_Oscillator, "Stoch"},
        {&Ui_OrvaneMainWindow::actionPlotVolume, "Volume"},
        {&Ui_OrvaneMainWindow::actionPlotTrades, "Trades Plot"},
        {&Ui_OrvaneMainWindow::actionPlotClosedTrades, "Closed Trades Plot"},
        {&Ui_OrvaneMainWindow::actionPlotOrders, "Orders Plot"},
        {&Ui_OrvaneMainWindow::actionPlotAlarms, "Offer Alarm Plot"},
        {&Ui_OrvaneMainWindow::actionBest_Bid_Ask_Lines, "BestBidAskLines"},
    };
    return table;
}

const QVector<QAction *Ui_OrvaneMainWindow::*> &interactionToolTable()
{
    static const QVector<QAction *Ui_OrvaneMainWindow::*> table = {
        &Ui_OrvaneMainWindow::actionSelectionTool,
        &Ui_OrvaneMainWindow::actionMoveTool,
        &Ui_OrvaneMainWindow::actionEraserTool,
        &Ui_OrvaneMainWindow::actionPenTool,
        &Ui_OrvaneMainWindow::actionMeasureTool,
        &Ui_OrvaneMainWindow::actionHandTool,
        &Ui_OrvaneMainWindow::actionZoomTool,
    };
    return table;
}
} // namespace

void OrvaneMainWindow::setupShortcuts()
{
    m_ui->actionCut->setShortcuts(QKeySequence::Cut);
    m_ui->actionCopy->setShortcuts(QKeySequence::Copy);
    m_ui->actionPaste->setShortcuts(QKeySequence::Paste);
    m_ui->actionSelectAll->setShortcuts(QKeySequence::SelectAll);
    m_ui->actionDeselect->setShortcuts(QKeySequence::Deselect);
    m_ui->actionFullScreen->setShortcuts(QKeySequence::FullScreen);
    m_ui->actionDuplicate->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_D));

    for (const auto &entry : drawingToolTable())
        m_drawingToolNumbers.insert(m_ui->*entry.first, entry.second);
    for (const auto &entry : chartTypeTable()) {
        QAction *action = m_ui->*entry.first;
        m_chartTypeMapper->setMapping(action, entry.second);
        connect(action, &QAction::triggered, m_chartTypeMapper, QOverload<>::of(&QSignalMapper::map));
    }
    for (const auto &entry : studyTable()) {
        QAction *action = m_ui->*entry.first;
        m_studyMapper->setMapping(action, QString::fromLatin1(entry.second));
        connect(action, &QAction::triggered, m_studyMapper, QOverload<>::of(&QSignalMapper::map));
    }
}

void OrvaneMainWindow::setupToolBars()
{
    // One tool at a time across the interaction and drawing tools; the hand is the resting tool.
    m_toolsGroup = new QActionGroup(this);
    m_toolsGroup->setExclusive(true);
    for (const auto member : interactionToolTable())
        m_toolsGroup->addAction(m_ui->*member);
    for (const auto &entry : drawingToolTable())
        m_toolsGroup->addAction(m_ui->*entry.first);
    m_ui->actionHandTool->setChecked(true);

    m_chartTypeGroup = new QActionGroup(this);
    m_chartTypeGroup->setExclusive(true);
    for (const auto &entry : chartTypeTable())
        m_chartTypeGroup->addAction(m_ui->*entry.first);
    setupToolsToolBar();
}

QPen OrvaneMainWindow::drawingPen() const
{
    return m_penToolSet ? m_penToolSet->pen() : QPen();
}

QBrush OrvaneMainWindow::drawingBrush() const
{
    return m_brushToolSet ? m_brushToolSet->brush() : QBrush();
}

// Colours set this way are choices: the pickers announce them, so the selected drawings of
// the active chart take them too.
void OrvaneMainWindow::on_actionDefaultColorsTool_triggered()
{
    if (m_brushToolSet)
        m_brushToolSet->setColor(QColor(131, 202, 255, 100));
    if (m_penToolSet)
        m_penToolSet->setColor(QColor(0, 132, 209, 200));
}

// Making a drawing from a finished pick on the active chart. The chart reports the pick; the
// window knows the tool, the stroke, the fill and the extend boxes, and hands them over as
// one request.
void OrvaneMainWindow::createLineStudy()
{
    QTAChartChart *chart = activeChart();
    if (!chart)
        return;
    QVariantMap request;
    request.insert(QStringLiteral("pen"), drawingPen());
    request.insert(QStringLiteral("brush"), drawingBrush());
    QAction *tool = m_toolsGroup ? m_toolsGroup->checkedAction() : nullptr;
    if (!tool)
        return;
    const int type = m_drawingToolNumbers.value(tool, -1);
    if (type >= 0) {
        tlm::GoogleAnalytics::instance()->sendEvent(QStringLiteral("Chart_Drawing"), QStringLiteral("Insert"),
                                                    QString::number(type), -1);
        request.insert(QStringLiteral("drawingOptions"), drawingRequestOptions(type));
        if (type == kTextTool) {
            // The text and its font come from the dialog, which completes the request and has
            // the chart make the text where the pick was.
            auto *dialog = new TextToolDialog(chart);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setOptions(request);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
            return;
        }
        if (type == kSymbolTool && m_symbolToolSet) {
            request.insert(QStringLiteral("style"), m_symbolToolSet->symbolStyle());
            const int size = m_symbolToolSet->symbolSize();
            request.insert(QStringLiteral("size"), QSize(size, size));
        }
        request.insert(QStringLiteral("drawingTool"), type);
        chart->clearSelection();
        QwtPlotItem *item = chart->createDrawing(request);
        if (item && item->rtti() == PlotItemType::Drawing) {
            auto *drawing = static_cast<drawingobjects::AbstractDrawing *>(item);
            drawing->setSelected(true);
            if (type == kElliottImpulseWave || type == kElliottCorrectiveWave)
                askWaveDegree(drawing, type == kElliottImpulseWave);
        } else if (item && item->rtti() == PlotItemType::Marker) {
            static_cast<PlotMarker *>(item)->setSelected(true);
        }
    }
    OrvaneSettings *settings = AppCore::settings();
    if (!settings || !settings->stayInDrawingMode())
        m_ui->actionHandTool->trigger();
}

int OrvaneMainWindow::drawingRequestOptions(int drawingType) const
{
    int options = 0;
    if (drawingobjects::supportsExtendLeft(drawingType) && m_extendLeftBox && m_extendLeftBox->isChecked())
        options |= drawingobjects::AbstractDrawing::ExtendLeft;
    if (drawingobjects::supportsExtendRight(drawingType) && m_extendRightBox && m_extendRightBox->isChecked())
        options |= drawingobjects::AbstractDrawing::ExtendRight;
    return options;
}

// A wave's degree names its labels; a wave whose degree the user declines is not kept.
void OrvaneMainWindow::askWaveDegree(drawingobjects::AbstractDrawing *drawing, bool impulse)
{
    // Listed from the smallest degree; the number given to the wave counts from the largest.
    static const QStringList degrees = {
        tr("Subminuette"), tr("Minuette"), tr("Minute"), tr("Minor"), tr("Intermediate"),
        tr("Major"), tr("Cycle"), tr("Supercycle"), tr("Grand Supercycle"),
    };
    QwtPlotItemWeakPointer guard(drawing);
    bool ok = false;
    const QString chosen = getItemFromPopupMenu(activeChart(), impulse ? tr("Elliott Impulse Wave") : tr("Elliott Corrective Wave"),
                                                tr("Wave Size"), degrees, &ok);
    if (guard.isNull())
        return;
    auto *wave = dynamic_cast<drawingobjects::ElliottWave *>(drawing);
    if (!wave)
        return;
    const int index = degrees.indexOf(chosen);
    if (!ok || index < 0) {
        if (auto *pane = dynamic_cast<QTAChartPlot *>(wave->plot())) {
            pane->removeDrawing(wave, true);
        } else {
            wave->detach();
            delete wave;
        }
        return;
    }
    wave->setWaveSize(degrees.size() - 1 - index);
}

void OrvaneMainWindow::onBrushSelected(QBrush brush)
{
    if (QTAChartChart *chart = activeChart())
        chart->setItemBrush(brush);
}

void OrvaneMainWindow::onPenSelected(QPen pen)
{
    if (QTAChartChart *chart = activeChart())
        chart->setItemPen(pen);
}

void OrvaneMainWindow::setDrawingOptionOnActivePlotItem(int flag, bool checked)
{
    QTAChartPlot *pane = selectedPlot(activeChart());
    if (!pane)
        return;
    const bool autoReplot = pane->autoReplot();
    pane->setAutoReplot(false);
    QwtPlotItem *item = lastSelectedItem(pane);
    if (item && item->rtti() == PlotItemType::Drawing)
        static_cast<drawingobjects::AbstractDrawing *>(item)->setDrawingOption(flag, checked);
    pane->setAutoReplot(autoReplot);
    pane->replot();
}

void OrvaneMainWindow::onExtendLeftChanged(bool checked)
{
    setDrawingOptionOnActivePlotItem(drawingobjects::AbstractDrawing::ExtendLeft, checked);
}

void OrvaneMainWindow::onExtendRightChanged(bool checked)
{
    setDrawingOptionOnActivePlotItem(drawingobjects::AbstractDrawing::ExtendRight, checked);
}

void OrvaneMainWindow::onDrawingLockedChanged(bool checked)
{
    QTAChartPlot *pane = selectedPlot(activeChart());
    if (auto *editor = pane ? qobject_cast<PlotItemEditor *>(pane->plotItemEditor()) : nullptr)
        editor->setSelectedItemsLocked(checked);
}

// The stroke and fill trade colours; each keeps its own opacity.
void OrvaneMainWindow::on_actionSwapColorsTool_triggered()
{
    if (!m_penToolSet || !m_brushToolSet)
        return;
    const QColor pen = m_penToolSet->pen().color();
    const QColor brush = m_brushToolSet->brush().color();
    QColor stroke = brush;
    stroke.setAlpha(pen.alpha());
    QColor fill = pen;
    fill.setAlpha(brush.alpha());
    m_penToolSet->setColor(stroke);
    m_brushToolSet->setColor(fill);
}

// Style presets. A name becomes a file only through presetFilePath, which keeps it inside the
// presets folder whatever was typed.
void OrvaneMainWindow::saveStylePreset()
{
    saveStylePresetAs(false);
}

void OrvaneMainWindow::saveStylePresetJson()
{
    saveStylePresetAs(true);
}

void OrvaneMainWindow::saveStylePresetAs(bool json)
{
    auto *dialog = new SaveStylePresetDialog(this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setName(m_stylePresetName);
    dialog->setIncludeExtendLeftEnabled(m_extendLeftAction && m_extendLeftAction->isVisible());
    dialog->setIncludeExtendRightEnabled(m_extendRightAction && m_extendRightAction->isVisible());
    if (dialog->exec() == QDialog::Accepted && !dialog->name().isEmpty()) {
        const QString suffix = json ? QStringLiteral(".json") : QStringLiteral(".ini");
        const QString path = presetFilePath(AppCore::settingsPath(QStringLiteral("presets/styles")), dialog->name(), suffix);
        if (path.isEmpty()) {
            logLabelMessageSet(tr("The style preset name \"%1\" cannot be used.").arg(dialog->name()));
        } else {
            StylePreset preset;
            if (dialog->includeStroke())
                preset.pen = drawingPen();
            if (dialog->includeFill())
                preset.brush = drawingBrush();
            if (dialog->isIncludeExtendLeftEnabled() && dialog->includeExtendLeft())
                preset.extendLeft = m_extendLeftBox && m_extendLeftBox->isChecked();
            if (dialog->isIncludeExtendRightEnabled() && dialog->includeExtendRight())
                preset.extendRight = m_extendRightBox && m_extendRightBox->isChecked();
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (json) {
                QSaveFile file(path);
                if (file.open(QIODevice::WriteOnly)) {
                    file.write(stylePresetJson(preset));
                    file.commit();
                }
            } else {
                writeStylePresetIni(path, preset);
            }
        }
    }
    delete dialog;
}

void OrvaneMainWindow::slotLoadStylePreset()
{
    auto *action = qobject_cast<QAction *>(sender());
    const QString path = action ? action->data().toString() : QString();
    if (path.isEmpty())
        return;
    if (path.endsWith(QLatin1String(".ini")))
        loadStylePresetIni(path);
    else
        loadStylePresetJson(path);
}

void OrvaneMainWindow::loadStylePresetJson(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (const std::optional<StylePreset> preset = parseStylePresetJson(file.read(kMaxStylePresetBytes)))
        applyStylePreset(*preset, QFileInfo(path).completeBaseName());
}

void OrvaneMainWindow::loadStylePresetIni(QString path)
{
    if (QFileInfo(path).size() > kMaxStylePresetBytes)
        return;
    if (const std::optional<StylePreset> preset = readStylePresetIni(path))
        applyStylePreset(*preset, QFileInfo(path).completeBaseName());
}

void OrvaneMainWindow::applyStylePreset(const StylePreset &preset, const QString &name)
{
    m_stylePresetName = name;
    // The pickers show the preset without announcing it; the selection takes it directly.
    if (preset.pen) {
        if (m_penToolSet)
            m_penToolSet->setPen(*preset.pen);
        onPenSelected(*preset.pen);
    }
    if (preset.brush) {
        if (m_brushToolSet)
            m_brushToolSet->setBrush(*preset.brush);
        onBrushSelected(*preset.brush);
    }
    if (preset.extendLeft && m_extendLeftBox) {
        m_extendLeftBox->setChecked(*preset.extendLeft);
        setDrawingOptionOnActivePlotItem(drawingobjects::AbstractDrawing::ExtendLeft, *preset.extendLeft);
    }
    if (preset.extendRight && m_extendRightBox) {
        m_extendRightBox->setChecked(*preset.extendRight);
        setDrawingOptionOnActivePlotItem(drawingobjects::AbstractDrawing::ExtendRight, *preset.extendRight);
    }
}

// Edit commands go to the active chart, which runs them on its visible drawings.
void OrvaneMainWindow::on_actionCut_triggered() { runOnChart(activeChart(), &QTAChartChart::cut); }
void OrvaneMainWindow::on_actionCopy_triggered() { runOnChart(activeChart(), &QTAChartChart::copy); }
void OrvaneMainWindow::on_actionPaste_triggered() { runOnChart(activeChart(), &QTAChartChart::paste); }
void OrvaneMainWindow::on_actionDelete_triggered() { runOnChart(activeChart(), &QTAChartChart::delete_); }
void OrvaneMainWindow::on_actionSelectAll_triggered() { runOnChart(activeChart(), &QTAChartChart::selectAll); }
void OrvaneMainWindow::on_actionDuplicate_triggered() { runOnChart(activeChart(), &QTAChartChart::duplicate); }
void OrvaneMainWindow::on_actionDeselect_triggered() { runOnChart(activeChart(), &QTAChartChart::deselect); }
