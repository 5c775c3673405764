/*
 * Makes alert ids from random UUIDs, dropping the enclosing braces and the hyphens: 38 characters
 * become 32.
 */
#include "marketdata/pricealertitem.h"

#include <QStringList>
#include <QUuid>

PriceAlertId createPriceAlertId()
{
    const QString text = QUuid::createUuid().toString();
    return text.mid(1, text.size() - 2).split(QLatin1Char('-')).join(QString()).toLatin1();
}

IPriceAlertBook::~IPriceAlertBook() = default;
