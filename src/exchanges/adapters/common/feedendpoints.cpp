/*
 * Passes the settings' Cryptowatch address to the client; an empty one leaves the client as it
 * was.
 */
#include "exchanges/adapters/common/feedendpoints.h"

#include "exchanges/clients/cryptowatch/cryptowatchqt.h"

namespace cxdata {

void applyCryptowatchEndpoint(const FeedEndpoints &endpoints, cwch::CryptowatchQt *cryptowatch)
{
    if (!endpoints.cryptowatch.isEmpty())
        cryptowatch->setBaseUrl(endpoints.cryptowatch.toString());
}

} // namespace cxdata
