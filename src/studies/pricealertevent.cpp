#include "studies/pricealertevent.h"

QString alertText(const PriceAlertEvent &event, const QLocale &locale)
{
    const QString y2 = locale.toString(event.y2, 'g', 6);
    const QString y3 = locale.toString(event.y3, 'g', 6);
    // The multi-argument form substitutes in one pass, so a "%1" inside a symbol or comment
    // stays as typed.
    switch (event.condition) {
    case 0:
        return QStringLiteral("%1 ABOVE %2 : %3").arg(event.symbol, y2, event.comment);
    case 1:
        return QStringLiteral("%1 BELOW %2 : %3").arg(event.symbol, y2, event.comment);
    case 2:
        return QStringLiteral("%1 INSIDE %2 - %3: %4").arg(event.symbol, y2, y3, event.comment);
    case 3:
        return QStringLiteral("%1 OUTSIDE %2 - %3 : %4").arg(event.symbol, y2, y3, event.comment);
    default:
        return QString();
    }
}
