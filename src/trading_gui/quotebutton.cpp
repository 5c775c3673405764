/*
 * Draws a price on a flat gradient whose colour follows the last price move. setQuote and
 * setDigits update the shared direction state and emit their signals, which both lead to
 * updateText; that sets the text and asks for a repaint, and paintEvent takes its fill from
 * baseColor.
 */
#include "trading_gui/quotebutton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "widgets/scaledfont.h"

QuoteButton::QuoteButton(QWidget *parent) : QPushButton(parent)
{
    setFont(scaledFont(1.8, 18));
    setEnabled(false);
    connect(this, &QuoteButton::digitsChanged, this, &QuoteButton::updateText);
    connect(this, &QuoteButton::quoteChanged, this, &QuoteButton::updateText);
    setMinimumHeight(35);
}

void QuoteButton::setQuote(double quote)
{
    if (quote == m_quote)
        return;
    // The first different price after setDigits gives 0, later ones compare with the price before:
    // after -1, 150.20 is grey, then 150.10 gives 2 (red).
    if (m_direction == -1)
        m_direction = 0;
    else
        m_direction = quote > m_quote ? 1 : 2;
    m_quote = quote;
    emit quoteChanged(quote);
}

void QuoteButton::setDigits(int digits)
{
    // Set before the equality check, so a new symbol with the same number of digits also starts
    // grey.
    m_direction = -1;
    if (digits == m_digits)
        return;
    m_digits = digits;
    emit digitsChanged(digits);
}

void QuoteButton::updateText()
{
    setText(locale().toString(m_quote, 'f', m_digits));
    // The text can stay the same while the colour changes: at 4 digits, 1.23451 and 1.23454 both
    // read 1.2345, so the repaint is requested explicitly.
    if (m_direction != m_paintedDirection) {
        m_paintedDirection = m_direction;
        update();
    }
}

QColor QuoteButton::baseColor() const
{
    // Disabled wins over pressed, and pressed over direction.
    if (!isEnabled())
        return QColor(165, 165, 165);
    if (isDown())
        return QColor(48, 48, 48);
    switch (m_direction) {
    case 1:
        return QColor(76, 142, 251);
    case 2:
        return QColor(255, 48, 18);
    default:
        return QColor(141, 141, 141);
    }
}

void QuoteButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QColor base = baseColor();
    if (isEnabled() && underMouse())
        base = base.lighter(105);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);

    QPainter painter(this);
    QLinearGradient gradient(contents.topLeft(), contents.bottomLeft());
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, base.darker(120));
    painter.fillRect(contents, gradient);
    painter.setPen(QPen(base.lighter(150), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(contents);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
