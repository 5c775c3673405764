/*
 * Draws the bars' volumes as one stick curve. A full calculation enters recalculateSpecific() with
 * index 0, while an update of later bars enters with a higher one, and that index alone decides
 * whether an existing data object is reused.
 */
#include "plot/volumeindicator.h"

#include "plot/autoreplotguard.h"
#include "plot/builtinstudysupport.h"
#include "plot/linedata.h"
#include "plot/plotcurve.h"

VolumeIndicator::VolumeIndicator(QWidget *parent)
    : IndicatorPlot(parent)
{
    setFlag(FitValueAxis);
    m_volumePen = builtinstudy::pen(QColor(0x00, 0x94, 0xff));
    m_volumeCurve = builtinstudy::createCurve(tr("Volume"), m_volumePen, QwtPlotCurve::Sticks);
    appendCurve(m_volumeCurve);
    m_volumeCurve->attach(this);
    m_volumeCurve->setVisible(true);
    setDisplayName(tr("Volume"), false);
    setDisplayDigits(-1);
}

VolumeIndicator::~VolumeIndicator() = default;

QString VolumeIndicator::indicatorName() const
{
    return QStringLiteral("Volume");
}

QString VolumeIndicator::indicatorType() const
{
    return QStringLiteral("b");
}

cxta::IndicatorParameters VolumeIndicator::parameters() const
{
    return cxta::IndicatorParameters();
}

void VolumeIndicator::calculate()
{
    recalculateSpecific(0);
}

bool VolumeIndicator::updateAll()
{
    return recalculate();
}

void VolumeIndicator::recalculateSpecific(int from)
{
    // The bars' own volume series, shared rather than copied; a live tick hands the
    // current one to the line series it has.
    AutoReplotGuard guard(this, false);
    // The existing LineData is reused only when from is above 0 and the curve already has one.
    // Otherwise a new one is installed, which the curve then owns, so line must not be used after
    // setData().
    LineData *line = builtinstudy::lineDataOf(m_volumeCurve);
    if (from > 0 && line)
        line->setValues(inputSamples().volume);
    else
        m_volumeCurve->setData(new LineData(inputSamples().volume));
}
