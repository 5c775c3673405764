/*
 * Passes history requests to the library's communicator and its callbacks back as signals. The two
 * listeners are called by the library and only wrap their arguments and queue a closure on the
 * shared relay; the closure calls the matching private method of the manager. setSession has to
 * come first, and the communicator must also report itself ready before sendRequest gets beyond
 * its first test. The destructor clears the relay before it takes anything apart.
 */
#include "broker/session/pricehistorymanager.h"

#include <QStandardPaths>
#include <QtDebug>

#include "broker/session/brokerdates.h"

using pricehistorymgr::IError;
using pricehistorymgr::IPriceHistoryCommunicatorRequest;
using pricehistorymgr::IPriceHistoryCommunicatorResponse;
using RequestPtr = O2G2Ptr<IPriceHistoryCommunicatorRequest>;
using ErrorPtr = O2G2Ptr<IError>;

namespace {

double utcOle(const QDateTime &dateTime)
{
    // An invalid date, such as a default QDateTime, is passed to the library as 0.0 instead of
    // being converted.
    return dateTime.isValid() ? corvexa::forexconnect::dateTimeToOleTime(dateTime.toUTC()) : 0.0;
}

QString messageOf(IError *error)
{
    // Null is allowed because the callers also log failures for which the library gave no error
    // object.
    return error ? QString::fromLatin1(error->getMessage()) : QString();
}

} // namespace

void PriceHistoryCommunicatorListener::onRequestCompleted(IPriceHistoryCommunicatorRequest *request,
                                                          IPriceHistoryCommunicatorResponse *response)
{
    // The closure owns a reference to both objects, so they outlive this callback and are still
    // there when the manager gets to them.
    m_relay->queue([held = RequestPtr::shared(request),
                    answer = O2G2Ptr<IPriceHistoryCommunicatorResponse>::shared(response)](PriceHistoryManager *manager) {
        manager->onRequestCompleted(held, answer);
    });
}

void PriceHistoryCommunicatorListener::onRequestFailed(IPriceHistoryCommunicatorRequest *request, IError *error)
{
    m_relay->queue([held = RequestPtr::shared(request), reason = ErrorPtr::shared(error)](PriceHistoryManager *manager) {
        manager->onRequestFailed(held, reason);
    });
}

void PriceHistoryCommunicatorListener::onRequestCancelled(IPriceHistoryCommunicatorRequest *request)
{
    m_relay->queue(
        [held = RequestPtr::shared(request)](PriceHistoryManager *manager) { manager->onRequestCancelled(held); });
}

void PriceHistoryCommunicatorStatusListener::onCommunicatorStatusChanged(bool ready)
{
    m_relay->queue([ready](PriceHistoryManager *manager) { manager->onCommunicatorStatusChanged(ready); });
}

void PriceHistoryCommunicatorStatusListener::onCommunicatorInitFailed(IError *error)
{
    m_relay->queue(
        [reason = ErrorPtr::shared(error)](PriceHistoryManager *manager) { manager->onCommunicatorInitFailed(reason); });
}

// m_relay is declared before the listeners in the class and must stay so: members are built in
// declaration order, and both listeners copy it here.
PriceHistoryManager::PriceHistoryManager(QObject *parent)
    : QObject(parent), m_relay(std::make_shared<ListenerTarget<PriceHistoryManager>>(this)),
      m_requestListener(new PriceHistoryCommunicatorListener(m_relay)),
      m_statusListener(new PriceHistoryCommunicatorStatusListener(m_relay))
{
    // Queued connections find argument types by the name written in the signal, so each is
    // registered under its full spelling, not under the alias used in this file.
    qRegisterMetaType<O2G2Ptr<IError>>("O2G2Ptr<pricehistorymgr::IError>");
    qRegisterMetaType<RequestPtr>("O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>");
    qRegisterMetaType<O2G2Ptr<IPriceHistoryCommunicatorResponse>>(
        "O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse>");
    qRegisterMetaType<O2G2Ptr<IO2GMarketDataSnapshotResponseReader>>("O2G2Ptr<IO2GMarketDataSnapshotResponseReader>");
}

PriceHistoryManager::~PriceHistoryManager()
{
    // Clearing the relay first keeps a late callback from reaching a manager that is being
    // destroyed. The listeners are then detached while the communicator still exists, and the
    // communicator goes before the session it was created from.
    m_relay->clear();
    detachListeners();
    m_statusListener->release();
    m_requestListener->release();
    m_communicator.reset();
    m_session.reset();
}

void PriceHistoryManager::detachListeners()
{
    if (!m_communicator)
        return;
    m_communicator->removeListener(m_requestListener);
    m_communicator->removeStatusListener(m_statusListener);
}

void PriceHistoryManager::setSession(IO2GSession *session, const QString &cacheFolder)
{
    m_cacheFolder = cacheFolder.isEmpty()
                        ? (QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                           + QStringLiteral("/QuoteStorage"))
                              .toLocal8Bit()
                        : cacheFolder.toLocal8Bit();
    m_session = O2G2Ptr<IO2GSession>::shared(session);
    if (!session)
        return;
    IError *rawError = nullptr;
    // The new communicator is created before the old one loses its listeners. If creation fails,
    // m_communicator becomes null, and sendRequest and storedHistoryDate then answer null and 0.
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicator> communicator(
        pricehistorymgr::PriceHistoryCommunicatorFactory::createCommunicator(session, m_cacheFolder.constData(),
                                                                            &rawError));
    const ErrorPtr error(rawError);
    detachListeners();
    m_communicator = communicator;
    if (m_communicator) {
        m_communicator->addListener(m_requestListener);
        m_communicator->addStatusListener(m_statusListener);
    }
}

IPriceHistoryCommunicatorRequest *PriceHistoryManager::sendRequest(const QString &instrument, const QString &timeFrame,
                                                                   const QDateTime &from, const QDateTime &to,
                                                                   int count, IError **error)
{
    const O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicator> communicator = m_communicator;
    // *error is left untouched on this return and the next, so the caller should set it to null
    // beforehand.
    if (!communicator || !communicator->isReady()) {
        qWarning() << "PriceHistoryManager" << "communicator not ready";
        return nullptr;
    }
    const O2G2Ptr<pricehistorymgr::ITimeframeFactory> factory(communicator->getTimeframeFactory());
    if (!factory) {
        qWarning() << "PriceHistoryManager" << "factory error";
        return nullptr;
    }
    IError *rawError = nullptr;
    const O2G2Ptr<IO2GTimeframe> timeframe(factory->create(timeFrame.toLatin1().constData(), &rawError));
    ErrorPtr failure(rawError);
    if (failure || !timeframe) {
        qWarning() << "PriceHistoryManager" << "timeFrameError" << messageOf(failure);
        if (error)
            *error = failure.detach();
        return nullptr;
    }
    const QByteArray name = instrument.toLatin1();
    // rawError is still null here, since an error from the timeframe would have returned above.
    RequestPtr request(communicator->createRequest(name.constData(), timeframe, utcOle(from), utcOle(to), count,
                                                   &rawError));
    failure = rawError;
    if (failure || !request) {
        qWarning() << "PriceHistoryManager" << "createError" << messageOf(failure) << instrument;
        if (error)
            *error = failure.detach();
        return nullptr;
    }
    rawError = nullptr;
    communicator->sendRequest(request, &rawError);
    failure = rawError;
    if (failure) {
        qWarning() << "PriceHistoryManager" << "sendError" << failure->getCode() << messageOf(failure) << instrument;
        if (error)
            *error = failure.detach();
        return nullptr;
    }
    // Hands the local reference to the caller; without detach it would be dropped on return.
    return request.detach();
}

void PriceHistoryManager::cancelRequest(IPriceHistoryCommunicatorRequest *request)
{
    if (m_communicator && request)
        m_communicator->cancelRequest(request);
}

double PriceHistoryManager::storedHistoryDate(const QString &instrument) const
{
    if (!m_communicator)
        return 0.0;
    const O2G2Ptr<pricehistorymgr::IQuotesStorage> store(m_communicator->getQuotesStorage());
    // A missing store gives null instruments, so the one test below covers both.
    const O2G2Ptr<pricehistorymgr::IQuotesStorageInstruments> instruments(store ? store->getInstruments(0) : nullptr);
    if (!instruments)
        return 0.0;
    const O2G2Ptr<pricehistorymgr::IQuotesStorageInstrument> found(
        instruments->find(instrument.toLatin1().constData()));
    if (!found)
        return 0.0;
    // With H1 at 45000.0 and m1 at 45010.5 the result is 45010.5.
    return qMax(found->getDate("H1"), found->getDate("m1"));
}

void PriceHistoryManager::onRequestCompleted(RequestPtr request, O2G2Ptr<IPriceHistoryCommunicatorResponse> response)
{
    // This call was queued, so the communicator may have gone since the answer came.
    if (!m_communicator)
        return;
    IError *rawError = nullptr;
    O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader(m_communicator->createResponseReader(response, &rawError));
    const ErrorPtr error(rawError);
    // Receivers of requestFinished can rely on a reader that is not null.
    if (reader)
        emit requestFinished(request, reader);
}

void PriceHistoryManager::onRequestFailed(RequestPtr request, ErrorPtr error)
{
    emit requestFailed(request, error);
}

void PriceHistoryManager::onRequestCancelled(RequestPtr request)
{
    emit requestCanceled(request);
}

void PriceHistoryManager::onCommunicatorStatusChanged(bool ready)
{
    emit communicatorStatusChanged(ready);
}

void PriceHistoryManager::onCommunicatorInitFailed(ErrorPtr error)
{
    // A failed start emits nothing here; while the communicator is not ready, sendRequest returns
    // null.
    Q_UNUSED(error)
}
