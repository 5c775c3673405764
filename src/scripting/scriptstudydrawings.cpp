#include "scripting/scriptstudydrawings.h"

#include <qwt_symbol.h>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plottextlabel.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

ScriptStudyDrawings::ScriptStudyDrawings(QTAChartPlot *pane)
    : m_pane(pane)
{
}

bool ScriptStudyDrawings::apply(const QVector<ScriptDrawingCommand> &commands)
{
    bool repaint = false;
    for (const ScriptDrawingCommand &command : commands) {
        switch (command.kind) {
        case ScriptDrawingCommand::Remove:
            remove(command.id);
            break;
        case ScriptDrawingCommand::RemoveAll:
            removeAll();
            break;
        case ScriptDrawingCommand::Replot:
            repaint = true;
            break;
        default:
            store(command.id, make(command));
            break;
        }
    }
    return repaint;
}

QwtPlotItem *ScriptStudyDrawings::make(const ScriptDrawingCommand &command)
{
    DrawingFactory *made = factory();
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
    default:
        return nullptr;
    }
}

void ScriptStudyDrawings::discard(QwtPlotItem *item)
{
    if (!item || !m_pane || !m_pane->itemList().contains(item))
        return;
    item->detach();
    delete item;
}

void ScriptStudyDrawings::remove(const QString &id)
{
    const auto found = m_drawings.find(id);
    if (found == m_drawings.end())
        return;
    QwtPlotItem *item = found.value();
    m_drawings.erase(found);
    discard(item);
}

void ScriptStudyDrawings::removeAll()
{
    const QMap<QString, QwtPlotItem *> drawings = m_drawings;
    m_drawings.clear();
    for (QwtPlotItem *item : drawings)
        discard(item);
}

DrawingFactory *ScriptStudyDrawings::factory() const
{
    if (!m_pane)
        return nullptr;
    auto *made = qobject_cast<DrawingFactory *>(m_pane->drawingFactory());
    if (!made) {
        installDrawingTools(m_pane);
        made = qobject_cast<DrawingFactory *>(m_pane->drawingFactory());
    }
    return made;
}

void ScriptStudyDrawings::store(const QString &id, QwtPlotItem *item)
{
    if (!item)
        return;
    QwtPlotItem *older = m_drawings.value(id);
    m_drawings.insert(id, item);
    if (older && older != item)
        discard(older);
}
