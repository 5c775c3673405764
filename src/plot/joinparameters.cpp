/*
 * Both functions test only for a comma as decimal point; every other locale gets the comma
 * separator.
 */
#include "plot/joinparameters.h"

#include <QLocale>

QString joinParameters(const QStringList &texts, const QLocale &locale)
{
    return texts.join(locale.decimalPoint() == QLatin1Char(',') ? QStringLiteral("; ") : QStringLiteral(", "));
}

QChar parameterSeparator(const QLocale &locale)
{
    return locale.decimalPoint() == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}
