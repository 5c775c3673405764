#pragma once

// The bars' volumes as sticks in a pane of their own whose value axis follows the visible
// values.

#include <QPen>

#include "plot/indicatorplot.h"

class PlotCurve;

class VolumeIndicator : public IndicatorPlot
{
    Q_OBJECT

public:
    explicit VolumeIndicator(QWidget *parent = nullptr);
    ~VolumeIndicator() override;

    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;
public Q_SLOTS:
    void calculate() override;
    bool updateAll() override;

protected:
    // A live tick only hands the new volumes over.
    void recalculateSpecific(int from) override;

private:
    QPen m_volumePen;
    PlotCurve *m_volumeCurve = nullptr;
};
