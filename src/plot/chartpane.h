#pragma once

// What the pane's tools (pickers, panner, magnet, markers, scale draws, repaint) ask of the
// pane they work on beyond the plain QwtPlot. The tools hold a QwtPlot and find this side of
// it with ChartPane::of(plot), so none of them needs the pane's class: the pane builds its
// tools and the tools never include the pane back.

#include <QSharedPointer>
#include <QtPlugin>

class PanePlotItemEditor;
class QObject;
class TACandles;

class ChartPane
{
public:
    virtual ~ChartPane() = default;

    // The bars the pane draws (may be null before the chart hands its series over).
    virtual QSharedPointer<TACandles> candles() const = 0;
    // Index of the pane's last bar, 0 when it has none.
    virtual int lastBarIndex() const = 0;
    // Whether the pane draws the chart's bars at their prices.
    virtual bool isPricePane() const = 0;
    // The pane's plot-item editor: it holds the selection of the pane's items.
    virtual PanePlotItemEditor *plotItemEditor() const = 0;

    // The chart side of a plot, null for anything that is not a chart pane (a plain plot,
    // a pane being destroyed, null).
    static const ChartPane *of(const QObject *plot);
};

#define ChartPane_iid "org.orvane.ChartPane"
Q_DECLARE_INTERFACE(ChartPane, ChartPane_iid)
