#pragma once

// Quotes of the GEMINI feed: trades give the last price, the order book's best prices the
// bid and ask.

#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/clients/gemini/tradeevent.h"
#include "marketdata/bidaskupdate.h"

namespace gemq {

class GeminiQt;

class GemQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    GemQuoteMaker(GeminiQt *client, cxdata::IPriceHistoryHandler *handler, QObject *parent = nullptr);
    ~GemQuoteMaker() override;

    GeminiQt *client() const { return m_client; }

    void onTrade(const QString &symbol, const gemq::TradeEvent &event);
    void onBidAsk(const QString &symbol, const cxdata::marketdata::BidAskUpdate &update);

private:
    GeminiQt *m_client;
};

// The trade's price when it is a finite number.
bool tradePrice(const TradeEvent &event, double *price);

} // namespace gemq
