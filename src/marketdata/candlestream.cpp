#include "marketdata/candlestream.h"
#include "marketdata/delaystatustext.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "marketdata/ipricehistorymediator.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/timeframes.h"

using cxdata::marketdata::BarPeriod;
using cxdata::marketdata::DataIntervalType;
using cxdata::marketdata::DataRange;
using cxdata::marketdata::delayStatusSourceText;
using cxdata::marketdata::OpenPriceCandlesMode;
using cxdata::marketdata::PriceUpdate;
using cxdata::marketdata::PriceUpdateReason;
using cxdata::marketdata::QuoteDelayStatus;
using cxdata::marketdata::SymbolAttributes;
using cxdata::marketdata::TradingSchedule;

namespace {

// Times reach the stream as doubles from feeds and history answers. Converting one that is
// not a number or lies beyond the 64-bit range to an integer is undefined, so every
// conversion asks here first.
bool toMs(double time, qint64 *ms)
{
    // 2^63 itself is out of range; -2^63 is the smallest 64-bit value.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(time >= -kLimit && time < kLimit))
        return false;
    *ms = qint64(time);
    return true;
}

QDateTime utcFromMs(double time)
{
    qint64 ms = 0;
    return toMs(time, &ms) ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

} // namespace

CandleStream::CandleStream(cxdata::IPriceHistoryMediator *mediator, QObject *parent)
    : CandleStream(mediator, BarCountSource(), parent)
{
}

CandleStream::CandleStream(cxdata::IPriceHistoryMediator *mediator, BarCountSource barCounts, QObject *parent)
    : QObject(parent), m_mediator(mediator), m_barCounts(std::move(barCounts))
{
    cxdata::registerMarketDataMetaTypes();
    cxdata::marketdata::registerDataRangeMetaType();

    m_oneBar.append(TACandle());
    m_series = new BarSeries(this);

    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(0);
    connect(m_reloadTimer, &QTimer::timeout, this, &CandleStream::reloadDataNow);

    connect(this, &CandleStream::intervalChanged, this, &CandleStream::reloadData);
    connect(this, &CandleStream::symbolChanged, this, &CandleStream::loadData);
    connect(this, &CandleStream::dataFeedChanged, this, &CandleStream::loadData);
    connect(this, &CandleStream::bidAskSideChanged, this, &CandleStream::reloadData);
    connect(this, &CandleStream::showWeekendDataChanged, this, &CandleStream::reloadData);

    connectMediator();
}

CandleStream::~CandleStream()
{
    if (!m_mediator)
        return;
    if (!m_pendingRequestIds.isEmpty())
        m_mediator->cancelRequest(m_pendingRequestIds.constFirst());
    if (!m_dataFeed.isEmpty() && !m_symbol.isEmpty())
        m_mediator->unsubscribePrices(m_dataFeed, m_symbol);
}

void CandleStream::connectMediator()
{
    if (!m_mediator)
        return;
    // The mediator carries every feed's signals; the stream filters for its own.
    connect(m_mediator, &cxdata::IPriceHistoryMediator::chartSessionStateChanged, this,
            &CandleStream::onChartSessionStateChanged);
    connect(m_mediator, &cxdata::IPriceHistoryMediator::symbolListLoaded, this, &CandleStream::onSymbolListLoaded);
    connect(m_mediator, &cxdata::IPriceHistoryMediator::requestFinished, this, &CandleStream::onRequestFinished);
    connect(m_mediator, &cxdata::IPriceHistoryMediator::requestFailed, this, &CandleStream::onRequestFailed);
    // Live prices in batches: a feed's batch is taken in one step and notifies the series once.
    connect(m_mediator, &cxdata::IPriceHistoryMediator::pricesUpdated, this, &CandleStream::onPricesUpdated);
}

// --- properties

void CandleStream::setDataFeed(fx::DataFeed arg)
{
    if (arg == m_dataFeed)
        return;
    const fx::DataFeed oldFeed = m_dataFeed;
    m_dataFeed = arg;
    if (!m_settingChartSymbol)
        moveSubscription(oldFeed, m_symbol);
    if (m_mediator) {
        m_openPriceCandlesMode = m_mediator->isBrokerFeed(arg) ? OpenPriceCandlesMode::PreviousClose
                                                               : OpenPriceCandlesMode::FirstPrice;
    }
    emit dataFeedChanged(m_dataFeed);
    emit chartSymbolChanged(chartSymbol());
}

void CandleStream::setSymbol(QString arg)
{
    if (arg == m_symbol)
        return;
    const QString oldSymbol = m_symbol;
    m_symbol = arg;
    if (!m_settingChartSymbol)
        moveSubscription(m_dataFeed, oldSymbol);
    if (!m_symbolName.isEmpty()) {
        m_symbolName.clear();
        emit symbolNameChanged(m_symbolName);
    }
    emit symbolChanged(m_symbol);
    emit chartSymbolChanged(chartSymbol());
}

void CandleStream::setChartSymbol(fx::ChartSymbol arg)
{
    // Feed and symbol change together: set one at a time, the stream would for a moment hold
    // the old symbol on the new feed, and that feed would subscribe and unsubscribe a symbol
    // of another exchange on its socket.
    const fx::DataFeed oldFeed = m_dataFeed;
    const QString oldSymbol = m_symbol;
    m_settingChartSymbol = true;
    setDataFeed(arg.dataFeed);
    setSymbol(arg.symbol);
    m_settingChartSymbol = false;
    moveSubscription(oldFeed, oldSymbol);
}

void CandleStream::moveSubscription(const fx::DataFeed &oldFeed, const QString &oldSymbol)
{
    if (!m_mediator || (oldFeed == m_dataFeed && oldSymbol == m_symbol))
        return;
    // Only real subscriptions are made, so every unsubscribe matches one.
    if (!oldFeed.isEmpty() && !oldSymbol.isEmpty())
        m_mediator->unsubscribePrices(oldFeed, oldSymbol);
    if (!m_dataFeed.isEmpty() && !m_symbol.isEmpty())
        m_mediator->subscribePrices(m_dataFeed, m_symbol);
}

void CandleStream::setSymbolName(QString arg)
{
    if (arg == m_symbolName)
        return;
    m_symbolName = arg;
    emit symbolNameChanged(m_symbolName);
}

void CandleStream::setInterval(QString arg)
{
    if (arg == m_interval)
        return;
    m_interval = arg;
    DataIntervalType unit = DataIntervalType::NotSet;
    int count = 0;
    if (cxdata::marketdata::parseInterval(arg, &unit, &count)) {
        m_barUnit = unit;
        m_barCount = count;
        if (unit != m_timeFrameUnit) {
            m_timeFrameUnit = unit;
            emit timeFrameUnitChanged(unit);
        }
    }
    m_lastBarTime = 0.0;
    m_volume.setInterval(arg);
    refreshLastBarEnd();
    emit intervalChanged(m_interval);
}

void CandleStream::setDataRange(cxdata::marketdata::DataRange dataRange)
{
    if (dataRange == m_dataRange)
        return;
    m_dataRange = dataRange;
    emit dataRangeChanged(m_dataRange);
}

void CandleStream::setDisplayDigits(int arg)
{
    if (arg == m_displayDigits)
        return;
    m_displayDigits = arg;
    emit displayDigitsChanged(arg);
}

void CandleStream::setPointSize(double arg)
{
    if (arg == m_pointSize)
        return;
    m_pointSize = arg;
    emit pointSizeChanged(arg);
}

void CandleStream::setShowWeekendData(bool arg)
{
    if (arg == m_showWeekendData)
        return;
    m_showWeekendData = arg;
    emit showWeekendDataChanged(arg);
}

void CandleStream::setDataStatusText(QString dataStatusText)
{
    if (dataStatusText == m_dataStatusText)
        return;
    m_dataStatusText = dataStatusText;
    emit dataStatusTextChanged(m_dataStatusText);
}

void CandleStream::setBidAskSide(QuotationSide side)
{
    if (side == m_bidAskSide)
        return;
    m_bidAskSide = side;
    emit bidAskSideChanged(side);
}

void CandleStream::setOpenPriceCandlesMode(cxdata::marketdata::OpenPriceCandlesMode mode)
{
    if (mode == m_openPriceCandlesMode)
        return;
    m_openPriceCandlesMode = mode;
    emit openPriceCandlesModeChanged(mode);
}

void CandleStream::setMaximumBars(int bars)
{
    m_maximumBars = std::max(1, bars);
}

QDateTime CandleStream::lastBarCloseTime() const
{
    return m_lastBarEnd != 0 ? QDateTime::fromMSecsSinceEpoch(m_lastBarEnd, Qt::UTC) : QDateTime();
}

// --- loading

void CandleStream::loadData()
{
    updateOfferID();
    m_queuedPrices.clear();
    reloadData();
}

void CandleStream::onChartSessionStateChanged(const fx::DataFeed &dataFeed, cxdata::session::ChartSessionState status)
{
    if (dataFeed == m_dataFeed && status == cxdata::session::ChartSessionState::Connected)
        loadData();
}

void CandleStream::onSymbolListLoaded(const fx::DataFeed &dataFeed)
{
    // A symbol the feed knows loads when the feed connects; only one it did not know (or
    // could not know yet) is looked up again, so loaded charts keep their bars.
    if (dataFeed == m_dataFeed && !m_attributesValid)
        loadData();
}

void CandleStream::updateOfferID()
{
    SymbolAttributes attributes;
    m_attributesValid = m_mediator && !m_dataFeed.isEmpty() && !m_symbol.isEmpty()
                        && m_mediator->getSymbolAttributes(m_dataFeed, m_symbol, attributes);
    if (!m_attributesValid) {
        // Another symbol's tick size says nothing about this one's prices.
        m_priceDigits.setTickSize(0.0);
        return;
    }

    TradingSchedule schedule = m_schedule;
    bool zoneChanged = false;
    if (attributes.timeZoneId != m_attributes.timeZoneId) {
        // The schedule turns an id that names no zone into UTC.
        const TradingSchedule reported(attributes.timeZoneId, 0, 0);
        if (reported.zoneId() != m_schedule.zoneId()) {
            schedule.setZone(reported.zone());
            zoneChanged = true;
        }
    }
    const int offset = attributes.tradingDayOffsetSeconds();
    const int weekStartDay = attributes.weekStartDay == 7 ? 0 : attributes.weekStartDay;
    schedule.setDayStartOffset(offset);
    schedule.setWeekStartDay(weekStartDay);
    if (zoneChanged || schedule.dayStartOffset() != m_schedule.dayStartOffset()
        || schedule.weekStartDay() != m_schedule.weekStartDay()) {
        m_schedule = schedule;
        refreshLastBarEnd();
    }

    // A point size that is zero, negative or not a number would divide distances into
    // nonsense: the previous size stays.
    const double pointSize = attributes.pointSize();
    if (std::isfinite(pointSize) && pointSize > 0.0)
        setPointSize(pointSize);
    // The digits follow the tick size (and the prices, once they come); a tick size that
    // gives none leaves the digits to the prices.
    m_priceDigits.setTickSize(attributes.minimumMove());
    refreshDisplayDigits();

    m_attributes = attributes;
    emit symbolAttributesLoaded(m_attributes);
}

void CandleStream::reloadData()
{
    if (m_mediator && !m_pendingRequestIds.isEmpty())
        m_mediator->cancelRequest(m_pendingRequestIds.constFirst());
    // A pending request for older bars is cancelled and forgotten as well, so that loading
    // older bars of the new series is never blocked by it.
    if (!m_olderDataRequestId.isEmpty()) {
        if (m_mediator && m_pendingRequestIds.contains(m_olderDataRequestId)
            && m_pendingRequestIds.constFirst() != m_olderDataRequestId)
            m_mediator->cancelRequest(m_olderDataRequestId);
        m_olderDataRequestId.clear();
    }
    m_lastBarTime = 0.0;
    m_gapRequestQueued = false;
    clearSamples();
    m_pendingRequestIds.clear();
    m_historyError.clear();
    setDelayStatus(QuoteDelayStatus::None);
    if (!m_dataFeed.isEmpty() && !m_interval.isEmpty() && !m_symbol.isEmpty())
        m_reloadTimer->start();
}

void CandleStream::reloadDataNow()
{
    m_reloadTimer->stop();
    if (!m_mediator || !m_attributesValid || m_interval.isEmpty()) {
        reportUnknownSymbol();
        stopQueueingUnlessLoading();
        return;
    }
    const cxdata::PriceHistoryRequest request = buildRequest();
    const QString id = sendRequest(request);
    if (id.isEmpty())
        stopQueueingUnlessLoading();
    else if (!request.lastDate.isValid())
        m_queueLivePrices = true;
}

cxdata::PriceHistoryRequest CandleStream::buildRequest() const
{
    cxdata::PriceHistoryRequest request;
    request.symbol = m_symbol;
    request.interval = m_interval;
    if (m_dataRange.firstDate.isValid())
        request.firstDate = m_dataRange.firstDate;
    if (m_dataRange.lastDate.isValid())
        request.lastDate = m_dataRange.lastDate;
    request.count = m_barCounts ? m_barCounts(m_timeFrameUnit) : 0;
    request.includeWeekends = m_showWeekendData;
    request.openPriceCandlesMode = m_openPriceCandlesMode;
    request.side = m_bidAskSide;
    return request;
}

QString CandleStream::sendRequest(const cxdata::PriceHistoryRequest &request)
{
    if (!m_mediator)
        return QString();
    const QString id = m_mediator->requestPriceHistory(m_dataFeed, request);
    if (!id.isEmpty())
        m_pendingRequestIds.append(id);
    return id;
}

void CandleStream::reportUnknownSymbol()
{
    // A feed that is ready and has no attributes for the symbol does not know it: nothing
    // would ever load, so the chart says why instead of waiting.
    if (!m_mediator || m_attributesValid || m_dataFeed.isEmpty() || m_symbol.isEmpty()
        || !m_mediator->isSymbolListLoaded(m_dataFeed))
        return;
    m_historyError = tr("%1 does not know the symbol %2").arg(m_dataFeed.name(), m_symbol);
    qWarning("%s", qPrintable(m_historyError));
    setDataStatusText(m_historyError);
    emit unknownSymbol(m_historyError);
}

bool CandleStream::feedAcceptsRequests() const
{
    return m_mediator && m_attributesValid
           && m_mediator->chartSessionState(m_dataFeed) == cxdata::session::ChartSessionState::Connected;
}

void CandleStream::stopQueueingUnlessLoading()
{
    for (const QString &id : qAsConst(m_pendingRequestIds)) {
        if (id != m_olderDataRequestId)
            return; // a load is still on its way and will apply the held-back prices
    }
    m_queueLivePrices = false;
    playQueuedPriceUpdates();
    m_queuedPrices.clear();
}

// --- answers

void CandleStream::onRequestFinished(const cxdata::PriceHistoryResponse &response)
{
    const int index = m_pendingRequestIds.indexOf(response.requestId);
    if (index < 0)
        return;
    m_pendingRequestIds.removeAt(index);
    if (!response.continuationId.isEmpty())
        m_pendingRequestIds.append(response.continuationId);

    if (response.requestId == m_olderDataRequestId) {
        // Only the first bar again: the feed has nothing older. The id stays set so that the
        // chart stops asking until it cancels.
        if (response.continuationId.isEmpty() && response.samples.size() == 1 && !bars().isEmpty()
            && response.samples.timestamp.constFirst() == bars().timestamp.constFirst())
            return;
        m_olderDataRequestId = response.continuationId;
    }

    if (addSamples(response.samples, response.lastBarTime, response.lastBarVolume)) {
        m_lastHistoryBarTime = utcFromMs(bars().timestamp.constLast());
        if (response.delayStatus != m_delayStatus)
            setDelayStatus(response.delayStatus);
    }
    // An answer without bars merges nothing, so nothing released the held-back prices.
    if (m_queueLivePrices)
        stopQueueingUnlessLoading();
}

void CandleStream::onRequestFailed(const QString &requestId, const QString &error)
{
    if (!m_pendingRequestIds.removeOne(requestId))
        return;
    if (requestId == m_olderDataRequestId)
        m_olderDataRequestId.clear();
    // Without this the chart would just stay empty: the feed's own words reach the data
    // status and the log, until the next reload clears them.
    m_historyError = error.isEmpty() ? tr("no reason given") : error;
    qWarning("History of %s %s from %s failed: %s", qPrintable(m_symbol), qPrintable(m_interval),
             qPrintable(m_dataFeed.name()), qPrintable(m_historyError));
    setDataStatusText(tr("History from %1 failed: %2").arg(m_dataFeed.name(), m_historyError));
    if (m_queueLivePrices)
        stopQueueingUnlessLoading();
}

bool CandleStream::addSamples(const TACandles &samples, double lastBarTime, double lastBarVolume)
{
    if (samples.isEmpty())
        return false;
    const bool wasEmpty = bars().isEmpty();
    const double previousLast = wasEmpty ? 0.0 : bars().timestamp.constLast();
    const double firstIncoming = samples.timestamp.constFirst();
    const double lastIncoming = samples.timestamp.constLast();

    notePrices(samples);

    const bool hasFirst = m_dataRange.firstDate.isValid();
    const bool hasLast = m_dataRange.lastDate.isValid();
    const double first = hasFirst ? double(m_dataRange.firstDate.toMSecsSinceEpoch()) : 0.0;
    const double last = hasLast ? double(m_dataRange.lastDate.toMSecsSinceEpoch()) : 0.0;
    TACandles &edit = m_series->beginChange();
    const int sizeBefore = edit.size();
    bool atEnd = false;
    if (m_dataRange.isFixed() && hasFirst && hasLast)
        atEnd = edit.mergeBetween(samples, first, last);
    else if (m_dataRange.isFixed() && hasFirst)
        atEnd = edit.mergeFrom(samples, first);
    else if (hasLast)
        atEnd = edit.mergeUntil(samples, last);
    else
        atEnd = edit.merge(samples);

    // Trimmed in one operation: the newest bars stay.
    const bool trimmed = edit.size() > m_maximumBars;
    if (trimmed)
        edit.removeRange(0, edit.size() - m_maximumBars);
    BarSeries::Change change = BarSeries::Change::Merged;
    if (wasEmpty)
        change = BarSeries::Change::Reset;
    else if (atEnd && !trimmed && edit.size() > sizeBefore)
        change = BarSeries::Change::Appended;
    m_series->endChange(change);
    refreshLastBarEnd();

    // The live bar restarts from the last bar unless the incoming bars were cut away by the
    // cap, or they all lie before the last bar (older bars): their last-price time and
    // volume belong to an old bar and would spoil the live bar's volume.
    const bool cutAway = !wasEmpty && !bars().isEmpty() && bars().timestamp.constFirst() > firstIncoming;
    const bool reachesEnd = wasEmpty || lastIncoming >= previousLast;
    if (!bars().isEmpty() && !cutAway && reachesEnd) {
        restartLiveBar(lastBarTime, lastBarVolume);
        playQueuedPriceUpdates();
        m_queueLivePrices = false;
    }

    emit samplesChanged(PriceUpdateReason::BarsAdded);
    if (wasEmpty)
        emit samplesLoaded();
    return !bars().isEmpty() && bars().timestamp.constLast() == lastIncoming;
}

void CandleStream::restartLiveBar(double lastBarTime, double lastBarVolume)
{
    const int i = bars().size() - 1;
    m_lastBarTime = bars().timestamp.at(i);
    m_currentOpen = bars().open.at(i);
    m_currentHigh = bars().high.at(i);
    m_currentLow = bars().low.at(i);
    // An answer without a usable time of its latest price starts the minute volume afresh.
    qint64 priceTime = 0;
    if (!toMs(lastBarTime, &priceTime))
        priceTime = 0;
    m_volume.reset(priceTime, lastBarVolume, bars().volume.at(i));
}

void CandleStream::refreshLastBarEnd()
{
    qint64 lastBarTime = 0;
    if (bars().isEmpty() || !toMs(bars().timestamp.constLast(), &lastBarTime)) {
        m_lastBarStart = 0;
        m_lastBarEnd = 0;
        return;
    }
    const BarPeriod period = cxdata::marketdata::getBarPeriod(lastBarTime, m_barUnit, m_barCount, m_schedule);
    m_lastBarStart = period.start;
    m_lastBarEnd = period.isNull() ? 0 : period.end;
}

void CandleStream::notePrices(const TACandles &bars)
{
    m_priceDigits.addPrices(bars.open);
    m_priceDigits.addPrices(bars.high);
    m_priceDigits.addPrices(bars.low);
    m_priceDigits.addPrices(bars.close);
    refreshDisplayDigits();
    shareDigits();
}

void CandleStream::notePrice(double price)
{
    m_priceDigits.addPrice(price);
    refreshDisplayDigits();
    shareDigits();
}

void CandleStream::shareDigits()
{
    // Only from here, where the rule has seen prices of this symbol alone (the attributes of a
    // new symbol come before the old one's prices are cleared), and only when they differ from
    // what was told last: a live price mostly changes nothing.
    const int digits = m_priceDigits.digits();
    if (!m_mediator || digits < 0 || m_symbol.isEmpty() || m_dataFeed.isEmpty())
        return;
    if (digits == m_sharedDigits && m_symbol == m_sharedSymbol && m_dataFeed == m_sharedFeed)
        return;
    m_sharedDigits = digits;
    m_sharedSymbol = m_symbol;
    m_sharedFeed = m_dataFeed;
    m_mediator->notePriceDigits(m_dataFeed, m_symbol, digits);
}

void CandleStream::refreshDisplayDigits()
{
    const int digits = m_priceDigits.digits();
    if (digits >= 0)
        setDisplayDigits(digits);
}

void CandleStream::clearSamples()
{
    // The digits stay until the next prices say otherwise: an empty chart between two loads
    // of one symbol does not flip them back and forth.
    m_priceDigits.clearPrices();
    m_lastBarStart = 0;
    m_lastBarEnd = 0;
    if (m_series->isEmpty())
        return;
    m_series->reset(TACandles());
    emit samplesReset();
}

// --- live prices

void CandleStream::onPriceUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::PriceUpdate &priceUpdate)
{
    if (priceUpdate.symbol != m_symbol || dataFeed != m_dataFeed)
        return;
    if (m_queueLivePrices) {
        m_queuedPrices.append(priceUpdate);
        return;
    }
    double price = 0.0;
    if (!priceForSide(priceUpdate, &price))
        return;
    if (changed(price, priceUpdate.volume, double(priceUpdate.timestamp))
        && priceUpdate.delayStatus != m_delayStatus)
        setDelayStatus(priceUpdate.delayStatus);
}

void CandleStream::onPricesUpdated(const fx::DataFeed &dataFeed, const QVector<PriceUpdate> &priceUpdates)
{
    if (dataFeed != m_dataFeed)
        return;
    if (m_queueLivePrices) {
        for (const PriceUpdate &update : priceUpdates) {
            if (update.symbol == m_symbol)
                m_queuedPrices.append(update);
        }
        return;
    }
    applyPrices(priceUpdates);
}

void CandleStream::applyPrices(const QVector<PriceUpdate> &updates)
{
    const bool outer = !m_batching;
    m_batching = true;
    bool accepted = false;
    QuoteDelayStatus status = m_delayStatus;
    for (const PriceUpdate &update : updates) {
        if (update.symbol != m_symbol)
            continue;
        double price = 0.0;
        if (!priceForSide(update, &price))
            continue;
        if (changed(price, update.volume, double(update.timestamp))) {
            accepted = true;
            status = update.delayStatus;
        }
    }
    if (outer) {
        m_batching = false;
        flushLastBar();
    }
    if (accepted && status != m_delayStatus)
        setDelayStatus(status);
}

void CandleStream::flushLastBar()
{
    if (!m_lastBarPending)
        return;
    m_lastBarPending = false;
    m_series->setLastBar(m_currentOpen, m_currentHigh, m_currentLow, m_currentPrice, m_lastBarVolume);
    emit samplesChanged(PriceUpdateReason::LastBarUpdated);
}

bool CandleStream::priceForSide(const cxdata::marketdata::PriceUpdate &update, double *price) const
{
    switch (m_bidAskSide) {
    case QuotationSide::Bid:
        *price = update.bid;
        return update.hasBidAsk;
    case QuotationSide::Ask:
        *price = update.ask;
        return update.hasBidAsk;
    case QuotationSide::Mid:
        *price = (update.bid + update.ask) * 0.5;
        return update.hasBidAsk;
    case QuotationSide::Last:
        *price = update.bid;
        return update.hasLast;
    }
    return false;
}

bool CandleStream::changed(double price, double volume, double timestamp)
{
    qint64 time = 0;
    if (!toMs(timestamp, &time))
        return false;
    // The cheap refusals first: a time older than the live bar goes before any calendar
    // arithmetic is done on it.
    if (bars().isEmpty() || timestamp < m_lastBarTime)
        return false;
    if (!m_showWeekendData && !m_attributes.tradesOnWeekends
        && cxdata::marketdata::isWeekendTime(m_schedule.toExchangeTime(time), m_schedule))
        return false;
    if (!m_dataRange.admits(time))
        return false;

    // Most prices fall into the last bar: its period is known, and bars never overlap.
    const double lastBarTime = bars().timestamp.constLast();
    if (m_lastBarEnd != 0 && double(m_lastBarStart) == lastBarTime && time >= m_lastBarStart
        && time < m_lastBarEnd) {
        updateLastBar(price, volume, timestamp);
        return true;
    }

    const qint64 openTime = cxdata::marketdata::getBarOpenTime(time, m_barUnit, m_barCount, m_schedule);
    // No bar holds the price (ticks, an interval that did not parse): nothing to update,
    // and nothing a reload could fill in.
    if (openTime == 0)
        return false;
    if (double(openTime) == lastBarTime) {
        updateLastBar(price, volume, timestamp);
        return true;
    }
    if (m_lastBarEnd != 0 && openTime == m_lastBarEnd) {
        appendNewBar(price, double(openTime), timestamp, volume);
        return true;
    }
    scheduleGapRequest();
    return false;
}

void CandleStream::updateLastBar(double price, double volume, double timestamp)
{
    qint64 time = 0;
    if (!toMs(timestamp, &time))
        return;
    notePrice(price);
    m_currentPrice = price;
    if (m_currentOpen == 0.0)
        m_currentOpen = price;
    if (price < m_currentLow || m_currentLow == 0.0)
        m_currentLow = price;
    if (price > m_currentHigh || m_currentHigh == 0.0)
        m_currentHigh = price;

    m_lastBarVolume = m_volume.add(time, volume);
    m_lastBarPending = true;
    if (!m_batching)
        flushLastBar();
}

void CandleStream::appendNewBar(double price, double ts, double lastBarTime, double lastBarVolume)
{
    // The old bar's last values of this batch go out before it closes: readers see it final.
    flushLastBar();
    const double open = m_openPriceCandlesMode == OpenPriceCandlesMode::PreviousClose
                            ? bars().close.constLast()
                            : price;
    // One reusable single-bar series: a new bar costs no allocation of its own.
    m_oneBar.open[0] = open;
    m_oneBar.high[0] = std::max(open, price);
    m_oneBar.low[0] = std::min(open, price);
    m_oneBar.close[0] = price;
    m_oneBar.volume[0] = lastBarVolume;
    m_oneBar.openInterest[0] = 0.0;
    m_oneBar.timestamp[0] = ts;
    m_currentPrice = price;
    addSamples(m_oneBar, lastBarTime, lastBarVolume);
}

void CandleStream::playQueuedPriceUpdates()
{
    if (m_replaying || m_queuedPrices.isEmpty())
        return;
    m_replaying = true;
    QVector<PriceUpdate> queue;
    queue.swap(m_queuedPrices);
    // The held-back prices are one batch: one write of the last bar, not one per price.
    applyPrices(queue);
    m_replaying = false;
}

// --- gaps and older bars

void CandleStream::scheduleGapRequest()
{
    // A burst of prices beyond the gap asks once.
    if (m_gapRequestQueued)
        return;
    m_gapRequestQueued = true;
    // A reload before the next turn takes the request back: it loads everything anyway.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_gapRequestQueued)
                slotQueueRequest();
        },
        Qt::QueuedConnection);
}

void CandleStream::slotQueueRequest()
{
    m_gapRequestQueued = false;
    if (!feedAcceptsRequests())
        return;
    const int n = bars().size();
    if (n < 3) {
        reloadDataSince(QDateTime(), QDateTime());
        return;
    }
    reloadDataSince(utcFromMs(bars().timestamp.at(n - 2)),
                    m_dataRange.lastDate.isValid() ? m_dataRange.lastDate : QDateTime());
}

void CandleStream::reloadDataSince(const QDateTime &dateFrom, const QDateTime &dateTo)
{
    if (!feedAcceptsRequests())
        return;
    cxdata::PriceHistoryRequest request = buildRequest();
    request.firstDate = dateFrom;
    request.lastDate = dateTo;
    const QString id = sendRequest(request);
    if (!id.isEmpty() && !dateTo.isValid())
        m_queueLivePrices = true;
}

void CandleStream::reloadBuiltBars()
{
    reloadDataSince(m_lastHistoryBarTime, QDateTime());
}

void CandleStream::loadOlderData(int wanted)
{
    if (!m_olderDataRequestId.isEmpty() || bars().isEmpty() || bars().size() >= m_maximumBars)
        return;
    if (!m_dataRange.isFixed() && m_dataRange.bars > 0) {
        if (bars().size() >= m_dataRange.bars)
            return;
        wanted = std::min(wanted, m_dataRange.bars - bars().size());
    }
    if (m_dataRange.isFixed() && m_dataRange.firstDate.isValid()
        && !(bars().timestamp.constFirst() > double(m_dataRange.firstDate.toMSecsSinceEpoch())))
        return;
    // A view that reaches exactly the first bar wants nothing; a count of 0 would let the
    // feed choose how much to send.
    if (wanted <= 0)
        return;
    if (!feedAcceptsRequests())
        return;
    cxdata::PriceHistoryRequest request = buildRequest();
    request.lastDate = utcFromMs(bars().timestamp.constFirst());
    request.count = wanted;
    const QString id = sendRequest(request);
    if (!id.isEmpty())
        m_olderDataRequestId = id;
}

void CandleStream::cancelPendingRequest()
{
    if (m_olderDataRequestId.isEmpty())
        return;
    if (m_pendingRequestIds.removeOne(m_olderDataRequestId) && m_mediator)
        m_mediator->cancelRequest(m_olderDataRequestId);
    m_olderDataRequestId.clear();
}

void CandleStream::slotCancelRequest()
{
    if (m_mediator && !m_pendingRequestIds.isEmpty())
        m_mediator->cancelRequest(m_pendingRequestIds.constFirst());
}

// --- status

void CandleStream::setDelayStatus(cxdata::marketdata::QuoteDelayStatus status)
{
    m_delayStatus = status;
    // A failed history load keeps its text over later price statuses until the next reload.
    if (m_historyError.isEmpty())
        setDataStatusText(statusText(status));
}

QString CandleStream::statusText(cxdata::marketdata::QuoteDelayStatus status) const
{
    return delayStatusSourceText(status, m_dataFeed.name());
}
