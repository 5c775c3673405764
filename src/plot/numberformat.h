#pragma once

// Price and value texts of the chart axes and data tips. The locale is the caller's, so a
// chart shows numbers the way its user reads them.

#include <QString>

class QLocale;

// Fixed notation with the given number of decimals; negative digits pick them from the
// size of the value (formatNumberAutoDigits).
QString formatNumber(const QLocale &locale, double value, int digits);

// 4 decimals below 10, 1 decimal above 1000, 2 in between: enough to tell adjacent prices
// apart on any instrument without a precision setting.
QString formatNumberAutoDigits(const QLocale &locale, double value);

// Decimals that show a value of this magnitude with four significant digits, between 0 and
// 5 (the data window's decimals, so no text says more than it); -1 for 0 or no number.
int decimalsForMagnitude(double magnitude);
