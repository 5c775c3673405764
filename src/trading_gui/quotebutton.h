#pragma once

// The price button of the mini ticket: shows one price and is coloured by the direction of
// its last change, blue for up, red for down, grey for none. After a change of digits (a new
// symbol) the next price is grey, so a switch from one symbol's price to another's never
// reads as a move.

#include <QPushButton>

class QuoteButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(double quote READ quote WRITE setQuote NOTIFY quoteChanged)

public:
    explicit QuoteButton(QWidget *parent = nullptr);

    double quote() const { return m_quote; }
    int digits() const { return m_digits; }
    void setDigits(int digits);
    // 0 none, 1 up, 2 down, -1 after a change of digits.
    int direction() const { return m_direction; }
    // The colour the button is filled with in its state.
    QColor baseColor() const;

signals:
    void quoteChanged(double quote);
    void digitsChanged(int digits);

public slots:
    void setQuote(double quote);
    void updateText();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_quote = 0;
    int m_digits = 6;
    int m_direction = 0;
    int m_paintedDirection = 0;
};
