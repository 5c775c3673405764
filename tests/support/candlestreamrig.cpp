/*
 * Sets up candle streams against a fake feed, with the bars and quotes to drive them. The rig
 * registers its feed with its mediator, and each stream it makes asks for history through that
 * mediator; loadedStream() then answers the first request by hand. Requests travel through the
 * event loop, so spin() has to run between configuring a stream and looking at what it asked.
 */
#include "support/candlestreamrig.h"

#include <QCoreApplication>


using namespace cxdata;
using namespace cxdata::marketdata;

namespace streamtest {

const QString kSymbol = QStringLiteral("BTC-USD");

SymbolAttributes exchangeAttributes()
{
    SymbolAttributes a;
    a.timeZoneId = QByteArrayLiteral("UTC");
    a.supportedSides = {QuotationSide::Bid, QuotationSide::Ask, QuotationSide::Last};
    a.pointValue = 1;
    a.priceScale = 100;
    a.dayStart = 0;
    a.weekStartDay = 7;
    a.tradesOnWeekends = true;
    return a;
}

SymbolAttributes fxcmAttributes()
{
    SymbolAttributes a;
    a.timeZoneId = QByteArrayLiteral("America/New_York");
    a.supportedSides = {QuotationSide::Bid, QuotationSide::Ask};
    a.pointValue = 1;
    a.priceScale = 10000;
    // 17 hours in milliseconds, 61200000; the flag below places that start on the previous
    // calendar day.
    a.dayStart = 17 * 3600 * 1000;
    a.dayStartsPreviousDay = true;
    a.weekStartDay = 7;
    a.tradesOnWeekends = false;
    return a;
}

TACandles makeBars(qint64 first, int n, qint64 step)
{
    TACandles bars;
    bars.reserve(n);
    // Bar 2, for example, opens at 101.5, closes at 102 and spans 101 to 103.
    for (int i = 0; i < n; ++i) {
        TACandle bar;
        bar.open = 100.0 + i - 0.5;
        bar.high = 100.0 + i + 1.0;
        bar.low = 100.0 + i - 1.0;
        bar.close = 100.0 + i;
        bar.volume = 10.0;
        bar.timestamp = double(first + i * step);
        bars.append(bar);
    }
    return bars;
}

PriceUpdate quote(qint64 time, double bid, QuoteDelayStatus status, const QString &symbol)
{
    return PriceUpdate(symbol, bid, bid + 0.5, 1.0, time, status);
}

void spin()
{
    // Work handled in one pass may post more, which the next passes pick up.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

CandleStreamRig::CandleStreamRig(const fx::DataFeed &feedName, const SymbolAttributes &attributes, bool knowSymbol)
    : feed(feedName)
{
    mediator.registerHandler(&feed, feed.feed());
    if (knowSymbol)
        feed.setSymbolAttributes(kSymbol, attributes);
}

CandleStream::BarCountSource CandleStreamRig::barCounts()
{
    // The lambda captures nothing, so a stream may keep it without depending on the rig.
    return [](DataIntervalType unit) {
        switch (unit) {
        case DataIntervalType::Minute: return 300;
        case DataIntervalType::Hour: return 120;
        default: return 0;
        }
    };
}

std::unique_ptr<CandleStream> CandleStreamRig::newStream()
{
    // The stream gets the address of this rig's mediator, so the rig has to outlive it.
    return std::make_unique<CandleStream>(&mediator, barCounts());
}

std::unique_ptr<CandleStream> CandleStreamRig::loadedStream(const TACandles &bars, const QString &interval,
                                                            double lastBarTime, double lastBarVolume,
                                                            const DataRange &range)
{
    auto stream = newStream();
    stream->setDataRange(range);
    stream->setInterval(interval);
    stream->setChartSymbol(fx::ChartSymbol(kSymbol, feed.feed()));
    spin();
    // Range, interval and symbol are all set before the loop turns, and together they must leave
    // exactly one request pending; none or several give nullptr.
    if (feed.pendingRequestIds().size() != 1)
        return nullptr;
    PriceHistoryResponse response;
    // The answer must carry the pending request's own id to be matched with it.
    response.requestId = feed.pendingRequestIds().constFirst();
    response.samples = bars;
    response.lastBarTime = lastBarTime;
    response.lastBarVolume = lastBarVolume;
    feed.finishRequest(response);
    return stream;
}

} // namespace streamtest
