#include "exchanges/adapters/bitfinex/bitfinexquotemaker.h"

#include <cmath>

namespace bfnx {
namespace {

// Ticker entries: [bid, bid size, ask, ask size, daily change, daily change relative, last
// price, volume, high, low].
constexpr int kBid = 0;
constexpr int kAsk = 2;
constexpr int kDailyChangeRelative = 5;
constexpr int kLastPrice = 6;

} // namespace

bool arrayNumber(const QJsonArray &values, int index, double *number)
{
    const QJsonValue value = values.at(index);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return false;
    *number = value.toDouble();
    return true;
}

BitfinexQuoteMaker::BitfinexQuoteMaker(QSharedPointer<kestal::Log> log, BitfinexApiClient *client,
                                       cxdata::IPriceHistoryHandler *handler, QObject *parent)
    : cxdata::QuoteMaker(handler, parent), m_log(std::move(log)), m_client(client)
{
}

BitfinexQuoteMaker::~BitfinexQuoteMaker() = default;

void BitfinexQuoteMaker::onTicker(const TickerEvent &ticker)
{
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::Quote *quote = subscribedQuote(ticker.symbol);
    if (!quote)
        return;
    cxdata::marketdata::QuoteFieldSet changed;
    double value = 0.0;
    if (arrayNumber(ticker.data, kLastPrice, &value))
        applyPrice(*quote, QuoteField::Last, value, changed);
    if (arrayNumber(ticker.data, kBid, &value))
        applyPrice(*quote, QuoteField::Bid, value, changed);
    if (arrayNumber(ticker.data, kAsk, &value))
        applyPrice(*quote, QuoteField::Ask, value, changed);
    // The exchange gives the change as a fraction; a result that is no finite number leaves
    // the field as it was.
    if (arrayNumber(ticker.data, kDailyChangeRelative, &value))
        applyPrice(*quote, QuoteField::ChangePercent, value * 100.0, changed);
    markRealTime(*quote, changed);
    publish(*quote, changed);
}

} // namespace bfnx
