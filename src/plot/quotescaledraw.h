#pragma once

// The value axis of the price pane: prices with the chart's display digits, and under the
// pointer and curve tags a tag with the last price, with the time left in the current bar
// in a second tag right below it.

#include <QBrush>
#include <QPair>
#include <QPen>
#include <QString>

#include <qwt_text.h>

#include "plot/scaledraw.h"

class QuoteScaleDraw : public ScaleDraw
{
public:
    // Takes the price pane; null gives an axis without curve tags.
    explicit QuoteScaleDraw(QwtPlot *plot);
    ~QuoteScaleDraw() override;

    // 0 means no last price: neither the price tag nor the countdown is drawn.
    double lastPrice() const { return m_lastPrice; }
    // The tag text is made here, once per price and once per change of display digits, not
    // on every paint.
    void setLastPrice(double price);
    QString lastPriceText() const { return m_lastPriceTag.second; }

    // An empty text removes the countdown tag.
    QString countdownText() const { return m_countdownText; }
    void setCountdownText(const QString &text);

    QBrush tagBrush() const { return m_tagBrush; }
    void setTagBrush(const QBrush &brush);
    QPen tagPen() const { return m_tagPen; }
    void setTagTextColor(const QColor &color);

    // New digits rewrite the last-price tag at once: it must not read otherwise than the
    // axis and the data tip until the next price comes.
    void setDisplayDigits(int digits) override;

    void draw(QPainter *painter, const QPalette &palette) const override;
    QwtText label(double value) const override;

private:
    double m_lastPrice = 0.0;
    QPair<double, QString> m_lastPriceTag{0.0, QString()};
    QBrush m_tagBrush;
    QPen m_tagPen;
    QString m_countdownText;
    QPair<QString, QwtText> m_countdownTag;
};
