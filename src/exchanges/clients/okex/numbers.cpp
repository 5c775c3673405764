/*
 * Reads a finite decimal from a JSON number or string, leaving the output untouched on failure.
 */
#include "exchanges/clients/okex/numbers.h"

#include <QString>

#include <cmath>

namespace okex {

bool decimalValue(const QJsonValue &value, double *out)
{
    double number = 0.0;
    bool ok = false;
    if (value.isDouble()) {
        number = value.toDouble();
        ok = true;
    } else if (value.isString()) {
        number = value.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        return false;
    *out = number;
    return true;
}

} // namespace okex
