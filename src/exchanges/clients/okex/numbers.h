#pragma once

// OKEx writes decimal numbers as JSON strings in some answers and as JSON numbers in
// others; both are read alike, and anything else is not a number (never a silent 0).

#include <QJsonValue>

namespace okex {

// True and the value when `value` is a finite number or a string holding one.
bool decimalValue(const QJsonValue &value, double *out);

} // namespace okex
