#pragma once

// The broker's live prices. The library reports offer prices on its own threads; this object
// lives on the session client's worker thread, reads the offers refresh once per connection and
// every pushed offer change there, and publishes a PriceUpdate for each symbol somebody has
// registered. Consumers on the GUI thread (the FXCM price-history handler and its quote maker)
// receive priceUpdated queued, so reading the library's rows never costs the GUI thread time.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "broker/session/responsemanager.h"
#include "broker/session/sessionlisteners.h"
#include "marketdata/priceupdate.h"
#include "platform/forexconnect/forexconnect.h"

Q_DECLARE_METATYPE(O2G2Ptr<IO2GResponseListener>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GOfferRow>)

// Watches one symbol: update() passes on the records of that symbol only.
class PriceUpdateObserver : public QObject
{
    Q_OBJECT

public:
    explicit PriceUpdateObserver(const QString &symbol, QObject *parent = nullptr);
    QString symbol() const { return m_symbol; }

    Q_INVOKABLE void update(cxdata::marketdata::PriceUpdate priceUpdate);

signals:
    void updated(cxdata::marketdata::PriceUpdate priceUpdate);

private:
    QString m_symbol;
};

Q_DECLARE_METATYPE(QPointer<PriceUpdateObserver>)

// What the users of live prices see. The registering calls may come from any thread: each
// reaches the observable's own thread (at once when called there, queued otherwise).
class IPriceUpdateObservable
{
public:
    virtual ~IPriceUpdateObservable() = default;

    // Registrations are counted: a symbol added twice needs two removals.
    virtual void addSymbol(const QString &symbol) = 0;
    virtual void removeSymbol(const QString &symbol) = 0;
    virtual void addObserver(QPointer<PriceUpdateObserver> observer) = 0;
    // A null observer purges the entries whose observer is gone.
    virtual void removeObserver(QPointer<PriceUpdateObserver> observer) = 0;
    // On the observable's thread: drops records of unregistered symbols, emits the others.
    virtual void publish(const cxdata::marketdata::PriceUpdate &priceUpdate) = 0;

protected:
    IPriceUpdateObservable() = default;
    IPriceUpdateObservable(const IPriceUpdateObservable &) = default;
    IPriceUpdateObservable &operator=(const IPriceUpdateObservable &) = default;
};

// The library's listeners (in the .cpp): they only post queued calls to the observable.
class PSessionStatusListener;
class PTableUpdatesResponseListener;
class RefreshTableResponseListener;

class PriceUpdateObservable : public QObject, public IPriceUpdateObservable
{
    Q_OBJECT

public:
    explicit PriceUpdateObservable(QObject *parent = nullptr);
    ~PriceUpdateObservable() override;

    // Subscribes the listeners to the session (replacing an earlier one). Called once, before
    // the observable moves to its thread.
    void setSession(IO2GSession *session);

    void addSymbol(const QString &symbol) override;
    void removeSymbol(const QString &symbol) override;
    void addObserver(QPointer<PriceUpdateObserver> observer) override;
    void removeObserver(QPointer<PriceUpdateObserver> observer) override;
    void publish(const cxdata::marketdata::PriceUpdate &priceUpdate) override;

signals:
    // Emitted on the observable's thread.
    void priceUpdated(cxdata::marketdata::PriceUpdate priceUpdate);

private:
    Q_INVOKABLE void _addSymbol(QString symbol);
    Q_INVOKABLE void _removeSymbol(QString symbol);
    Q_INVOKABLE void _addObserver(QPointer<PriceUpdateObserver> o);
    Q_INVOKABLE void _removeObserver(QPointer<PriceUpdateObserver> o);
    Q_INVOKABLE void onTableRefreshResponse(O2G2Ptr<IO2GResponseListener> listener, O2G2Ptr<IO2GResponse> data);
    Q_INVOKABLE void onTableRefreshRequestFailed(O2G2Ptr<IO2GResponseListener> listener, QByteArray requestId,
                                                 QByteArray error);
    Q_INVOKABLE void onTablesUpdates(O2G2Ptr<IO2GResponse> tablesUpdates);
    Q_INVOKABLE void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status);

    void refreshOffers();
    void offerPriceUpdates(IO2GResponse *tablesUpdates);
    // The row's price merged over what is known of its offer. A pushed row carries only the
    // cells that changed (often no instrument, sometimes no ask), so the last known values of
    // the offer fill the rest; a full row replaces them all.
    cxdata::marketdata::PriceUpdate priceUpdateFromOfferRow(IO2GOfferRow *row);
    // The last known price of an offer; one not seen yet is read from the library's offers.
    cxdata::marketdata::PriceUpdate knownOffer(const QByteArray &offerId);
    static void mergeOfferRow(cxdata::marketdata::PriceUpdate &update, IO2GOfferRow *row);

    // The listeners queue typed calls of the private members below.
    friend class PSessionStatusListener;
    friend class PTableUpdatesResponseListener;
    friend class RefreshTableResponseListener;

    QSharedPointer<ListenerTarget<PriceUpdateObservable>> m_link;
    O2G2Ptr<IO2GSession> m_session;
    PSessionStatusListener *m_statusListener = nullptr;
    PTableUpdatesResponseListener *m_tableUpdatesListener = nullptr;
    QVector<QPointer<PriceUpdateObserver>> m_observers;
    QMap<QString, int> m_symbols;
    // The latest price of every offer seen, by offer id (this thread only).
    QHash<QByteArray, cxdata::marketdata::PriceUpdate> m_offers;
};
