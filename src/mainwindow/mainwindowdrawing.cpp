/*
 * Makes drawings from the checked tool and the current pickers, and changes the style of what is
 * selected on the active chart. createDrawing collects pen, brush, extend options and symbol into
 * one request map and hands it to the chart, which returns the new item. The pickers and extend
 * boxes in m_controls are the shared state: new drawings, colour swaps and saved presets read
 * them, and loaded presets write them. Each control may be absent and is checked before use, and
 * without an active chart the drawing commands do nothing.
 */
#include "mainwindow/mainwindowdrawing.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSaveFile>
#include <QSize>
#include <QVariantMap>
#include <QKeySequence>
#include <QMenu>
#include <QPair>
#include <QSignalMapper>
#include <QToolBar>
#include <QVector>

#include "app/facade/appservices.h"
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
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/selectedplot.h"
#include "studies/stylepreset.h"
#include "plot/drawingtypes.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "plot/qwtplotitemweakpointer.h"
#include "studies/presetname.h"
#include "studies/savestylepresetdialog.h"

namespace {
// A style preset is a few lines; anything much larger is no preset.
constexpr qint64 kMaxStylePresetBytes = 64 * 1024;
} // namespace

MainWindowDrawing::MainWindowDrawing(MainWindowState &state, const Form &form, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_form(form)
{
}

int MainWindowDrawing::checkedToolDrawingType() const
{
    const QAction *tool = m_state.toolsGroup ? m_state.toolsGroup->checkedAction() : nullptr;
    // The tool may be null here. createDrawing treats a negative type as a tool that draws
    // nothing.
    return toolDrawingType(tool);
}

QPen MainWindowDrawing::pen() const
{
    // Without a picker, new drawings get Qt's default pen, a solid black line. The default brush
    // in the next method paints no fill.
    return m_controls.pens ? m_controls.pens->pen() : QPen();
}

QBrush MainWindowDrawing::brush() const
{
    return m_controls.brushes ? m_controls.brushes->brush() : QBrush();
}

// The path is: collect the style, let the chart make the item, select it, ask for a wave's degree
// if it is one, then return to the hand tool unless the user stays in drawing mode. Text leaves
// early, because its dialog finishes the work.
void MainWindowDrawing::createDrawing()
{
    QTAChartChart *chart = m_state.activeChart();
    if (!chart)
        return;
    QVariantMap request;
    request.insert(QStringLiteral("pen"), pen());
    request.insert(QStringLiteral("brush"), brush());
    QAction *tool = m_state.toolsGroup ? m_state.toolsGroup->checkedAction() : nullptr;
    if (!tool)
        return;
    const int type = toolDrawingType(tool);
    // A tool without a drawing type skips the whole block but still reaches the hand tool switch
    // at the end.
    if (type >= 0) {
        tlm::GoogleAnalytics::instance()->sendEvent(QStringLiteral("Chart_Drawing"), QStringLiteral("Insert"),
                                                    QString::number(type), -1);
        request.insert(QStringLiteral("drawingOptions"), drawingRequestOptions(type));
        if (type == drawingtype::TextMarker) {
            // The text and its font come from the dialog, which completes the request and has
            // the chart make the text where the pick was.
            auto *dialog = new TextToolDialog(chart);
            // This path returns before the hand tool switch, so the text tool stays checked while
            // the dialog is open.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setOptions(request);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
            return;
        }
        if (type == drawingtype::SymbolMarker && m_controls.symbols) {
            request.insert(QStringLiteral("style"), m_controls.symbols->symbolStyle());
            const int size = m_controls.symbols->symbolSize();
            // The picker gives one number, used for both sides: a size of 12 becomes 12 by 12.
            request.insert(QStringLiteral("size"), QSize(size, size));
        }
        request.insert(QStringLiteral("drawingTool"), type);
        // The old selection is cleared first, so that the new item ends up as the only selected
        // one.
        chart->clearSelection();
        QwtPlotItem *item = chart->createDrawing(request);
        // The chart may return null, and the item's kind decides which cast is valid, so rtti is
        // tested before each static_cast.
        if (item && item->rtti() == PlotItemType::Drawing) {
            auto *drawing = static_cast<drawingobjects::AbstractDrawing *>(item);
            drawing->setSelected(true);
            // The degree is asked last because declining it deletes the drawing; nothing below may
            // touch the pointer after this call.
            if (type == drawingtype::ElliottImpulseWave || type == drawingtype::ElliottCorrectiveWave)
                askWaveDegree(drawing, type == drawingtype::ElliottImpulseWave);
        } else if (item && item->rtti() == PlotItemType::Marker) {
            static_cast<PlotMarker *>(item)->setSelected(true);
        }
    }
    OrvaneSettings *settings = m_state.services.settings;
    // Without settings the hand tool is chosen too, as if staying in drawing mode were off.
    if (!settings || !settings->stayInDrawingMode())
        m_form.actionHandTool->trigger();
}

int MainWindowDrawing::drawingRequestOptions(int drawingType) const
{
    int options = 0;
    const QCheckBox *left = m_controls.extendLeftBox;
    const QCheckBox *right = m_controls.extendRightBox;
    // A checked box counts only if the drawing type supports that side. With both boxes checked
    // and a type that extends only to the right, the result is ExtendRight alone.
    if (drawingobjects::supportsExtendLeft(drawingType) && left && left->isChecked())
        options |= drawingobjects::AbstractDrawing::ExtendLeft;
    if (drawingobjects::supportsExtendRight(drawingType) && right && right->isChecked())
        options |= drawingobjects::AbstractDrawing::ExtendRight;
    return options;
}

// A wave's degree names its labels; a wave whose degree the user declines is not kept.
void MainWindowDrawing::askWaveDegree(drawingobjects::AbstractDrawing *drawing, bool impulse)
{
    // Listed from the smallest degree; the number given to the wave counts from the largest.
    static const QStringList degrees = {
        MainWindowText::tr("Subminuette"), MainWindowText::tr("Minuette"),
        MainWindowText::tr("Minute"),      MainWindowText::tr("Minor"),
        MainWindowText::tr("Intermediate"), MainWindowText::tr("Major"),
        MainWindowText::tr("Cycle"),       MainWindowText::tr("Supercycle"),
        MainWindowText::tr("Grand Supercycle"),
    };
    // The wave can be deleted while the menu is open, so the raw pointer is not used again until
    // this guard has been tested.
    QwtPlotItemWeakPointer guard(drawing);
    bool ok = false;
    const QString title = impulse ? MainWindowText::tr("Elliott Impulse Wave")
                                  : MainWindowText::tr("Elliott Corrective Wave");
    const QString chosen =
        getItemFromPopupMenu(m_state.activeChart(), title, MainWindowText::tr("Wave Size"), degrees, &ok);
    if (guard.isNull())
        return;
    auto *wave = dynamic_cast<drawingobjects::ElliottWave *>(drawing);
    if (!wave)
        return;
    // The index is -1 when the returned text is not in the list, which is handled like a cancelled
    // menu.
    const int index = degrees.indexOf(chosen);
    if (!ok || index < 0) {
        // A wave on a chart pane is removed through the pane. Elsewhere it is detached from its
        // plot and then deleted here.
        if (auto *pane = dynamic_cast<QTAChartPlot *>(wave->plot())) {
            pane->removeDrawing(wave, true);
        } else {
            wave->detach();
            delete wave;
        }
        return;
    }
    // There are nine degrees, so the index is turned round as 8 - index: Subminuette (0) gives 8,
    // Minor (3) gives 5 and Grand Supercycle (8) gives 0. Adding or reordering a name changes the
    // numbers.
    wave->setWaveSize(degrees.size() - 1 - index);
}

void MainWindowDrawing::setSelectionBrush(const QBrush &brush)
{
    if (QTAChartChart *chart = m_state.activeChart())
        chart->setItemBrush(brush);
}

void MainWindowDrawing::setSelectionPen(const QPen &pen)
{
    if (QTAChartChart *chart = m_state.activeChart())
        chart->setItemPen(pen);
}

void MainWindowDrawing::setDrawingOption(int flag, bool checked)
{
    QTAChartPlot *pane = selectedPlot(m_state.activeChart());
    if (!pane)
        return;
    const bool autoReplot = pane->autoReplot();
    // Automatic replotting is held off during the change, then restored to what it was, and a
    // single explicit replot shows the result even on a pane that does not replot by itself.
    pane->setAutoReplot(false);
    QwtPlotItem *item = lastSelectedItem(pane);
    // Only the last selected item takes the option, and only if it is a drawing; markers and other
    // items are left alone.
    if (item && item->rtti() == PlotItemType::Drawing)
        static_cast<drawingobjects::AbstractDrawing *>(item)->setDrawingOption(flag, checked);
    pane->setAutoReplot(autoReplot);
    pane->replot();
}

void MainWindowDrawing::setSelectionLocked(bool locked)
{
    QTAChartPlot *pane = selectedPlot(m_state.activeChart());
    // A missing pane and an editor of another type both give null, and the call then does nothing.
    if (auto *editor = pane ? qobject_cast<PlotItemEditor *>(pane->plotItemEditor()) : nullptr)
        editor->setSelectedItemsLocked(locked);
}

// The stroke and fill trade colours; each keeps its own opacity.
void MainWindowDrawing::swapColors()
{
    if (!m_controls.pens || !m_controls.brushes)
        return;
    // Both colours are read before either picker is set, since setting one announces a change.
    const QColor pen = m_controls.pens->pen().color();
    const QColor brush = m_controls.brushes->brush().color();
    // With the default colours, the stroke (0, 132, 209, alpha 200) and fill (131, 202, 255, alpha
    // 100) become stroke (131, 202, 255, alpha 200) and fill (0, 132, 209, alpha 100).
    QColor stroke = brush;
    stroke.setAlpha(pen.alpha());
    QColor fill = pen;
    fill.setAlpha(brush.alpha());
    m_controls.pens->setColor(stroke);
    m_controls.brushes->setColor(fill);
}

// Colours set this way are choices: the pickers announce them, so the selected drawings of
// the active chart take them too.
void MainWindowDrawing::setDefaultColors()
{
    if (m_controls.brushes)
        m_controls.brushes->setColor(QColor(131, 202, 255, 100));
    if (m_controls.pens)
        m_controls.pens->setColor(QColor(0, 132, 209, 200));
}

void MainWindowDrawing::saveStylePreset(bool json)
{
    auto *dialog = new SaveStylePresetDialog(m_state.window);
    dialog->setWindowModality(Qt::WindowModal);
    // The name of the last applied preset is offered, so saving again after a small change updates
    // the same preset.
    dialog->setName(m_stylePresetName);
    // The extend choices are offered only while their actions are visible.
    dialog->setIncludeExtendLeftEnabled(m_controls.extendLeftAction && m_controls.extendLeftAction->isVisible());
    dialog->setIncludeExtendRightEnabled(m_controls.extendRightAction && m_controls.extendRightAction->isVisible());
    if (dialog->exec() == QDialog::Accepted && !dialog->name().isEmpty()) {
        const QString suffix = json ? QStringLiteral(".json") : QStringLiteral(".ini");
        const QString path =
            presetFilePath(m_state.services.settingsPath(QStringLiteral("presets/styles")), dialog->name(), suffix);
        // An empty path means the name could not be turned into a file name; the user is told and
        // nothing is written.
        if (path.isEmpty()) {
            emit messageRequested(
                MainWindowText::tr("The style preset name \"%1\" cannot be used.").arg(dialog->name()));
        } else {
            // Only the parts the user includes are set. A part left unset is skipped when the
            // preset is applied, so a preset can change the stroke and leave the fill as it is.
            StylePreset preset;
            if (dialog->includeStroke())
                preset.pen = pen();
            if (dialog->includeFill())
                preset.brush = brush();
            // What is stored is the box's state, so an included but unchecked box saves false, and
            // applying the preset then turns the extension off. Not including it leaves the
            // extension untouched.
            if (dialog->isIncludeExtendLeftEnabled() && dialog->includeExtendLeft())
                preset.extendLeft = m_controls.extendLeftBox && m_controls.extendLeftBox->isChecked();
            if (dialog->isIncludeExtendRightEnabled() && dialog->includeExtendRight())
                preset.extendRight = m_controls.extendRightBox && m_controls.extendRightBox->isChecked();
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (json) {
                // QSaveFile writes to a temporary file and replaces the target on commit, so an
                // interrupted write does not damage an existing preset.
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
    // The dialog was run with exec and has no delete-on-close attribute, so every outcome,
    // cancelling included, has to reach this line.
    delete dialog;
}

void MainWindowDrawing::loadStylePreset(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    // The menu action carries the preset's full path as its data. A sender that is not an action
    // gives an empty path and is ignored.
    const QString path = action ? action->data().toString() : QString();
    if (path.isEmpty())
        return;
    // The suffix test is case-sensitive, and every path that does not end in .ini is read as JSON.
    if (path.endsWith(QLatin1String(".ini")))
        loadStylePresetIni(path);
    else
        loadStylePresetJson(path);
}

void MainWindowDrawing::loadStylePresetJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // At most 65536 bytes are read, so a larger file reaches the parser cut off. The name keeps
    // inner dots: "thin.red.json" becomes "thin.red".
    if (const std::optional<StylePreset> preset = parseStylePresetJson(file.read(kMaxStylePresetBytes)))
        applyStylePreset(*preset, QFileInfo(path).completeBaseName());
}

void MainWindowDrawing::loadStylePresetIni(const QString &path)
{
    // The reader takes a path and not a block of bytes, so the limit is checked on the file's size
    // beforehand. A file of exactly 65536 bytes is still accepted.
    if (QFileInfo(path).size() > kMaxStylePresetBytes)
        return;
    if (const std::optional<StylePreset> preset = readStylePresetIni(path))
        applyStylePreset(*preset, QFileInfo(path).completeBaseName());
}

void MainWindowDrawing::applyStylePreset(const StylePreset &preset, const QString &name)
{
    // This becomes the name the save dialog offers next.
    m_stylePresetName = name;
    // The pickers show the preset without announcing it; the selection takes it directly.
    if (preset.pen) {
        if (m_controls.pens)
            m_controls.pens->setPen(*preset.pen);
        // The selection is set even when there is no picker, since the two are updated
        // independently.
        setSelectionPen(*preset.pen);
    }
    if (preset.brush) {
        if (m_controls.brushes)
            m_controls.brushes->setBrush(*preset.brush);
        setSelectionBrush(*preset.brush);
    }
    if (preset.extendLeft && m_controls.extendLeftBox) {
        m_controls.extendLeftBox->setChecked(*preset.extendLeft);
        // The pen and brush go to the chart's selection, but the extend options reach only the
        // last selected drawing, because they pass through setDrawingOption.
        setDrawingOption(drawingobjects::AbstractDrawing::ExtendLeft, *preset.extendLeft);
    }
    if (preset.extendRight && m_controls.extendRightBox) {
        m_controls.extendRightBox->setChecked(*preset.extendRight);
        setDrawingOption(drawingobjects::AbstractDrawing::ExtendRight, *preset.extendRight);
    }
}
