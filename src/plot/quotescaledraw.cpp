/*
 * Paints a value axis with tags for the last price and a countdown text on it. The setters prepare
 * the tag texts and draw() only paints them. The price text comes from label(), which also writes
 * the tick labels, so it depends on the display digits and is made again when they change.
 */
#include "plot/quotescaledraw.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

#include <qwt_scale_div.h>

#include "plot/numberformat.h"

QuoteScaleDraw::QuoteScaleDraw(QwtPlot *plot)
    : ScaleDraw(plot)
{
}

QuoteScaleDraw::~QuoteScaleDraw() = default;

void QuoteScaleDraw::setLastPrice(double price)
{
    m_lastPrice = price;
    if (price != m_lastPriceTag.first)
        m_lastPriceTag = qMakePair(price, label(price).text());
}

void QuoteScaleDraw::setDisplayDigits(int digits)
{
    if (digits == displayDigits())
        return;
    // The base class takes the digits first, because label() below reads them back through
    // displayDigits().
    ScaleDraw::setDisplayDigits(digits);
    if (m_lastPrice != 0.0)
        m_lastPriceTag = qMakePair(m_lastPrice, label(m_lastPrice).text());
}

void QuoteScaleDraw::setCountdownText(const QString &text)
{
    m_countdownText = text;
    if (text != m_countdownTag.first)
        m_countdownTag = qMakePair(text, QwtText(text));
}

void QuoteScaleDraw::setTagBrush(const QBrush &brush)
{
    m_tagBrush = brush;
}

void QuoteScaleDraw::setTagTextColor(const QColor &color)
{
    m_tagPen = QPen(color);
}

namespace {

// Decimals that show the step between two neighbouring ticks: at a price of 0.24 with two
// display digits, ticks 0.002 apart would otherwise read 0.24, 0.24, 0.25, 0.25, ...
int stepDigits(const QList<double> &ticks)
{
    double step = 0.0;
    for (int i = 1; i < ticks.size(); ++i) {
        const double gap = std::abs(ticks.at(i) - ticks.at(i - 1));
        if (gap > 0.0 && (step == 0.0 || gap < step))
            step = gap;
    }
    // With fewer than two distinct ticks there is no step; 0 then leaves the caller's display
    // digits in force.
    if (!(step > 0.0) || !std::isfinite(step))
        return 0;
    int digits = 0;
    double scaled = step;
    // Counts the shifts by ten until the step is whole within rounding: 0.25 goes to 2.5, then 25,
    // giving 2 decimals. The limit of 10 ends the loop for steps that never come out whole.
    while (digits < 10 && std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
        scaled *= 10.0;
        ++digits;
    }
    return digits;
}

} // namespace

QwtText QuoteScaleDraw::label(double value) const
{
    int digits = displayDigits();
    if (digits >= 0) {
        // Tick labels take the decimals their step needs; tags keep the display digits.
        const QList<double> ticks = scaleDiv().ticks(QwtScaleDiv::MajorTick);
        // Ticks are computed doubles, so they are matched with a tolerance that grows with the
        // value: 1e-9 up to 1, 0.00005 at 50000.
        const double tolerance = 1e-9 * std::max(1.0, std::abs(value));
        for (const double tick : ticks) {
            if (std::abs(tick - value) <= tolerance) {
                digits = std::max(digits, stepDigits(ticks));
                break;
            }
        }
    }
    return QwtText(formatNumber(QLocale(), cleanZero(value), digits));
}

void QuoteScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    const TagExtentScope sharedExtent(this, painter->font());
    QwtScaleDraw::draw(painter, palette);
    drawCurveTags(painter);

    if (m_lastPrice != 0.0) {
        painter->save();
        painter->setBrush(m_tagBrush);
        painter->setPen(m_tagPen);
        const bool countdown = !m_countdownTag.first.isEmpty();
        // Room for the countdown below the price tag: a tag height of 16 gives 19 with the gap of
        // 3.
        const double stackBelow = countdown ? 3.0 + tagHeight(painter, m_countdownTag.second.text()) : 0.0;
        const QRectF priceBox = drawValueTag(painter, m_lastPrice, m_lastPriceTag.second, nullptr, stackBelow);
        if (!priceBox.isNull() && countdown)
            drawValueTag(painter, m_lastPrice, m_countdownTag.second.text(), &priceBox);
        painter->restore();
    }

    // Painted last, so that the pointer's tag lies over the others.
    drawCursorTag(painter);
}
