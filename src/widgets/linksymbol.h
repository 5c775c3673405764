#pragma once

// A window's place on a symbol link channel. Every window that shows one symbol owns one;
// the main window passes every announcement on to all of them, and each decides for itself
// whether the announcement is for it. Keeping the filter here, not in the hub, means a window
// only ever has to report what it shows and react to activate().
//
// Channel 0 is "not linked"; 1 to 4 are the channels. GUI thread only, direct connections:
// a receiver that switches at once reports back inside the sender's setSymbol() call, and the
// equality tests below are what stop that round trip.

#include <QObject>

#include "marketdata/chartsymbol.h"

class LinkSymbol : public QObject
{
    Q_OBJECT

public:
    explicit LinkSymbol(QObject *parent = nullptr);

    int channel() const { return m_channel; }
    fx::ChartSymbol symbol() const { return m_symbol; }

signals:
    // The owner switched to symbol while on channel (always above 0).
    void symbolChanged(int channel, fx::ChartSymbol symbol);
    void channelChanged(int channel);
    // The owner is asked to show symbol; it reports back through setSymbol once it does.
    void activate(fx::ChartSymbol symbol);

public slots:
    // Joining a channel neither announces nor pulls a symbol: the window keeps what it shows
    // until the next change on that channel.
    void setChannel(int channel);
    void setSymbol(fx::ChartSymbol symbol);
    // An announcement of some window, this one's own included.
    void changeSymbol(int channel, fx::ChartSymbol symbol);

private:
    int m_channel = 0;
    fx::ChartSymbol m_symbol;
};
