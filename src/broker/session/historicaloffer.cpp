/*
 * Takes a history request, chooses between the price history communicator and the session's
 * snapshot request, and keeps a record of it until its outcome is known. Finished answers of both
 * paths meet in m_pending and go to parseCandles; the paging code then takes the record and may
 * call requestContinuation, which runs the same planning again for the older chunk. Daily-open
 * requests use the snapshot path too but are also listed in m_dailyRequests, which turns their
 * answers aside before any paging. The maps hold guarded pointers without owning the records, so
 * whatever removes a record for good must discard it.
 */
#include "broker/session/historicaloffer.h"

#include <QUuid>

#include "broker/session/brokerdates.h"
#include "broker/session/ibrokerfacade.h"
#include "broker/session/sessionclient.h"

using namespace corvexa::forexconnect;
using pricehistorymgr::IPriceHistoryCommunicatorRequest;
using CommunicatorRequestPtr = O2G2Ptr<IPriceHistoryCommunicatorRequest>;

namespace {

// Bars asked of a continuation whose count is used up (a range request pages by dates).
constexpr int kRangeChunkCount = 10080;
// Bars asked when the caller gave no count.
constexpr int kDefaultCount = 300;

// An invalid date becomes 0.0, the record's mark for an open bound; utcDateTime turns it back, so
// an open end stays open in a continuation.
double utcOle(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTimeToOleTime(dateTime.toUTC()) : 0.0;
}

QDateTime utcDateTime(double ole)
{
    return ole == 0.0 ? QDateTime() : oleTimeToDateTime(ole, Qt::UTC);
}

// Quarters and years always keep weekend bars (a weekend has no place in them to be dropped from).
bool keepsWeekends(const fxc::HistoricalPriceRequest &request)
{
    return request.includeWeekends || request.timeFrame.startsWith(QLatin1Char('Q'))
           || request.timeFrame.startsWith(QLatin1Char('Y'));
}

} // namespace

// The session is read from the client once, here, and kept; without a facade or client it stays
// null, and the methods that need it then send nothing.
HistoricalOffer::HistoricalOffer(IBrokerFacade *facade, QObject *parent)
    : QObject(parent),
      m_facade(facade),
      m_session(facade && facade->client() ? facade->client()->session() : O2G2Ptr<IO2GSession>()),
      m_snapshotTimeframes(snapshotTimeframeTable()),
      m_communicatorTimeframes(communicatorTimeframeTable())
{
    qRegisterMetaType<TACandles>("TACandles");
    // The signal's signature spells the type by its alias, and queued connections look a type up
    // by the spelled name, so both names are registered.
    qRegisterMetaType<fxc::HistoricalPriceResponse>("HistoricalPriceReply");
    qRegisterMetaType<fxc::HistoricalPriceResponse>("fxc::HistoricalPriceResponse");
    qRegisterMetaType<fxc::HistoricalPriceRequest>("fxc::HistoricalPriceRequest");
    rebuildOfferedTimeframes();
    if (PriceHistoryManager *manager = priceHistoryManager()) {
        // These connections are made only here, so the manager has to exist when the service is
        // constructed. The failure slot has a snapshot overload as well, hence the explicit choice
        // by argument types.
        connect(manager, &PriceHistoryManager::requestFinished, this, &HistoricalOffer::onRequestFinished);
        connect(manager, &PriceHistoryManager::requestFailed, this,
                qOverload<CommunicatorRequestPtr, O2G2Ptr<pricehistorymgr::IError>>(&HistoricalOffer::onRequestFailed));
        connect(manager, &PriceHistoryManager::requestCanceled, this, &HistoricalOffer::onRequestCanceled);
    }
}

HistoricalOffer::~HistoricalOffer()
{
    // Records have no QObject parent, so those still waiting would outlive the service if they
    // were not discarded here.
    for (const auto &request : qAsConst(m_pending))
        discard(request);
    for (const auto &request : qAsConst(m_communicatorPending))
        discard(request);
}

void HistoricalOffer::rebuildOfferedTimeframes()
{
    // The qualified name is needed: unqualified, the member function of the same name would be
    // found instead.
    m_offeredTimeframes = corvexa::forexconnect::offeredTimeframes();
}

void HistoricalOffer::onSessionConnected()
{
    rebuildOfferedTimeframes();
}

SessionClient *HistoricalOffer::client() const
{
    return m_facade ? m_facade->client() : nullptr;
}

PriceHistoryManager *HistoricalOffer::priceHistoryManager() const
{
    SessionClient *sessionClient = client();
    return sessionClient ? sessionClient->priceHistoryManager() : nullptr;
}

void HistoricalOffer::discard(const QPointer<HistoricalOfferRequest> &request)
{
    // A null pointer is accepted, so callers can pass the result of take() for an unknown id
    // directly. Deletion waits for the event loop, so a caller further up the stack may still be
    // using the record.
    if (request)
        request->deleteLater();
}

QStringList HistoricalOffer::timeFrames() const
{
    QStringList ids;
    const O2G2Ptr<IO2GRequestFactory> factory(m_session ? m_session->getRequestFactory() : nullptr);
    if (!factory)
        return ids;
    const O2G2Ptr<IO2GTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    const int n = timeframes ? timeframes->size() : 0;
    for (int i = 0; i < n; ++i) {
        const O2G2Ptr<IO2GTimeframe> timeframe(timeframes->get(i));
        if (timeframe)
            ids << QString::fromLatin1(timeframe->getID());
    }
    return ids;
}

TACandle HistoricalOffer::dailyBar(const QString &instrument, int index) const
{
    // The index must be checked because m_dailyBars is a plain array of two; an instrument without
    // a stored bar gets a default candle from value().
    if (index < 0 || index > 1)
        return TACandle();
    return m_dailyBars[index].value(instrument);
}

// ---- Planning -------------------------------------------------------------------------------

QString HistoricalOffer::requestPriceHistory(const fxc::HistoricalPriceRequest &request, bool continuation)
{
    QString code = request.timeFrame;
    int count = request.count;
    bool converted = false;
    // A table row holds a multiplier and a base code. With multiplier 3, a count of 10 asks 30
    // base bars and a missing count asks 900. Q1 and Y1 are tested by name because their records
    // always have includeWeekends set, so a continuation would otherwise skip the conversion.
    if (!request.includeWeekends || code == QLatin1String("Q1") || code == QLatin1String("Y1")) {
        const auto row = m_communicatorTimeframes.value(code);
        if (!row.second.isEmpty()) {
            code = row.second;
            count = request.count == 0 ? row.first * kDefaultCount : request.count * row.first;
            converted = true;
        }
    }
    // Codes starting with a lower-case t and requests with open mode 1 never go to the
    // communicator.
    if (code.startsWith(QLatin1Char('t')) || request.openMode == 1)
        return requestSnapshot(request, continuation);

    PriceHistoryManager *manager = priceHistoryManager();
    if (!manager)
        return requestSnapshot(request, continuation);
    if (request.to.isValid()) {
        // The store already holds bars up to the end: the snapshot answers from there at once.
        const qint64 stored = newYorkOleTimeToUtcMSecs(manager->storedHistoryDate(request.symbol));
        // The stored date is extended to the end of its bar before the comparison, so an end that
        // falls inside the last stored bar counts as covered.
        const QDateTime storedEnd = fxcmBarEnd(QDateTime::fromMSecsSinceEpoch(stored, Qt::UTC), request.timeFrame);
        if (!(storedEnd < request.to))
            return requestSnapshot(request, continuation);
    }
    pricehistorymgr::IError *rawError = nullptr;
    const CommunicatorRequestPtr sent(
        manager->sendRequest(request.symbol, code, request.from, request.to, count, &rawError));
    const O2G2Ptr<pricehistorymgr::IError> error(rawError);
    if (error)
        emit requestError(QString::fromLatin1(error->getMessage()));
    // A refusal is not final: the error has been reported, but the snapshot path still tries, so
    // the caller can see requestError and yet receive a valid id.
    if (!sent)
        return requestSnapshot(request, continuation);

    // The communicator's signals bring back only the request object, so an id is made here. One
    // map leads from object to id for the replies, the other from id to object for cancelling;
    // takeCommunicatorId clears both.
    const QString id = QUuid::createUuid().toString();
    m_communicatorIds.insert(sent.get(), id);
    m_communicatorRequests.insert(id, sent);
    HistoricalOfferRequest *record = newRecord(request, continuation);
    record->resample = converted;
    // The count stays in units of the interval asked for, not of the base: with multiplier 3 and
    // no count, 900 base bars are sent but 300 is recorded. A continuation multiplies again, so
    // storing 900 would inflate it.
    record->count = converted && request.count == 0 ? kDefaultCount : request.count;
    m_communicatorPending.insert(id, record);
    return id;
}

// Copies the request with its dates in OLE form and the weekend flag already widened. The resample
// flag, a default count and the row limit depend on the path and are left to the callers.
HistoricalOfferRequest *HistoricalOffer::newRecord(const fxc::HistoricalPriceRequest &request, bool continuation) const
{
    auto *record = new HistoricalOfferRequest;
    record->instrument = request.symbol;
    record->timeFrame = request.timeFrame;
    record->side = request.side;
    record->openMode = request.openMode;
    record->from = utcOle(request.from);
    record->to = utcOle(request.to);
    record->count = request.count;
    record->includeWeekends = keepsWeekends(request);
    record->continuation = continuation;
    return record;
}

QString HistoricalOffer::requestSnapshot(const fxc::HistoricalPriceRequest &request, bool continuation)
{
    HistoricalOfferRequest *record = newRecord(request, continuation);
    record->resample = m_snapshotTimeframes.contains(request.timeFrame);
    if (record->count == 0)
        record->count = kDefaultCount;
    const QByteArray id = sendSnapshotRequest(record);
    // The early exits of sendSnapshotRequest return an empty id before the record enters
    // m_pending, so nothing else would free it.
    if (id.isEmpty())
        record->deleteLater();
    return QString::fromLatin1(id);
}

QByteArray HistoricalOffer::sendSnapshotRequest(HistoricalOfferRequest *request)
{
    const O2G2Ptr<IO2GRequestFactory> factory(m_session ? m_session->getRequestFactory() : nullptr);
    if (!factory)
        return QByteArray();
    // A code missing from the table is its own base with multiplier 1. For a row with multiplier
    // 4, 300 wanted bars become 1200 base rows.
    const auto row = m_snapshotTimeframes.value(request->timeFrame, {0, request->timeFrame});
    const int multiplier = row.first == 0 ? 1 : row.first;
    const QString base = row.second;
    const int rows = request->count * multiplier;

    const O2G2Ptr<IO2GTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    const O2G2Ptr<IO2GTimeframe> timeframe(timeframes ? timeframes->get(base.toLatin1().constData()) : nullptr);
    if (!timeframe)
        return QByteArray();
    const O2G2Ptr<IO2GRequest> sent(factory->createMarketDataSnapshotRequestInstrument(
        request->instrument.toLatin1().constData(), timeframe, rows));
    if (!sent) {
        emit requestError(QString::fromLatin1(factory->getLastError()));
        return QByteArray();
    }
    const QByteArray id(sent->getRequestID());
    // The record is entered before the request is sent, since onRequestCompleted ignores an answer
    // whose id it cannot find.
    m_pending.insert(QString::fromLatin1(id), request);

    double from = request->from;
    double to = request->to;
    if (base != request->timeFrame) {
        // A base-interval range widened to whole bars of the wanted interval.
        if (from != 0.0)
            from = dateTimeToOleTime(fxcmBarStart(oleTimeToDateTime(from, Qt::UTC), request->timeFrame));
        // An end already on a bar boundary stays; otherwise it moves to the end of its bar. If a
        // bar ran from 08:00 to 12:00, an end of 09:30 would become 12:00. Only these local values
        // change: the record keeps the caller's bounds, against which paging decides whether the
        // range is done.
        if (to != 0.0) {
            const QDateTime end = oleTimeToDateTime(to, Qt::UTC);
            if (fxcmBarStart(end, request->timeFrame) != end)
                to = dateTimeToOleTime(fxcmBarEnd(end, request->timeFrame));
        }
    }
    factory->fillMarketDataSnapshotRequestTime(sent, from, to, request->includeWeekends,
                                               static_cast<O2GCandleOpenPriceMode>(request->openMode));
    request->brokerRequestId = id;
    // Paging compares a chunk's size with this limit to see whether older bars can follow.
    // Communicator records keep 0, so that test never ends their paging.
    request->rowLimit = timeframe->getQueryDepth();
    sendAndConnectReply(client(), sent, this, &HistoricalOffer::onRequestCompleted,
                        qOverload<QByteArray, QByteArray>(&HistoricalOffer::onRequestFailed));
    return id;
}

QString HistoricalOffer::requestContinuation(const HistoricalOfferRequest *request)
{
    // By now paging has moved the record's end back to the oldest bar delivered, so the same
    // request with the new end asks the next older chunk. It gets its own id and record; the
    // caller discards the old one. Passing true lets paging drop the bar both chunks share.
    fxc::HistoricalPriceRequest next;
    next.symbol = request->instrument;
    next.timeFrame = request->timeFrame;
    next.from = utcDateTime(request->from);
    next.to = utcDateTime(request->to);
    next.count = request->count == 0 ? kRangeChunkCount : request->count;
    next.includeWeekends = request->includeWeekends;
    next.openMode = request->openMode;
    next.side = static_cast<Price>(request->side);
    return requestPriceHistory(next, true);
}

void HistoricalOffer::cancelRequest(const QString &requestId)
{
    // The communicator's maps are cleaned when the library reports the request's outcome.
    const CommunicatorRequestPtr request = m_communicatorRequests.value(requestId);
    // The record stays in m_communicatorPending here; onRequestCanceled or another outcome
    // discards it.
    if (request) {
        if (PriceHistoryManager *manager = priceHistoryManager())
            manager->cancelRequest(request);
    }
    // This covers snapshot requests and communicator answers already being prepared. A later
    // snapshot answer is then ignored, while bars in preparation are still delivered, but without
    // a continuation.
    discard(m_pending.take(requestId));
}

// ---- Snapshot replies -----------------------------------------------------------------------

void HistoricalOffer::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response)
{
    if (!response || response->getType() != ResponseMarketDataSnapshot)
        return;
    const QString id = QString::fromLatin1(requestId);
    // Daily requests are in m_pending as well, so this test must come first, or their bars would
    // be prepared and paged as history.
    if (m_dailyRequests.contains(id)) {
        onDailyRequestCompleted(requestId, response);
        return;
    }
    if (!m_pending.contains(id))
        return;
    const QPointer<HistoricalOfferRequest> record = m_pending.value(id);
    if (!record) {
        m_pending.remove(id);
        return;
    }
    const O2G2Ptr<IO2GResponseReaderFactory> readers(m_session ? m_session->getResponseReaderFactory() : nullptr);
    const O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader(
        readers ? readers->createMarketDataSnapshotReader(response) : nullptr);
    if (!reader)
        return;
    // The record stays in m_pending during the preparation; the paging code takes it out when the
    // candles are ready.
    parseCandles(reader, static_cast<Price>(record->side), id, record->timeFrame, record->resample,
                 record->includeWeekends);
}

void HistoricalOffer::onRequestFailed(QByteArray requestId, QByteArray error)
{
    const QString id = QString::fromLatin1(requestId);
    // For an id that is not a daily request, take() gives an empty string and only requestFailed
    // is emitted; a failed daily request emits both signals.
    const QString instrument = m_dailyRequests.take(id);
    if (!instrument.isEmpty())
        emit dailyOpenUpdated(instrument, 0.0);
    emit requestFailed(id, QString::fromLatin1(error));
    discard(m_pending.take(id));
}

// ---- Communicator replies -------------------------------------------------------------------

QString HistoricalOffer::takeCommunicatorId(IPriceHistoryCommunicatorRequest *request)
{
    // Taking the id means only the first outcome of a request is acted on; a repeated one gets an
    // empty id and finds no record.
    const QString id = m_communicatorIds.take(request);
    m_communicatorRequests.remove(id);
    return id;
}

void HistoricalOffer::onRequestFinished(CommunicatorRequestPtr request, O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader)
{
    const QString id = takeCommunicatorId(request);
    if (id.isEmpty())
        return;
    const QPointer<HistoricalOfferRequest> record = m_communicatorPending.value(id);
    if (!record)
        return;
    m_communicatorPending.remove(id);
    // The record moves to m_pending because the paging code looks only there; from here on both
    // paths are handled alike, and cancelRequest can still find it.
    m_pending.insert(id, record);
    parseCandles(reader, static_cast<Price>(record->side), id, record->timeFrame, record->resample,
                 record->includeWeekends);
}

void HistoricalOffer::onRequestFailed(CommunicatorRequestPtr request, O2G2Ptr<pricehistorymgr::IError> error)
{
    const QString id = takeCommunicatorId(request);
    const QPointer<HistoricalOfferRequest> record = m_communicatorPending.take(id);
    if (!record)
        return;
    emit requestFailed(id, error ? QString::fromLatin1(error->getMessage()) : QString());
    discard(record);
}

void HistoricalOffer::onRequestCanceled(CommunicatorRequestPtr request)
{
    // A cancelled request ends silently: the record goes and no signal is emitted.
    const QString id = takeCommunicatorId(request);
    discard(m_communicatorPending.take(id));
}

// ---- Daily bars -----------------------------------------------------------------------------

void HistoricalOffer::requestDailyOpen(const QString &instrument)
{
    fxc::HistoricalPriceRequest request;
    request.symbol = instrument;
    request.timeFrame = QStringLiteral("D1");
    request.count = 4;
    // Calling requestSnapshot directly bypasses the communicator. With neither date set, the
    // request is bounded by its count alone.
    const QString id = requestSnapshot(request, false);
    if (!id.isEmpty())
        m_dailyRequests.insert(id, instrument);
}

void HistoricalOffer::onDailyRequestCompleted(QByteArray requestId, IO2GResponse *response)
{
    const QString id = QString::fromLatin1(requestId);
    const QString instrument = m_dailyRequests.take(id);
    if (!instrument.isEmpty()) {
        const O2G2Ptr<IO2GResponseReaderFactory> readers(m_session ? m_session->getResponseReaderFactory() : nullptr);
        const O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader(
            readers && response ? readers->createMarketDataSnapshotReader(response) : nullptr);
        // Two rows are the minimum, since a closed market reads the row before the last.
        if (reader && reader->isBar() && reader->size() > 1) {
            const int last = reader->size() - 1;
            // A market with status 0 has not opened its day yet: the open is yesterday's close.
            const bool closed = m_facade && m_facade->isInstrumentStatusZero(instrument);
            // With four rows, an open market uses row 3 and its bid open; a closed one uses row 2
            // and its bid close.
            const int day = closed ? last - 1 : last;
            const double open = closed ? reader->getBidClose(day) : reader->getBidOpen(day);
            auto bar = [&](int row) {
                return TACandle{reader->getBidOpen(row), reader->getBidHigh(row), reader->getBidLow(row),
                                reader->getBidClose(row), double(reader->getVolume(row)), 0.0,
                                double(oleTimeToMSecs(reader->getDate(row)))};
            };
            // With two rows and a closed market, day is 0 and there is no earlier row, so any
            // previous bar stored before is left in place.
            if (day > 0)
                m_dailyBars[1].insert(instrument, bar(day - 1));
            // Both bars are stored before the signal, so a directly connected receiver that calls
            // dailyBar already gets the new ones.
            m_dailyBars[0].insert(instrument, bar(day));
            emit dailyOpenUpdated(instrument, open);
        }
    }
    // Runs even when no bars could be read, because daily records never reach the paging code that
    // discards the others.
    discard(m_pending.take(id));
}
