#pragma once

// One price alert as the alert table stores it, and the one thing a window needs of the table
// to hand it a new alert. The record lives here, below the windows and the alert table alike,
// so that the chart window can create an alert at a clicked price without linking the
// library that keeps and evaluates the alerts.

#include <QByteArray>
#include <QModelIndex>
#include <QString>

#include "marketdata/chartsymbol.h"

// 32 hexadecimal digits, stable across edits and runs.
using PriceAlertId = QByteArray;

PriceAlertId createPriceAlertId();

struct PriceAlertItem
{
    PriceAlertId id;
    bool enabled = true;
    QString symbol;
    QString dataFeed;
    quint16 y1 = 3;     // 3 bid, 4 ask, 5 mid, 6 last
    int condition = 0;  // 0 above, 1 below, 2 inside, 3 outside
    double y2 = 0.0;
    double y3 = 0.0;    // inside and outside only
    int repeat = 1;     // fires left; 0 is spent
    QString comment;
    // In memory only.
    double lastPrice = 0.0;
    int status = 0;     // 0 waiting, 1 triggered
    bool hasLastPrice = false;

    fx::ChartSymbol chartSymbol() const { return fx::ChartSymbol(symbol, fx::DataFeed(dataFeed)); }
};

// Implemented by the application's alert table; a window reaches it through the facade's
// priceAlertModel() and a cast.
class IPriceAlertBook
{
public:
    virtual ~IPriceAlertBook();
    // Takes the record (and gives it a new id); the index of its row.
    virtual QModelIndex addAlarm(PriceAlertItem *item) = 0;
};
