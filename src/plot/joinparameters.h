#pragma once

// Lists of numbers in titles (a study's parameters, the measure tracker): the separator must
// not be the locale's decimal point, or "1,5, 2" could not be read back.

#include <QChar>
#include <QStringList>

class QLocale;

// "; " between the texts when the locale's decimal point is a comma, else ", ".
QString joinParameters(const QStringList &texts, const QLocale &locale);
// ';' when the locale's decimal point is a comma, else ','.
QChar parameterSeparator(const QLocale &locale);
