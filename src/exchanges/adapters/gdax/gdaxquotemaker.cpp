#include "exchanges/adapters/gdax/gdaxquotemaker.h"

#include <QJsonValue>

#include <cmath>

namespace gdax {

bool tickerNumber(const QJsonObject &ticker, const char *key, double *value)
{
    const QJsonValue member = ticker.value(QLatin1String(key));
    if (!member.isString())
        return false;
    bool ok = false;
    const double number = member.toString().toDouble(&ok);
    // "nan" and "inf" read as numbers, but no price is either.
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

GdaxQuoteMaker::GdaxQuoteMaker(Client *client, cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_client(client)
{
}

GdaxQuoteMaker::~GdaxQuoteMaker() = default;

void GdaxQuoteMaker::onTicker(const QString &product, const QDateTime &, const TickerEvent &event)
{
    cxdata::marketdata::Quote *quote = subscribedQuote(product);
    if (!quote)
        return;
    using cxdata::marketdata::QuoteField::Ask;
    using cxdata::marketdata::QuoteField::Bid;
    using cxdata::marketdata::QuoteField::Last;

    cxdata::marketdata::QuoteFieldSet changed;
    double value = 0.0;
    if (tickerNumber(event.ticker, "price", &value))
        applyPrice(*quote, Last, value, changed);
    if (tickerNumber(event.ticker, "best_bid", &value))
        applyPrice(*quote, Bid, value, changed);
    if (tickerNumber(event.ticker, "best_ask", &value))
        applyPrice(*quote, Ask, value, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace gdax
