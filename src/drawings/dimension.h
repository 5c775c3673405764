#pragma once

// Measuring tools with three anchors: the price dimension (drawing type 36,
// "price-dimension") measures the price change between anchors 1 and 2 on a vertical line at
// anchor 3's bar, the date dimension (type 37, "date-dimension") the bars and time between
// them on a horizontal line at anchor 3's price. The measuring line stays centred between
// the measured points; only its other coordinate follows anchor 3. Texts are written in the
// default locale.

#include <QLineF>
#include <QVector>

#include <qwt_text.h>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class Dimension : public AbstractDrawing
{
public:
    int anchorCount() const override { return 3; }
    QPainterPath shape() const override { return QPainterPath(); }
    // On any of the three lines.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    void moveHandle(int handle, double x, double y, const TACandles &candles) override;
    using AbstractDrawing::moveHandle;
    // The three anchors, the measuring line's ends and the middles of the two other lines.
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 7); }

    QString text() const { return m_text.text(); }
    // Lines 0 and 1 lead from the measured points to the measuring line, line 2.
    QVector<QLineF> lines() const { return m_lines; }

protected:
    // Measuring prices (true) or bars and time.
    explicit Dimension(bool price);
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
    // Price dimension: "(change) percent%", measured from the earlier point, without the
    // percentage when the earlier price is 0. Date dimension: "(bars bars) duration", signed,
    // the duration in days, hours, minutes or seconds.
    QString measurement() const;

private:
    // The measured coordinate (a price, or a bar) and the one that places the measuring line.
    double measured(const QPointF &point) const { return m_price ? point.y() : point.x(); }
    double placing(const QPointF &point) const { return m_price ? point.x() : point.y(); }
    QPointF compose(double measuredValue, double placingValue) const
    {
        return m_price ? QPointF(placingValue, measuredValue) : QPointF(measuredValue, placingValue);
    }

    QString priceChange() const;
    QString timeSpan() const;

    bool m_price;
    QVector<QLineF> m_lines;
    QwtText m_text;
};

class PriceDimension : public Dimension
{
public:
    PriceDimension()
        : Dimension(true)
    {
    }
    int drawingType() const override { return drawingtype::PriceDimension; }
    QString typeKey() const override { return QStringLiteral("price-dimension"); }
};

class DateDimension : public Dimension
{
public:
    DateDimension()
        : Dimension(false)
    {
    }
    int drawingType() const override { return drawingtype::DateDimension; }
    QString typeKey() const override { return QStringLiteral("date-dimension"); }
};

} // namespace drawingobjects
