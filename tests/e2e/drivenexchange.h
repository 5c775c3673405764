#pragma once

// What the in-process tests against the exchange simulator share: a fixed moment on a driven
// clock, a simulator that ticks only when the test says so, and a wait that drives the clock
// while the sockets get the real time they need.

#include <QDateTime>
#include <QtTest>

#include <functional>

#include "e2e/simulator/exchangesimulator.h"
#include "support/drivenclock.h"
#include "support/testtime.h"

namespace simtest {

// Monday 2018-01-15 10:20 UTC, and 30 seconds later.
constexpr qint64 kHour = 1516010400;
constexpr qint64 kNow = kHour + 20 * 60 + 30;

struct DrivenExchange
{
    DrivenExchange()
        : clock(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC))
        , exchange(options())
    {
    }

    static simulator::Options options()
    {
        simulator::Options o;
        o.tickMs = 0; // ticks are sent by the test, on the driven clock
        return o;
    }

    bool waitFor(const std::function<bool()> &done, int steps = 400, int stepMs = 100)
    {
        for (int i = 0; i < steps; ++i) {
            clock.advance(stepMs);
            // Sockets need real time too: a few milliseconds per driven tenth of a second.
            QTest::qWait(testsupport::scaledMs(5));
            if (done())
                return true;
        }
        return false;
    }

    // Declared first, so it goes last: the simulator and what the tests build on it read it.
    DrivenClock clock;
    simulator::ExchangeSimulator exchange;
};

} // namespace simtest
