#pragma once

// The addresses of one exchange feed that the settings file may replace. The composition
// root reads them under the keys its feed table names and hands them to the feed's handler,
// which knows which of its clients each one reaches; an empty value keeps the client's public
// default. Every feed reads the shared Cryptowatch address.

#include <QString>
#include <QUrl>

#include <optional>

namespace cwch {
class CryptowatchQt;
}

namespace cxdata {

struct FeedEndpoints
{
    QUrl rest;        // the REST base address
    QUrl webSocket;   // the stream's address
    QUrl cryptowatch; // Cryptowatch's base address
    // A Pusher feed's application key and cluster as the settings give them (an empty value
    // counts as given), and a whole ws:// or wss:// address of the Pusher service.
    std::optional<QString> pusherKey;
    std::optional<QString> pusherCluster;
    QUrl pusherAddress;
};

// Sets the Cryptowatch client's address when the settings gave one.
void applyCryptowatchEndpoint(const FeedEndpoints &endpoints, cwch::CryptowatchQt *cryptowatch);

} // namespace cxdata
