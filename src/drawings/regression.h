#pragma once

// Tools whose lines come from the price pane's bars between their two anchors rather than
// from the anchors' prices: the regression channel (drawing type 14, "regression") and the
// quadrant lines (type 28, "quadrant-lines"). The anchors' bars choose the window; their
// values are overwritten by the computation, so the anchors sit on the computed line. On a
// study pane, off a pane or over no bars nothing is recomputed.
//
// A window too small to compute from (no bar at all, or fewer than two bars for the
// regression's slope) draws nothing rather than a line of NaN or bands at the search's
// start values.

#include <QLineF>
#include <QVector>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

// The bars of the price pane a drawing is attached to; null off a pane, on a study pane or
// when the pane has no bars.
const TACandles *priceBarsOf(const AbstractDrawing *drawing);

// Lowest low and highest high over bars [from, to): the first bar of a tie wins.
struct BarExtremes
{
    double high = 2.2250738585072014e-308;
    double low = 1.7976931348623157e308;
    int highBar = -1;
    int lowBar = -1;
};
BarExtremes barExtremes(const TACandles &bars, int from, int to);

// The skeleton of both tools: two anchors whose bars choose the window, a hit along the
// segment between them, handles that never go left of bar 1, and a recomputation whenever
// the anchors change.
class BarWindowDrawing : public AbstractDrawing
{
public:
    QPainterPath shape() const override { return QPainterPath(); }
    // Along the segment between the anchors (on the computed line).
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // Handles 0 and 1 never go left of bar 1; their values are replaced at once by the
    // recomputation.
    void moveHandle(int handle, double x, double y, const TACandles &candles) override;
    using AbstractDrawing::moveHandle;
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 2); }

protected:
    BarWindowDrawing() = default;
    void dataChanged() override;
    // The lines from the bars; not called off a price pane or without bars.
    virtual void recompute(const TACandles &bars) = 0;
    // After anchor `handle` was dragged to value y.
    virtual void anchorDragged(int handle, double y, const TACandles &candles);
};

class Regression : public BarWindowDrawing
{
public:
    Regression();

    int drawingType() const override { return drawingtype::Regression; }
    QString typeKey() const override { return QStringLiteral("regression"); }
    // The record with "object" {"formula"}.
    QVariantMap toMap(int format) const override;
    bool fromMap(const QVariantMap &map, const TACandles &candles) override;

    // Bands: 1 through the extremes, 2 symmetric at the farther extreme, 3 two sample
    // standard deviations; anything else none.
    int formula() const { return m_formula; }
    void setFormula(int formula);
    double slope() const { return m_slope; }
    double intercept() const { return m_intercept; }
    QLineF regressionLine() const { return m_line; }
    QLineF upperLine() const { return m_upper; }
    QLineF lowerLine() const { return m_lower; }
    // What is painted: upper, lower, regression line; the regression line alone without bands;
    // nothing when the window is too small.
    QVector<QLineF> lines() const { return m_lines; }

protected:
    void recompute(const TACandles &bars) override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    int m_formula = 2;
    double m_slope = 0.0;
    double m_intercept = 0.0;
    QLineF m_line;
    QLineF m_upper;
    QLineF m_lower;
    QVector<QLineF> m_lines;
};

class QuadrantLines : public BarWindowDrawing
{
public:
    QuadrantLines();

    int drawingType() const override { return drawingtype::QuadrantLines; }
    QString typeKey() const override { return QStringLiteral("quadrant-lines"); }

    // Five levels from the lowest low to the highest high; empty over no bars.
    QVector<QLineF> lines() const { return m_lines; }
    QLineF middleLine() const { return m_middle; }

protected:
    void recompute(const TACandles &bars) override;
    // Both anchors take the dragged value until the recomputation replaces it.
    void anchorDragged(int handle, double y, const TACandles &candles) override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QVector<QLineF> m_lines;
    QLineF m_middle;
};

} // namespace drawingobjects
