#pragma once

// Stand-in: the broker's price-history service. Nothing binds to it yet beyond its identity and
// the time frames it offers.

#include <QObject>
#include <QStringList>

class HistoricalOffer : public QObject
{
    Q_OBJECT

public:
    explicit HistoricalOffer(QObject *parent = nullptr);
    ~HistoricalOffer() override;

    // The interval codes the history service answers, shortest first.
    static QStringList timeFrames();
};
