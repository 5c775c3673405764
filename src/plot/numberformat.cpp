/*
 * Formats values in fixed notation, with decimals given by the caller or derived from magnitude.
 */
#include "plot/numberformat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QString formatNumber(const QLocale &locale, double value, int digits)
{
    if (digits < 0)
        return formatNumberAutoDigits(locale, value);
    return locale.toString(value, 'f', digits);
}

QString formatNumberAutoDigits(const QLocale &locale, double value)
{
    const double magnitude = std::fabs(value);
    int digits = 2;
    if (magnitude < 10.0)
        digits = 4;
    else if (magnitude > 1000.0)
        digits = 1;
    return locale.toString(value, 'f', digits);
}

int decimalsForMagnitude(double magnitude)
{
    magnitude = std::fabs(magnitude);
    // log10 of zero is not finite; -1 passed to formatNumber selects the automatic digits.
    if (!std::isfinite(magnitude) || magnitude == 0.0)
        return -1;
    // 123.4 gives 3 - 2 = 1 decimal; 0.005 gives 6, cut to 5.
    const int decimals = 3 - int(std::floor(std::log10(magnitude)));
    return std::max(0, std::min(5, decimals));
}
