#pragma once

// The one candle shape of the sources that give seconds and GDAX's field order: the GDAX
// client decodes its answers straight into it, and the adapters' bar merge works on it, so a
// candle is never copied field by field between two identical records.

#include <QMetaType>
#include <QtGlobal>

struct GdaxCandle
{
    qint64 time = 0; // start of the candle, whole seconds since the epoch (UTC)
    double low = 0.0;
    double high = 0.0;
    double open = 0.0;
    double close = 0.0;
    double volume = 0.0;
};

Q_DECLARE_TYPEINFO(GdaxCandle, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(GdaxCandle)
