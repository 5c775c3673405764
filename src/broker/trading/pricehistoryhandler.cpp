/*
 * Serves the feed out of one bound HistoricalOffer, from which facade(), offers() and observable()
 * reach the session, its offers table and its live prices. They give null while nothing is bound,
 * and the table queries then return empty results. setHistoricalOffer() wires up the signals; from
 * then on history replies, prices, watch list changes and session changes arrive through them and
 * are passed on as the core's own signals. Quote calls go straight to the quote maker, which is
 * bound and unbound together with this handler. The state shown to charts is worked out from the
 * session state and a flag for loaded tables.
 */
#include "broker/trading/pricehistoryhandler.h"

#include <QVariantMap>

#include <cmath>

#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/priceupdateobservable.h"
#include "broker/session/ibrokerfacade.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
#include "broker/session/symbolsubscriptionrequest.h"
#include "broker/trading/fxcmquotemaker.h"
#include "marketdata/itradingsession.h"

namespace corvexa {
namespace forexconnect {

using cxdata::session::ChartSessionState;
using cxdata::session::SessionState;

namespace {

// The broker trades from 17:00 New York time of the day before, Sunday to Friday.
constexpr int kDayStartMs = 17 * 3600 * 1000;
// Days are numbered as in Qt::DayOfWeek, where Monday is 1.
constexpr int kSunday = 7;

// An offer without a valid time counts as 0, so getPrices() lists it when since is 0 but not for a
// positive since.
qint64 offerTimeMs(const Offer &offer)
{
    return offer.time.isValid() ? offer.time.toMSecsSinceEpoch() : 0;
}

// An empty list means no filter. Names must match the instrument exactly, including case.
bool namesPass(const QStringList &names, const Offer &offer)
{
    return names.isEmpty() || names.contains(QString::fromLatin1(offer.instrument));
}

} // namespace

// The quote maker gets this object twice, as its handler and as its parent, so it is deleted with
// it and the raw pointer stays valid for the handler's whole life.
PriceHistoryHandler::PriceHistoryHandler(QObject *parent)
    : cxdata::IPriceHistoryHandler(parent), m_quoteMaker(new FxcmQuoteMaker(this, this))
{
    // The maker's signal carries only the quote, while the feed's signal also names the handler,
    // hence the lambda. This connection is not kept in m_connections, so it survives a change of
    // binding.
    connect(m_quoteMaker, &FxcmQuoteMaker::quoteUpdated, this,
            [this](const cxdata::marketdata::QuoteUpdate &quote) { emit quoteUpdated(this, quote); });
}

PriceHistoryHandler::~PriceHistoryHandler() = default;

// Null before the first binding and also once the history service has been destroyed, because the
// QPointer clears itself.
IBrokerFacade *PriceHistoryHandler::facade() const
{
    return m_historicalOffer ? m_historicalOffer->facade() : nullptr;
}

// Looked up on every call and not stored, so after a rebinding the next query already reads the
// new session's table.
const OfferTableModel *PriceHistoryHandler::offers() const
{
    IBrokerFacade *session = facade();
    return session ? session->client()->tableModel()->offerTableModel() : nullptr;
}

PriceUpdateObservable *PriceHistoryHandler::observable() const
{
    IBrokerFacade *session = facade();
    return session ? session->client()->priceUpdateObservable() : nullptr;
}

void PriceHistoryHandler::setHistoricalOffer(HistoricalOffer *historicalOffer)
{
    // Disconnected by handle, since several receivers are lambdas that could not be named
    // otherwise. It has to happen before the new connections are made, or binding the same service
    // twice would deliver each reply and price twice.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_historicalOffer = historicalOffer;

    if (historicalOffer) {
        m_connections << connect(historicalOffer, &HistoricalOffer::requestFinished, this,
                                 [this](const HistoricalPriceReply &reply) { onPriceHistoryReceived(reply); })
                      << connect(historicalOffer, &HistoricalOffer::requestFailed, this,
                                 &PriceHistoryHandler::requestFailed);
    }
    if (IBrokerFacade *facadeOfHistory = facade()) {
        ITradingSession *session = facadeOfHistory->tradingSession();
        // The session's signal tells only of later changes, so the state it is in now is taken
        // over by hand.
        onSessionStateChanged(session->sessionState());
        m_connections << connect(session, &ITradingSession::updateSessionStatusChanged, this,
                                 &PriceHistoryHandler::onSessionStateChanged)
                      << connect(session, &ITradingSession::tablesLoaded, this, &PriceHistoryHandler::onTablesLoaded)
                      << connect(observable(), &PriceUpdateObservable::priceUpdated, this,
                                 &PriceHistoryHandler::onPriceUpdateReceived)
                      << connect(offers(), &OfferTableModel::subscriptionStatusChanged, this,
                                 [this](const QByteArray &instrument, const QByteArray &status) {
                                     onOfferSubscriptionStatusChanged(instrument, status);
                                 });
    }
    // Called for null too, so that the quote maker lets go of the old service along with this
    // handler.
    m_quoteMaker->setHistoricalOffer(historicalOffer);
}

bool PriceHistoryHandler::supportsRequestKind(int kind)
{
    return kind == 0;
}

// Takes exact values only: 60 is a minute, 86400 a day, 604800 seven days and 2592000 thirty days.
// A length in between, such as 1500 for 25 minutes, is refused.
bool PriceHistoryHandler::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 0: case 60: case 120: case 180: case 240: case 300: case 360: case 600: case 720: case 900:
    case 1200: case 1800: case 3600: case 7200: case 10800: case 14400: case 21600: case 28800:
    case 43200: case 86400: case 604800: case 2592000:
        return true;
    default:
        return false;
    }
}

QVector<cxdata::InstrumentPrice> PriceHistoryHandler::getPrices(const QStringList &names, qint64 since)
{
    QVector<cxdata::InstrumentPrice> prices;
    const OfferTableModel *store = offers();
    if (!store)
        return prices;
    for (const Offer &offer : store->records()) {
        const qint64 time = offerTimeMs(offer);
        // The limit is exclusive: with since 1000 an offer timed 1000 is skipped and one timed
        // 1001 is kept. A since of 0 switches the time filter off.
        if (!namesPass(names, offer) || (since != 0 && time <= since))
            continue;
        cxdata::InstrumentPrice price;
        price.symbol = QString::fromLatin1(offer.instrument);
        price.time = time;
        price.bid = offer.bid;
        price.ask = offer.ask;
        price.high = offer.high;
        price.low = offer.low;
        price.volume = offer.volume;
        prices.append(price);
    }
    return prices;
}

cxdata::GetQuotesReply *PriceHistoryHandler::getQuotes(const cxdata::QuotesRequest &request)
{
    return m_quoteMaker->getQuotes(request);
}

QVector<cxdata::InstrumentInfo> PriceHistoryHandler::getInstruments(const QStringList &names)
{
    QVector<cxdata::InstrumentInfo> instruments;
    const OfferTableModel *store = offers();
    if (!store)
        return instruments;
    for (const Offer &offer : store->records()) {
        if (!namesPass(names, offer))
            continue;
        cxdata::InstrumentInfo info;
        info.symbol = QString::fromLatin1(offer.instrument);
        info.displayName = info.symbol;
        info.pip = offer.pointSize;
        // The precision is the smallest price step, not the digit count: 5 digits give 0.00001.
        // The pip above it is the offer's point size and may be larger.
        info.precision = std::pow(10.0, -offer.digits);
        instruments.append(info);
    }
    return instruments;
}

// Returns false and leaves the attributes untouched when there is no session or the offers table
// does not hold the symbol.
bool PriceHistoryHandler::getSymbolAttributes(const QString &symbol, cxdata::marketdata::SymbolAttributes &attributes)
{
    const OfferTableModel *store = offers();
    const int position = store ? store->findByInstrument(symbol.toLatin1()) : -1;
    if (position < 0)
        return false;
    const Offer &offer = store->records().at(position);
    attributes.tickValue = 1;
    // With 5 digits the scale is 100000. A point size of 0.0001 then gives a point value of 10,
    // and 10 / 100000 leads back to the point size.
    attributes.priceScale = int(std::pow(10.0, offer.digits));
    // Truncated on purpose, so that pointValue / priceScale never exceeds the point size.
    attributes.pointValue = int(offer.pointSize / (1.0 / attributes.priceScale));
    attributes.timeZoneId = m_timeZoneId;
    attributes.supportedSides = m_supportedSides;
    attributes.dayStart = kDayStartMs;
    attributes.dayStartsPreviousDay = true;
    attributes.weekStartDay = kSunday;
    attributes.tradesOnWeekends = false;
    return true;
}

bool PriceHistoryHandler::isBrokerFeed()
{
    return true;
}

// The broker request is filled only after both the side and the open-price mode have been mapped,
// so on false it is left as it was. The pointer must not be null.
bool PriceHistoryHandler::toBrokerRequest(const cxdata::PriceHistoryRequest &request,
                                          fxc::HistoricalPriceRequest *brokerRequest)
{
    HistoricalOffer::Price side = HistoricalOffer::Bid;
    switch (request.side) {
    case QuotationSide::Bid:
    case QuotationSide::Last:
        side = HistoricalOffer::Bid;
        break;
    case QuotationSide::Ask:
        side = HistoricalOffer::Ask;
        break;
    case QuotationSide::Mid:
        side = HistoricalOffer::Mid;
        break;
    default:
        return false;
    }
    // The library numbers the open-price modes the other way round.
    int openMode = 0;
    switch (request.openPriceCandlesMode) {
    case cxdata::marketdata::OpenPriceCandlesMode::FirstPrice:
        openMode = 1;
        break;
    case cxdata::marketdata::OpenPriceCandlesMode::PreviousClose:
        openMode = 0;
        break;
    default:
        return false;
    }
    brokerRequest->symbol = request.symbol;
    brokerRequest->timeFrame = request.interval;
    brokerRequest->from = request.firstDate;
    brokerRequest->to = request.lastDate;
    brokerRequest->count = request.count;
    brokerRequest->includeWeekends = request.includeWeekends;
    brokerRequest->openMode = openMode;
    brokerRequest->side = side;
    return true;
}

// An empty id means that nothing was sent, because no service is bound or the request has no
// broker equivalent. Otherwise the id is the history service's own, which is why cancelRequest()
// can hand it back unchanged.
QString PriceHistoryHandler::requestPriceHistory(const cxdata::PriceHistoryRequest &request)
{
    fxc::HistoricalPriceRequest brokerRequest;
    if (!m_historicalOffer || !toBrokerRequest(request, &brokerRequest))
        return QString();
    return m_historicalOffer->requestPriceHistory(brokerRequest, false);
}

void PriceHistoryHandler::cancelRequest(const QString &requestId)
{
    // No list of open ids here: a reply already under way is still passed on.
    if (m_historicalOffer)
        m_historicalOffer->cancelRequest(requestId);
}

// Copies the reply field by field into the core's type. The request id is kept, so the receiver
// can match the reply to its request.
void PriceHistoryHandler::onPriceHistoryReceived(fxc::HistoricalPriceResponse inResponse)
{
    cxdata::PriceHistoryResponse response;
    response.requestId = inResponse.requestId;
    response.samples = inResponse.samples;
    response.continuationId = inResponse.continuationId;
    response.lastBarTime = inResponse.lastBarTime;
    response.lastBarVolume = inResponse.lastBarVolume;
    response.gapFrom = inResponse.gapFrom;
    response.gapTo = inResponse.gapTo;
    response.gapSkipped = inResponse.gapSkipped;
    // A fixed value for this feed, not something read from the reply.
    response.delayStatus = cxdata::marketdata::QuoteDelayStatus::RealTime;
    emit requestFinished(response);
}

ChartSessionState PriceHistoryHandler::chartSessionState()
{
    return m_chartSessionState;
}

// The distributor is told on every call, not just on a symbol's first, because unsubscribePrices()
// also passes every call on and the two must stay paired.
void PriceHistoryHandler::subscribePrices(const QString &symbol)
{
    ++m_priceSubscriptions[symbol];
    if (PriceUpdateObservable *prices = observable())
        prices->addSymbol(symbol);
}

void PriceHistoryHandler::unsubscribePrices(const QString &symbol)
{
    const int count = m_priceSubscriptions.value(symbol, 0);
    // The entry is removed at zero and not stored as 0, because onPriceUpdateReceived() only asks
    // whether the symbol is present. Of two subscriptions the first removal leaves 1 and the
    // second drops the entry; one more finds 0 and changes nothing here.
    if (count - 1 <= 0)
        m_priceSubscriptions.remove(symbol);
    else
        m_priceSubscriptions.insert(symbol, count - 1);
    // Also without a subscription here: the distributor keeps its own count.
    if (PriceUpdateObservable *prices = observable())
        prices->removeSymbol(symbol);
}

// The quote maker listens to the same distributor, so prices can arrive for symbols that have no
// price subscription here; those are dropped.
void PriceHistoryHandler::onPriceUpdateReceived(cxdata::marketdata::PriceUpdate priceUpdate)
{
    if (m_priceSubscriptions.contains(priceUpdate.symbol))
        emit priceUpdated(this, priceUpdate);
}

void PriceHistoryHandler::subscribeQuotes(const QString &symbol, int ownerId)
{
    m_quoteMaker->subscribeQuotes(symbol, ownerId);
}

void PriceHistoryHandler::unsubscribeQuotes(const QString &symbol, int ownerId)
{
    m_quoteMaker->unsubscribeQuotes(symbol, ownerId);
}

void PriceHistoryHandler::unsubscribeAllQuotes(int ownerId)
{
    m_quoteMaker->unsubscribeAllQuotes(ownerId);
}

// Read afresh from the offers table at each call. Only the status "T" puts a symbol on the list.
QStringList PriceHistoryHandler::internalWatchlist()
{
    QStringList subscribed;
    if (const OfferTableModel *store = offers()) {
        for (const Offer &offer : store->records()) {
            if (offer.subscriptionStatus == "T")
                subscribed.append(QString::fromLatin1(offer.instrument));
        }
    }
    return subscribed;
}

void PriceHistoryHandler::addToInternalWatchlist(const QString &symbol)
{
    sendOfferSubscriptionStatus(symbol, "T");
}

void PriceHistoryHandler::removeFromInternalWatchlist(const QString &symbol)
{
    sendOfferSubscriptionStatus(symbol, "D");
}

// Without a session or for an unknown symbol nothing is sent and no signal follows.
void PriceHistoryHandler::sendOfferSubscriptionStatus(const QString &instrument, const QByteArray &status)
{
    const OfferTableModel *store = offers();
    const int position = store ? store->findByInstrument(instrument.toLatin1()) : -1;
    if (position < 0)
        return;
    // A position that was found implies a session, so facade() needs no second check. The request
    // lives until it reports finished; deleteLater() is used because it is then still emitting its
    // own signal.
    auto *request = new SymbolSubscriptionRequest(facade()->client());
    connect(request, &SymbolSubscriptionRequest::finished, request, &QObject::deleteLater);
    request->send({{QStringLiteral("offerId"), store->records().at(position).offerId},
                   {QStringLiteral("subscriptionStatus"), status}});
    // The watch list changes when the offers table reports the new status.
}

void PriceHistoryHandler::onOfferSubscriptionStatusChanged(QByteArray instrument, QByteArray status)
{
    emit internalWatchlistChanged(this, QString::fromLatin1(instrument), status == "T");
}

void PriceHistoryHandler::onSessionStateChanged(SessionState state)
{
    // Loaded tables belong to one connection. Any state but Connected clears the flag, so after a
    // reconnect the charts wait for tablesLoaded again.
    if (state != SessionState::Connected)
        m_tablesLoaded = false;
    m_sessionState = state;
    updateChartSessionState();
}

// May come before or after the Connected state: whichever arrives second completes the pair in
// updateChartSessionState().
void PriceHistoryHandler::onTablesLoaded()
{
    m_tablesLoaded = true;
    updateChartSessionState();
}

// Charts see Connected only when the session is connected and its tables are loaded. In a usual
// login the state goes to Connecting, stays there when the session connects, and turns to
// Connected with tablesLoaded.
void PriceHistoryHandler::updateChartSessionState()
{
    ChartSessionState state = m_chartSessionState;
    switch (m_sessionState) {
    case SessionState::Disconnected:
    case SessionState::Connecting:
    case SessionState::Disconnecting:
    case SessionState::SessionLost:
        state = m_sessionState;
        break;
    case SessionState::Connected:
        // Until the tables are there the previous state stands, so charts do not start asking
        // while the offers table is still being filled.
        if (m_tablesLoaded)
            state = ChartSessionState::Connected;
        break;
    // Charts make no difference between the two kinds of reconnecting.
    case SessionState::Reconnecting:
    case SessionState::PriceSessionReconnecting:
        state = ChartSessionState::Reconnecting;
        break;
    default:
        break;
    }
    if (state == m_chartSessionState)
        return;
    // Stored before the signal, so a receiver that calls chartSessionState() already gets the new
    // state.
    m_chartSessionState = state;
    emit chartSessionStateChanged(this, state);
}

} // namespace forexconnect
} // namespace corvexa
