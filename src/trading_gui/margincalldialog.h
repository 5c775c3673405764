#pragma once

// A margin call on screen until the user has read it: a window of its own, titled with the
// account, that says when the broker called and lists every position the call closed. It
// stays until its OK is pressed; a new report of the same call (one more closed trade) is
// shown in it rather than in a second window.
//
// The window is sized for what it says, each time it says more: every line of the closed
// trades in view, and beyond the screen's height the lines scroll, so nothing is ever cut.

#include <QDialog>

#include "broker/session/margincallwatcher.h"

class QLabel;
class QScrollArea;

class MarginCallDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MarginCallDialog(QWidget *parent = nullptr);

    void setMarginCall(const MarginCall &call);
    MarginCall marginCall() const { return m_call; }

    // What the window says, headline first, then one line per closed trade.
    QString headline() const;
    QStringList tradeLines() const;

private:
    // Grows the window (never shrinks one the user made larger) until the headline and every
    // trade line are in view, or the window reaches the screen's height and the lines scroll.
    void fitToContents();

    MarginCall m_call;
    QLabel *m_headline;
    QLabel *m_trades;
    QScrollArea *m_tradesArea;
};
