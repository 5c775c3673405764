// The demo broker's description file, which a user may edit or be sent, the broker's OLE
// dates and the requests of the demo's control, read from the same bytes.
//
// Input: the whole input as the description (JSON) and as a control request's target; its
// first 8 bytes also as an OLE date.
// Promises: a description that is taken has accounts and at most 100 offers with ids and
// positive prices, a starting book of known offers with amounts and ordered times, and a clock
// offset within a hundred years that does not put the demo's clock before the start; its walk gives every offer a finite bid and an ask not below
// it at the start, an hour and a week on, now and at the demo's own clock;
// a control request is refused with a reason and a 4xx status, or taken with one-line texts
// of at most 200 bytes and a pause of at most an hour;
// an OLE date the library splits builds back to a date that splits into the same record.

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
        ORVANE_FUZZ_CHECK(!settings.accounts.isEmpty() && !settings.offers.isEmpty()
                          && settings.offers.size() <= o2gstandin::kDemoMaxOffers);
        for (const auto &offer : settings.offers)
            ORVANE_FUZZ_CHECK(!offer.id.isEmpty() && offer.price > 0 && offer.pointSize > 0);
        // The starting book names what exists, and a trade closes no earlier than it opened.
        for (const auto &entry : settings.book) {
            ORVANE_FUZZ_CHECK(entry.amount > 0 && entry.closedHoursAgo >= 0
                              && entry.closedHoursAgo <= entry.openedHoursAgo && entry.openedHoursAgo <= 1000);
            ORVANE_FUZZ_CHECK(std::any_of(settings.offers.cbegin(), settings.offers.cend(),
                                          [&](const auto &offer) { return offer.id == entry.offerId; }));
        }
        ORVANE_FUZZ_CHECK(std::llabs(settings.clockOffsetMs) <= 100 * 36525LL * 864000LL);
        const o2gstandin::DemoBroker walk(settings, false);
        const qint64 start = settings.startMs;
        ORVANE_FUZZ_CHECK(walk.clockMs() >= start);
        for (const qint64 at : {start, start + 3600000LL, start + 7 * 86400000LL, QDateTime::currentMSecsSinceEpoch(),
                                walk.clockMs()}) {
            for (const auto &offer : settings.offers) {
                const double bid = walk.bidAt(offer.id, at);
                const double ask = walk.askAt(offer.id, at);
                ORVANE_FUZZ_CHECK(std::isfinite(bid) && std::isfinite(ask) && ask >= bid);
            }
        }
    } else {
        ORVANE_FUZZ_CHECK(!error.isEmpty());
    }

    const o2gstandin::DemoControlRequest control = o2gstandin::parseDemoControl("GET", json);
    if (control.kind == o2gstandin::DemoControlRequest::Invalid) {
        ORVANE_FUZZ_CHECK(!control.error.isEmpty() && control.status >= 400 && control.status < 500);
    } else {
        ORVANE_FUZZ_CHECK(control.status == 200 && control.ms >= 0 && control.ms <= o2gstandin::kDemoControlMaxMs);
        for (const QByteArray &text : {control.text, control.account}) {
            ORVANE_FUZZ_CHECK(text.size() <= o2gstandin::kDemoControlMaxText && !text.contains('\n')
                              && !text.contains('\r'));
        }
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
