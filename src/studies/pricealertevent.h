#pragma once

// The value a fired price alert is announced with.

#include <QLocale>
#include <QMetaType>
#include <QString>

class PriceAlertEvent
{
public:
    QString symbol;
    QString dataFeed;
    QString comment;
    double y2 = 0.0;
    double y3 = 0.0;
    int condition = 0; // 0 above, 1 below, 2 inside, 3 outside
};

// The one-line message of a fired alert; numbers are written by the locale with up to six
// significant digits. An unknown condition gives an empty text.
QString alertText(const PriceAlertEvent &event, const QLocale &locale);

Q_DECLARE_METATYPE(PriceAlertEvent)
