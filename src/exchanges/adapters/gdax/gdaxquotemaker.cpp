#include "exchanges/adapters/gdax/gdaxquotemaker.h"

#include <QJsonValue>

#include "exchanges/clients/common/jsonnumber.h"

namespace gdax {

bool tickerNumber(const QJsonObject &ticker, const char *key, double *value)
{
    return cxfeed::readDecimal(ticker.value(QLatin1String(key)), value);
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
    if (tickerNumber(event.ticker, "price", &value) && value > 0.0)
        applyPrice(*quote, Last, value, changed);
    if (tickerNumber(event.ticker, "best_bid", &value))
        applyPrice(*quote, Bid, value, changed);
    if (tickerNumber(event.ticker, "best_ask", &value))
        applyPrice(*quote, Ask, value, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace gdax
