#pragma once

// Quotes of the GDAX feed: every ticker of a product whose quotes somebody follows updates
// its last price, best bid and best ask.

#include <QDateTime>

#include "exchanges/adapters/common/quotemaker.h"
#include "exchanges/clients/gdax/tickerevent.h"

namespace gdax {

class Client;

class GdaxQuoteMaker : public cxdata::QuoteMaker
{
    Q_OBJECT

public:
    GdaxQuoteMaker(Client *client, cxdata::IPriceHistoryHandler *handler, QObject *parent = nullptr);
    ~GdaxQuoteMaker() override;

    Client *client() const { return m_client; }

    // An update goes out for every ticker of a followed product, also when nothing changed.
    void onTicker(const QString &product, const QDateTime &time, const gdax::TickerEvent &event);

private:
    Client *m_client;
};

} // namespace gdax
