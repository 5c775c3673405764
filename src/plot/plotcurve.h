#pragma once

// Every line of a chart pane: the library's curve with the chart types' own curve styles and
// the colours of the chart's colour scheme. Over a LineData it paints only the samples inside
// the visible x range, however long the series is.

#include <QString>

#include <qwt_plot_curve.h>

#include "core/chartcolorscheme.h"
#include "plot/plotitemtypes.h"

class PlotCurve : public QwtPlotCurve
{
public:
    // Styles beyond the library's lines (0), sticks (1), steps (2) and dots (3).
    enum OwnCurveStyle {
        ColoredLine = 101,    // each segment coloured by its direction
        FilledDots = 102,
        KagiLines = 103,
        PointAndFigure = 104, // X and O marks
        Boxes = 105,
        FilledBoxes = 106
    };

    static constexpr int Rtti = PlotItemType::Curve;

    explicit PlotCurve(const QString &title = QString());
    ~PlotCurve() override;

    int rtti() const override;

    // Curve pen from pen role 8; a curve with a brush gets colour role 4 at alpha 100.
    // Nothing happens for the scheme already applied.
    void setColorScheme(const ChartColorScheme &scheme);
    ChartColorScheme colorScheme() const { return m_colorScheme; }

    // Cuts the range to the visible samples, then draws as the library does.
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override;

protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

    virtual void drawKagiLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, int from, int to) const;
    virtual void drawPointAndFigure(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                    const QRectF &canvasRect, int from, int to) const;
    virtual void drawBoxes(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, int from, int to) const;
    virtual void drawFilledBoxes(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                 const QRectF &canvasRect, int from, int to) const;

private:
    void drawColoredLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         int from, int to) const;
    void drawFilledDots(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int from, int to) const;
    void drawBoxSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, int from,
                       int to) const;

    ChartColorScheme m_colorScheme;
};
