/*
 * Turns the broker's offer rows into price updates and hands them to observers for the registered
 * symbols. Rows arrive two ways: as a whole table when the session connects, and as pushed changes
 * that may carry only some fields. Both go through priceUpdateFromOfferRow, which lays the row
 * over the last known state in m_offers, and end in publish. The listeners run on the library's
 * thread and only queue closures on m_link; the public add and remove calls are likewise moved to
 * this object's thread, so the symbol and observer containers need no lock.
 */
#include "broker/session/priceupdateobservable.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

#include "broker/session/brokerdates.h"
#include "broker/session/sessionlisteners.h"

using cxdata::marketdata::PriceUpdate;

namespace {

// An OLE time of 0 (up to rounding) marks a pushed offer change that carries no price.
bool isZeroTime(double oleTime)
{
    // Adding 1 gives the relative comparison something to scale by, as it would otherwise accept
    // nothing but an exact 0. 1e-13 becomes 0.1 against a limit of 1 and counts as zero, 1e-11
    // becomes 10 and does not, and neither does a real date such as 45000.
    const double shifted = oleTime + 1.0;
    return std::fabs(shifted - 1.0) * 1e12 <= std::min(std::fabs(shifted), 1.0);
}

} // namespace

// Session status, on the library's thread: only posted on.
class PSessionStatusListener : public TO2GThreadSafeAddRef<IO2GSessionStatus>
{
public:
    explicit PSessionStatusListener(QSharedPointer<ListenerTarget<PriceUpdateObservable>> link)
        : m_link(std::move(link))
    {
    }

    void onSessionStatusChanged(O2GSessionStatus status) override
    {
        m_link->queue([status](PriceUpdateObservable *observable) { observable->onSessionStatusChanged(status); });
    }
    void onLoginFailed(const char *) override {}

private:
    // Private, so that outside code cannot delete the object and has to give up its reference
    // through release().
    ~PSessionStatusListener() override = default;
    const QSharedPointer<ListenerTarget<PriceUpdateObservable>> m_link;
};

// Pushed table updates, on the library's thread; answers to requests are somebody else's.
class PTableUpdatesResponseListener : public TO2GThreadSafeAddRef<IO2GResponseListener>
{
public:
    explicit PTableUpdatesResponseListener(QSharedPointer<ListenerTarget<PriceUpdateObservable>> link)
        : m_link(std::move(link))
    {
    }

    void onRequestCompleted(const char *, IO2GResponse *) override {}
    void onRequestFailed(const char *, const char *) override {}
    void onTablesUpdates(IO2GResponse *data) override
    {
        m_link->queue([held = O2G2Ptr<IO2GResponse>::shared(data)](PriceUpdateObservable *observable) {
            observable->onTablesUpdates(held);
        });
    }

private:
    ~PTableUpdatesResponseListener() override = default;
    const QSharedPointer<ListenerTarget<PriceUpdateObservable>> m_link;
};

// The answer to one offers refresh. Every listener hears every answer of the session, so it
// passes on only the one of its own request.
class RefreshTableResponseListener : public TO2GThreadSafeAddRef<IO2GResponseListener>
{
public:
    // The request must not be null. Its id is copied here, before refreshOffers sends it, so that
    // answers can be matched from the first callback on.
    RefreshTableResponseListener(IO2GRequest *request, QSharedPointer<ListenerTarget<PriceUpdateObservable>> link)
        : m_request(O2G2Ptr<IO2GRequest>::shared(request)), m_requestId(request->getRequestID()),
          m_link(std::move(link))
    {
    }

    void onRequestCompleted(const char *requestID, IO2GResponse *response) override
    {
        if (m_requestId != requestID)
            return;
        // self travels with the answer so that the observable can unsubscribe this listener, and
        // keeps it alive until then.
        m_link->queue([self = O2G2Ptr<IO2GResponseListener>::shared(this),
                       held = O2G2Ptr<IO2GResponse>::shared(response)](PriceUpdateObservable *observable) {
            observable->onTableRefreshResponse(self, held);
        });
    }
    void onRequestFailed(const char *requestID, const char *error) override
    {
        if (m_requestId != requestID)
            return;
        // The error text is copied, since the library's pointer need not be valid once this
        // callback has returned.
        m_link->queue([self = O2G2Ptr<IO2GResponseListener>::shared(this), id = m_requestId,
                       text = QByteArray(error)](PriceUpdateObservable *observable) {
            observable->onTableRefreshRequestFailed(self, id, text);
        });
    }
    void onTablesUpdates(IO2GResponse *) override {}

private:
    ~RefreshTableResponseListener() override = default;
    O2G2Ptr<IO2GRequest> m_request;
    const QByteArray m_requestId;
    const QSharedPointer<ListenerTarget<PriceUpdateObservable>> m_link;
};

PriceUpdateObserver::PriceUpdateObserver(const QString &symbol, QObject *parent) : QObject(parent), m_symbol(symbol)
{
}

void PriceUpdateObserver::update(cxdata::marketdata::PriceUpdate priceUpdate)
{
    // The observable sends a published update to its observers whatever their symbol, so this test
    // is what limits one to its own. The comparison is exact, including case.
    if (priceUpdate.symbol == m_symbol)
        emit updated(priceUpdate);
}

PriceUpdateObservable::PriceUpdateObservable(QObject *parent)
    : QObject(parent), m_link(QSharedPointer<ListenerTarget<PriceUpdateObservable>>::create(this)),
      m_statusListener(new PSessionStatusListener(m_link))
{
    registerSessionListenerMetaTypes();
    qRegisterMetaType<O2G2Ptr<IO2GOfferRow>>("O2G2Ptr<IO2GOfferRow>");
    qRegisterMetaType<O2G2Ptr<IO2GResponseListener>>("O2G2Ptr<IO2GResponseListener>");
    qRegisterMetaType<O2G2Ptr<IO2GResponse>>("O2G2Ptr<IO2GResponse>");
    qRegisterMetaType<QPointer<PriceUpdateObserver>>("QPointer<PriceUpdateObserver>");
    qRegisterMetaType<QVector<PriceUpdate>>("QVector<cxdata::marketdata::PriceUpdate>");
    qRegisterMetaType<PriceUpdate>("cxdata::marketdata::PriceUpdate");
}

PriceUpdateObservable::~PriceUpdateObservable()
{
    // From here on no listener posts to this object, whatever the library is doing.
    m_link->clear();
    if (m_session) {
        if (m_tableUpdatesListener)
            m_session->unsubscribeResponse(m_tableUpdatesListener);
        m_session->unsubscribeSessionStatus(m_statusListener);
    }
    if (m_tableUpdatesListener)
        m_tableUpdatesListener->release();
    m_statusListener->release();
}

void PriceUpdateObservable::setSession(IO2GSession *session)
{
    // The old session has to be left first: once m_session is replaced, it can no longer be told
    // to drop the listeners.
    if (m_session) {
        if (m_tableUpdatesListener)
            m_session->unsubscribeResponse(m_tableUpdatesListener);
        m_session->unsubscribeSessionStatus(m_statusListener);
    }
    m_session = O2G2Ptr<IO2GSession>::shared(session);
    if (m_tableUpdatesListener)
        m_tableUpdatesListener->release();
    m_tableUpdatesListener = new PTableUpdatesResponseListener(m_link);
    if (!m_session)
        return;
    m_session->subscribeResponse(m_tableUpdatesListener);
    m_session->subscribeSessionStatus(m_statusListener);
}

void PriceUpdateObservable::addSymbol(const QString &symbol)
{
    // Runs at once when called on this object's thread and is queued otherwise. The symbol is
    // captured by value because the caller's string may be gone by then.
    QMetaObject::invokeMethod(
        this, [this, symbol] { _addSymbol(symbol); }, Qt::AutoConnection);
}

void PriceUpdateObservable::removeSymbol(const QString &symbol)
{
    QMetaObject::invokeMethod(
        this, [this, symbol] { _removeSymbol(symbol); }, Qt::AutoConnection);
}

void PriceUpdateObservable::addObserver(QPointer<PriceUpdateObserver> observer)
{
    // The QPointer is captured, not the bare pointer, so an observer deleted before the queued
    // call runs reads as null.
    QMetaObject::invokeMethod(
        this, [this, observer] { _addObserver(observer); }, Qt::AutoConnection);
}

void PriceUpdateObservable::removeObserver(QPointer<PriceUpdateObserver> observer)
{
    QMetaObject::invokeMethod(
        this, [this, observer] { _removeObserver(observer); }, Qt::AutoConnection);
}

void PriceUpdateObservable::publish(const PriceUpdate &priceUpdate)
{
    // The row has already been merged into m_offers at this point, so a symbol added later starts
    // from current values, but it gets nothing until its next row arrives.
    if (!m_symbols.contains(priceUpdate.symbol))
        return;
    emit priceUpdated(priceUpdate);
    for (const QPointer<PriceUpdateObserver> &observer : qAsConst(m_observers)) {
        // target is also the context object, so a call queued to another thread is discarded if
        // the observer dies first.
        if (PriceUpdateObserver *target = observer.data())
            QMetaObject::invokeMethod(
                target, [target, priceUpdate] { target->update(priceUpdate); }, Qt::AutoConnection);
    }
}

void PriceUpdateObservable::_addSymbol(QString symbol)
{
    // A new key starts at 0. Symbols are counted so that several users can share one: two adds and
    // one remove leave 1, and the symbol is still published.
    ++m_symbols[symbol];
}

void PriceUpdateObservable::_removeSymbol(QString symbol)
{
    const auto it = m_symbols.find(symbol);
    if (it == m_symbols.end())
        return;
    // The last user takes the entry out, since publish tests for the key and not for the count.
    if (it.value() <= 1)
        m_symbols.erase(it);
    else
        --it.value();
}

void PriceUpdateObservable::_addObserver(QPointer<PriceUpdateObserver> o)
{
    // Unlike symbols, observers are not counted: a second add changes nothing, and one remove ends
    // the updates.
    const auto same = [&o](const QPointer<PriceUpdateObserver> &held) { return held.data() == o.data(); };
    if (std::none_of(m_observers.cbegin(), m_observers.cend(), same))
        m_observers.append(o);
}

void PriceUpdateObservable::_removeObserver(QPointer<PriceUpdateObserver> o)
{
    // A gone observer reads as null either way, so a null argument purges the gone ones.
    PriceUpdateObserver *target = o.data();
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [target](const QPointer<PriceUpdateObserver> &held) {
                                         return held.data() == target;
                                     }),
                      m_observers.end());
}

void PriceUpdateObservable::onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status)
{
    // Runs again on each reconnect, which brings prices up to date after a break.
    if (status == IO2GSessionStatus::Connected || status == IO2GSessionStatus::ConnectedWithNeedToChangePassword)
        refreshOffers();
}

void PriceUpdateObservable::refreshOffers()
{
    if (!m_session)
        return;
    // The offers as they were at login come with the login; only without them is a refresh
    // request needed.
    const O2G2Ptr<IO2GLoginRules> rules(m_session->getLoginRules());
    if (rules && rules->isTableLoadedByDefault(OffersTable)) {
        const O2G2Ptr<IO2GResponse> response(rules->getTableRefreshResponse(OffersTable));
        // No listener was subscribed on this path, hence the null one.
        onTableRefreshResponse(O2G2Ptr<IO2GResponseListener>(), response);
        return;
    }
    const O2G2Ptr<IO2GRequestFactory> factory(m_session->getRequestFactory());
    if (!factory)
        return;
    const O2G2Ptr<IO2GRequest> request(factory->createRefreshTableRequest(OffersTable));
    if (!request)
        return;
    O2G2Ptr<IO2GResponseListener> listener(new RefreshTableResponseListener(request, m_link));
    // Subscribed before sending, or a quick answer could be missed.
    m_session->subscribeResponse(listener);
    m_session->sendRequest(request);
}

void PriceUpdateObservable::onTableRefreshResponse(O2G2Ptr<IO2GResponseListener> listener,
                                                   O2G2Ptr<IO2GResponse> data)
{
    // The call may have been queued, so the session can have been taken away meanwhile. Other
    // response types are ignored, yet the listener is still unsubscribed below, as it serves one
    // request.
    if (data && data->getType() == ResponseTableRefresh && m_session) {
        const O2G2Ptr<IO2GResponseReaderFactory> factory(m_session->getResponseReaderFactory());
        const O2G2Ptr<IO2GOffersTableResponseReader> reader(factory ? factory->createOffersTableReader(data)
                                                                    : nullptr);
        for (int i = 0; reader && i < reader->size(); ++i) {
            const O2G2Ptr<IO2GOfferRow> row(reader->getRow(i));
            if (row)
                publish(priceUpdateFromOfferRow(row));
        }
    }
    if (listener && m_session)
        m_session->unsubscribeResponse(listener);
}

void PriceUpdateObservable::onTableRefreshRequestFailed(O2G2Ptr<IO2GResponseListener> listener, QByteArray,
                                                        QByteArray)
{
    // No retry: the next connected status refreshes again.
    if (listener && m_session)
        m_session->unsubscribeResponse(listener);
}

void PriceUpdateObservable::onTablesUpdates(O2G2Ptr<IO2GResponse> tablesUpdates)
{
    offerPriceUpdates(tablesUpdates);
}

void PriceUpdateObservable::offerPriceUpdates(IO2GResponse *tablesUpdates)
{
    if (!m_session || !tablesUpdates)
        return;
    const O2G2Ptr<IO2GResponseReaderFactory> factory(m_session->getResponseReaderFactory());
    if (!factory)
        return;
    const O2G2Ptr<IO2GTablesUpdatesReader> reader(factory->createTablesUpdatesReader(tablesUpdates));
    if (!reader)
        return;
    // Updates are collected first and published after the loop, so no observer code runs while the
    // reader is still being walked. Each entry is a snapshot: if one row changes the bid and a
    // later one the ask of the same offer, two updates go out in that order, the second with both
    // changes.
    QVector<PriceUpdate> updates;
    for (int i = 0; i < reader->size(); ++i) {
        if (reader->getUpdateTable(i) != OffersTable)
            continue;
        const O2G2Ptr<IO2GOfferRow> row(reader->getOfferRow(i));
        if (!row)
            continue;
        // A change without a time (a subscription status, say) carries no price.
        if (!row->isTimeValid() || isZeroTime(row->getTime()))
            continue;
        updates.append(priceUpdateFromOfferRow(row));
    }
    for (const PriceUpdate &update : qAsConst(updates))
        publish(update);
}

PriceUpdate PriceUpdateObservable::knownOffer(const QByteArray &offerId)
{
    const auto known = m_offers.constFind(offerId);
    if (known != m_offers.cend() || offerId.isEmpty())
        return known != m_offers.cend() ? known.value() : PriceUpdate();
    // Not seen yet (the refresh at login may have come before the tables): the library's own
    // offers table, which may be read from any thread, has the whole row.
    const O2G2Ptr<IO2GTableManager> manager(m_session ? m_session->getTableManager() : nullptr);
    const O2G2Ptr<IO2GTable> offers(manager ? manager->getTable(OffersTable) : nullptr);
    const O2G2Ptr<IO2GRow> row(offers ? offers->findRow(offerId.constData()) : nullptr);
    PriceUpdate update;
    // The result is not stored here; priceUpdateFromOfferRow does that after laying the new row
    // over it.
    if (row)
        mergeOfferRow(update, static_cast<IO2GOfferRow *>(row.get()));
    return update;
}

void PriceUpdateObservable::mergeOfferRow(PriceUpdate &update, IO2GOfferRow *row)
{
    // A pushed row may lack the instrument. The known symbol must then survive, or publish would
    // find no match and drop the price.
    if (row->isInstrumentValid() && row->getInstrument() && *row->getInstrument())
        update.symbol = QString::fromLatin1(row->getInstrument());
    // Only fields the row marks as valid are taken: on a known 1.1000/1.1002, a row with just a
    // bid of 1.1001 gives 1.1001/1.1002.
    if (row->isBidValid())
        update.bid = row->getBid();
    if (row->isAskValid())
        update.ask = row->getAsk();
    if (row->isVolumeValid())
        update.volume = double(row->getVolume());
    if (row->isTimeValid())
        update.timestamp = corvexa::forexconnect::oleTimeToMSecs(row->getTime());
    update.hasBidAsk = true;
    update.hasLast = true;
    update.delayStatus = cxdata::marketdata::QuoteDelayStatus::None;
}

PriceUpdate PriceUpdateObservable::priceUpdateFromOfferRow(IO2GOfferRow *row)
{
    const QByteArray offerId = row->isOfferIDValid() ? QByteArray(row->getOfferID()) : QByteArray();
    PriceUpdate update = knownOffer(offerId);
    mergeOfferRow(update, row);
    // Rows without an id are not stored, or they would all share one entry.
    if (!offerId.isEmpty())
        m_offers.insert(offerId, update);
    return update;
}
