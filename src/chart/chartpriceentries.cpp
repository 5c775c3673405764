#include "chart/chartpriceentries.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QVariant>

#include <cmath>

#include "marketdata/candlestream.h"
#include "marketdata/ipricehistorymediator.h"
#include "marketdata/pricealertitem.h"

namespace {

// A limit above the market sells into a rise and below it buys a dip; a stop is the other
// way round. Without a usable rate there is no entry to ask for.
std::optional<cxdata::trading::OrderTicketPrefill> entryOrder(const CandleStream *stream, std::optional<double> rate,
                                                              qint32 orderType, bool sellAboveMarket)
{
    if (!rate || *rate == 0.0)
        return std::nullopt;
    cxdata::trading::OrderTicketPrefill prefill;
    prefill.symbol = stream->symbol();
    prefill.rate = *rate;
    prefill.orderType = orderType;
    const bool sell = sellAboveMarket ? *rate > stream->currentPrice() : stream->currentPrice() > *rate;
    prefill.buySell = sell ? 2 : 1;
    return prefill;
}

} // namespace

ChartPriceEntries::ChartPriceEntries(CandleStream *stream, QAbstractItemModel *priceAlerts, QObject *parent)
    : QObject(parent),
      m_stream(stream),
      m_priceAlerts(priceAlerts)
{
}

std::optional<double> ChartPriceEntries::rateOf(const QObject *menuEntry)
{
    const auto *action = qobject_cast<const QAction *>(menuEntry);
    if (!action)
        return std::nullopt;
    bool ok = false;
    const double rate = action->property("rate").toDouble(&ok);
    if (!ok || !std::isfinite(rate))
        return std::nullopt;
    return rate;
}

void ChartPriceEntries::createLimitEntry(const QObject *menuEntry)
{
    if (const auto prefill = entryOrder(m_stream, rateOf(menuEntry), 2, true))
        emit entryOrderRequested(*prefill);
}

void ChartPriceEntries::createStopEntry(const QObject *menuEntry)
{
    if (const auto prefill = entryOrder(m_stream, rateOf(menuEntry), 3, false))
        emit entryOrderRequested(*prefill);
}

void ChartPriceEntries::createAtMarketEntry(const QObject *menuEntry)
{
    cxdata::trading::OrderTicketPrefill prefill;
    prefill.symbol = m_stream->symbol();
    prefill.rate = rateOf(menuEntry).value_or(0.0);
    prefill.orderType = 1;
    prefill.buySell = 0;
    emit entryOrderRequested(prefill);
}

void ChartPriceEntries::createAlarm(const QObject *menuEntry)
{
    auto *book = dynamic_cast<IPriceAlertBook *>(m_priceAlerts);
    const double rate = rateOf(menuEntry).value_or(m_stream->currentPrice());
    // Without the alert table there is nowhere to keep it, and a price that is not a number
    // would be an alert that can never fire.
    if (!book || !std::isfinite(rate))
        return;
    // The table gives the alert its id.
    auto *item = new PriceAlertItem;
    item->symbol = m_stream->symbol();
    item->dataFeed = m_stream->dataFeed().name();
    switch (m_stream->bidAskSide()) {
    case QuotationSide::Ask: item->y1 = 4; break;
    case QuotationSide::Mid: item->y1 = 5; break;
    case QuotationSide::Last: item->y1 = 6; break;
    default: item->y1 = 3; break;
    }
    item->condition = rate > m_stream->currentPrice() ? 0 : 1;
    item->y2 = rate;
    item->y3 = rate;
    book->addAlarm(item);
}
