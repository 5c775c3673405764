#include "plot/quotescaledraw.h"

#include <QLocale>
#include <QPainter>

#include "plot/numberformat.h"

QuoteScaleDraw::QuoteScaleDraw(QTAChartPlot *plot)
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

QwtText QuoteScaleDraw::label(double value) const
{
    return QwtText(formatNumber(QLocale(), cleanZero(value), displayDigits()));
}

void QuoteScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    QwtScaleDraw::draw(painter, palette);
    drawCurveTags(painter);

    if (m_lastPrice != 0.0) {
        painter->save();
        painter->setBrush(m_tagBrush);
        painter->setPen(m_tagPen);
        const bool countdown = !m_countdownTag.first.isEmpty();
        const double stackBelow = countdown ? 3.0 + tagHeight(painter, m_countdownTag.second.text()) : 0.0;
        const QRectF priceBox = drawValueTag(painter, m_lastPrice, m_lastPriceTag.second, nullptr, stackBelow);
        if (!priceBox.isNull() && countdown)
            drawValueTag(painter, m_lastPrice, m_countdownTag.second.text(), &priceBox);
        painter->restore();
    }

    drawCursorTag(painter);
}
