#pragma once

// Stand-in: the broker's price-history service. Nothing binds to it yet beyond its identity.

#include <QObject>

class HistoricalOffer : public QObject
{
    Q_OBJECT

public:
    explicit HistoricalOffer(QObject *parent = nullptr);
    ~HistoricalOffer() override;
};
