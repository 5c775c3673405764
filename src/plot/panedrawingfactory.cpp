/*
 * Builds a horizontal line marker in one call: flags and pen first, then a label box filled with
 * the pen's colour, and last the axes, the attach and the value. The factory is a QObject child of
 * its pane, so the pane deletes it.
 */
#include "plot/panedrawingfactory.h"

#include <QFont>
#include <QPen>

#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_text.h>

#include "plot/autoreplotguard.h"
#include "plot/plotdisplayname.h"
#include "plot/plotmarker.h"

PaneDrawingFactory::PaneDrawingFactory(QwtPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

PlotMarker *PaneDrawingFactory::createHLineMarker(double value, const QPen &pen, const QString &label)
{
    AutoReplotGuard guard(m_pane);
    auto *marker = new PlotMarker;
    marker->setDrawingTool(2);
    marker->setFlag(PlotMarker::Movable, true);
    marker->setFlag(PlotMarker::Selectable, true);
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setLinePen(pen);
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);

    // The label box is opaque even for a translucent pen: alpha 80 becomes 255, and contrastColor
    // picks the text colour against the same solid colour that fills the box.
    QColor colour = pen.color();
    colour.setAlpha(255);
    QString text = label;
    if (text.isEmpty()) {
        if (const QwtScaleDraw *draw = m_pane->axisScaleDraw(QwtPlot::yRight))
            text = draw->label(value).text();
    }
    QwtText labelText(text);
    QFont font;
    font.setPointSize(8);
    labelText.setFont(font);
    labelText.setBackgroundBrush(colour);
    labelText.setBorderPen(QPen(colour, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    labelText.setColor(PlotDisplayName::contrastColor(colour));
    marker->setLabel(labelText);

    marker->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    marker->attach(m_pane);
    marker->setYValue(value);
    return marker;
}
