/*
 * Keeps a script study's drawings as plot items on whichever pane shows the study. A run's
 * commands enter through apply, which first lets followStudy settle the pane, then builds items
 * with make and files them with store, or takes them away. m_drawings holds plain pointers that
 * are good only while the pane in m_shownOn lives, because a plot deletes its attached items; that
 * is why the pane is settled before the map is used.
 */
#include "scripting/scriptstudydrawings.h"

#include <qwt_symbol.h>

#include <algorithm>

#include <qwt_plot_item.h>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plottextlabel.h"
#include "plot/autoreplotguard.h"
#include "plot/indicatorplot.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

namespace {

// Draws nothing; only where it is attached counts.
class PaneAnchor : public QwtPlotItem
{
public:
    PaneAnchor() { setVisible(false); }
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
};

} // namespace

// The study's own pane is the starting point; the anchor, registered among the study's items,
// later shows whether the chart has put them elsewhere.
ScriptStudyDrawings::ScriptStudyDrawings(IndicatorPlot *study)
    : m_study(study)
    , m_anchor(new PaneAnchor)
    , m_shownOn(study)
{
    if (m_study)
        m_study->addIndicatorPlotItem(m_anchor);
}

ScriptStudyDrawings::~ScriptStudyDrawings()
{
    // An overlay's drawings are on the price pane, which outlives the study and repaints
    // without them; the study's own pane is going and must not repaint.
    takeAll(m_shownOn != m_study.data());
    if (m_study)
        m_study->removeIndicatorPlotItem(m_anchor);
}

QStringList ScriptStudyDrawings::drawingIds() const
{
    QStringList ids = m_drawings.keys();
    // A QHash gives its keys in no fixed order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

ScriptStudyDrawings::Applied ScriptStudyDrawings::apply(const QVector<ScriptDrawingCommand> &commands)
{
    Applied applied;
    // Done even for a run without commands, so drawings made earlier still move when the chart has
    // taken the study as an overlay.
    followStudy();
    if (commands.isEmpty())
        return applied;
    // No repaint per item: the caller repaints the pane once, with the run's curves.
    AutoReplotGuard guard(m_shownOn, false);
    for (const ScriptDrawingCommand &command : commands) {
        switch (command.kind) {
        case ScriptDrawingCommand::Remove:
            remove(command.id);
            break;
        case ScriptDrawingCommand::RemoveAll:
            removeAll();
            break;
        case ScriptDrawingCommand::Replot:
            applied.repaint = true;
            break;
        default:
            // At the limit an id already kept may still be redrawn, since that adds no item. A new
            // id ends the run here, and the commands after it, removals included, are not carried
            // out. Order therefore counts: with 2000 kept, removing one and then adding another
            // fits, the reverse does not.
            if (m_drawings.size() >= kLimit && !m_drawings.contains(command.id)) {
                applied.overLimit = true;
                return applied;
            }
            store(command.id, make(command));
            break;
        }
    }
    return applied;
}

void ScriptStudyDrawings::followStudy()
{
    if (!m_study)
        return;
    // An overlay is drawn on the price pane: the drawings go there too, in the price pane's
    // coordinates.
    QTAChartPlot *target = m_study;
    // An anchor attached nowhere has no plot, and the study's own pane remains the target.
    if (auto *shown = qobject_cast<QTAChartPlot *>(m_anchor->plot()))
        target = shown;
    if (target == m_shownOn)
        return;
    // QPointer turned null when the pane was destroyed, so the pointers in the map are dropped
    // without being touched; deleting them would free the items twice.
    if (!m_shownOn) {
        // The pane that held them went, and its items with it.
        m_drawings.clear();
    }
    {
        AutoReplotGuard leaving(m_shownOn);
        AutoReplotGuard coming(target, false);
        // attach takes an item off its old plot by itself, so the drawings move with their ids and
        // need not be made again.
        for (QwtPlotItem *item : qAsConst(m_drawings))
            item->attach(target);
    }
    m_shownOn = target;
}

QwtPlotItem *ScriptStudyDrawings::make(const ScriptDrawingCommand &command)
{
    DrawingFactory *made = factory();
    // Without a factory the command makes nothing, and store then leaves an older drawing of the
    // id as it was.
    if (!made)
        return nullptr;
    switch (command.kind) {
    case ScriptDrawingCommand::HLine:
        return made->createHLineMarker(command.p1.y(), command.pen, QString());
    case ScriptDrawingCommand::VLine:
        return made->createVLineMarker(command.p1.x(), command.pen, QString(), 0.0);
    case ScriptDrawingCommand::Line:
        return made->createTrend(command.p1, command.p2, command.pen);
    case ScriptDrawingCommand::Rect:
        return made->createRectangle(command.rect, command.pen, command.brush);
    case ScriptDrawingCommand::Ellipse:
        return made->createEllipse(command.rect, command.pen, command.brush);
    case ScriptDrawingCommand::Symbol: {
        // Styles outside the library's list draw nothing rather than index past it.
        const int style = command.style >= int(QwtSymbol::NoSymbol) && command.style <= int(QwtSymbol::Hexagon)
                              ? command.style
                              : int(QwtSymbol::NoSymbol);
        auto *symbol = new QwtSymbol(QwtSymbol::Style(style), command.brush, command.pen, command.size);
        return made->createSymbolMarker(command.p1, symbol, 0.0);
    }
    case ScriptDrawingCommand::Text:
        return made->createTextMarker(command.p1, command.text, command.font, command.pen, command.brush, 0.0);
    case ScriptDrawingCommand::Label:
        return made->createTextLabel(command.p1, command.text, command.font, command.pen, command.brush, false);
    // Remove, RemoveAll and Replot are handled in apply and do not come this far.
    default:
        return nullptr;
    }
}

void ScriptStudyDrawings::discard(QwtPlotItem *item)
{
    if (!item || !m_shownOn)
        return;
    item->detach();
    delete item;
}

void ScriptStudyDrawings::remove(const QString &id)
{
    const auto found = m_drawings.find(id);
    // A script may remove an id that is not drawn; nothing happens then.
    if (found == m_drawings.end())
        return;
    // Read before the erase, which ends the iterator. The entry goes before the item is freed, so
    // the map does not hold a dead pointer.
    QwtPlotItem *item = found.value();
    m_drawings.erase(found);
    discard(item);
}

void ScriptStudyDrawings::removeAll()
{
    takeAll(true);
}

void ScriptStudyDrawings::takeAll(bool repaint)
{
    if (m_drawings.isEmpty())
        return;
    // The items are freed from a copy, with the map already empty, so count and drawing cannot
    // hand out one that is being deleted.
    const QHash<QString, QwtPlotItem *> drawings = m_drawings;
    m_drawings.clear();
    AutoReplotGuard guard(m_shownOn, repaint);
    for (QwtPlotItem *item : drawings)
        discard(item);
}

DrawingFactory *ScriptStudyDrawings::factory() const
{
    if (!m_shownOn)
        return nullptr;
    auto *made = qobject_cast<DrawingFactory *>(m_shownOn->drawingFactory());
    if (!made) {
        installDrawingTools(m_shownOn);
        // Asked for again because installing the tools changes the pane's factory; if the cast
        // still fails, the caller gets null.
        made = qobject_cast<DrawingFactory *>(m_shownOn->drawingFactory());
    }
    return made;
}

void ScriptStudyDrawings::store(const QString &id, QwtPlotItem *item)
{
    if (!item)
        return;
    QwtPlotItem *older = m_drawings.value(id);
    m_drawings.insert(id, item);
    // The older item is freed after the new one has its place in the map. Were both the same item,
    // freeing it would leave the map pointing at deleted memory.
    if (older && older != item)
        discard(older);
}
