// The demo broker's description file, which a user may edit or be sent, and the broker's OLE
// dates read from the same bytes.
//
// Input: the whole input as the description (JSON); its first 8 bytes also as an OLE date.
// Promises: a description that is taken has accounts and offers with ids and positive prices,
// and a starting book of known offers with amounts and ordered times;
// an OLE date the library splits builds back to a date that splits into the same record.

#include <algorithm>
#include <cstring>

#include "fuzzcheck.h"
#include "platform/forexconnect/demobroker.h"
#include "platform/forexconnect/o2gdateutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), static_cast<int>(size));
    o2gstandin::DemoSettings settings;
    QString error;
    if (o2gstandin::parseDemoSettings(json, &settings, &error)) {
        ORVANE_FUZZ_CHECK(!settings.accounts.isEmpty() && !settings.offers.isEmpty());
        for (const auto &offer : settings.offers)
            ORVANE_FUZZ_CHECK(!offer.id.isEmpty() && offer.price > 0 && offer.pointSize > 0);
        // The starting book names what exists, and a trade closes no earlier than it opened.
        for (const auto &entry : settings.book) {
            ORVANE_FUZZ_CHECK(entry.amount > 0 && entry.closedHoursAgo >= 0
                              && entry.closedHoursAgo <= entry.openedHoursAgo && entry.openedHoursAgo <= 1000);
            ORVANE_FUZZ_CHECK(std::any_of(settings.offers.cbegin(), settings.offers.cend(),
                                          [&](const auto &offer) { return offer.id == entry.offerId; }));
        }
    } else {
        ORVANE_FUZZ_CHECK(!error.isEmpty());
    }

    double ole = 0.0;
    std::memcpy(&ole, data, std::min(size, sizeof ole));
    O2GSystemTime record;
    if (CO2GDateUtils::OleTimeToWindowsTime(ole, &record)) {
        double back = 0.0;
        ORVANE_FUZZ_CHECK(CO2GDateUtils::WindowsTimeToOleTime(&record, &back));
        O2GSystemTime again;
        ORVANE_FUZZ_CHECK(CO2GDateUtils::OleTimeToWindowsTime(back, &again));
        ORVANE_FUZZ_CHECK(std::memcmp(&record, &again, sizeof record) == 0);
    }
    return 0;
}
