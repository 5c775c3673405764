#pragma once

// What the price scale's context menu asks for at the price under the mouse: an entry order
// (limit, stop or at market) handed on as a ticket prefill, and a price alert added to the
// application's alert table. The menu entries carry their price as the property "rate".
//
// GUI thread only.

#include <QObject>

#include <optional>

#include "marketdata/tradingrecords.h"

class CandleStream;
class QAbstractItemModel;

class ChartPriceEntries : public QObject
{
    Q_OBJECT

public:
    // The stream names the symbol, feed, side and current price (not owned).
    // Alarms go to the alert book among the price alerts (none without one).
    ChartPriceEntries(CandleStream *stream, QAbstractItemModel *priceAlerts, QObject *parent);

    // The rate a menu entry carries; none when it carries none or one that is not a number.
    static std::optional<double> rateOf(const QObject *menuEntry);

    void createLimitEntry(const QObject *menuEntry);
    void createStopEntry(const QObject *menuEntry);
    void createAtMarketEntry(const QObject *menuEntry);
    void createAlarm(const QObject *menuEntry);

signals:
    void entryOrderRequested(cxdata::trading::OrderTicketPrefill prefill);

private:
    CandleStream *m_stream;
    QAbstractItemModel *m_priceAlerts;
};
