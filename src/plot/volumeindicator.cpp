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
    // The bars' own volume series, shared rather than copied.
    AutoReplotGuard guard(this, false);
    m_volumeCurve->setData(new LineData(inputSamples().volume));
}

bool VolumeIndicator::updateAll()
{
    if (refreshNeeded(false) == Refresh::Nothing)
        return true;
    setDirty(false);
    calculate();
    markCalculated();
    emit dataChanged();
    return true;
}

bool VolumeIndicator::update(bool refreshLast)
{
    int from = 0;
    switch (refreshNeeded(refreshLast, &from)) {
    case Refresh::Nothing:
        return true;
    case Refresh::All:
        return updateAll();
    case Refresh::Tail:
        break;
    }
    LineData *line = builtinstudy::lineDataOf(m_volumeCurve);
    if (!line)
        return updateAll();
    line->setValues(inputSamples().volume);
    markCalculated();
    emitDataChangedInRange(from, size() - 1);
    return true;
}
