#pragma once

// "/v1/stream/prices": an open chunked response that carries a snapshot of the latest prices,
// then every live price of the listed symbols, a heartbeat every ten seconds, and a
// disconnect object when the program shuts the web API down.

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include "marketdata/chartsymbol.h"
#include "marketdata/instrumentinfo.h"
#include "marketdata/priceupdate.h"
#include "webapi/baseresponder.h"
#include "webapi/requesthandler.h"

namespace cxdata {
class ClockTimer;
}

namespace cxapi {
namespace web {

QByteArray snapshotTickJson(const cxdata::InstrumentPrice &price, DateTimeFormat format);
// Empty for an update with neither bid and ask nor a last price.
QByteArray streamTickJson(const cxdata::marketdata::PriceUpdate &update, DateTimeFormat format);
QByteArray heartbeatJson(qint64 msecs, DateTimeFormat format);
QByteArray disconnectJson(qint64 msecs, DateTimeFormat format);

class PriceStreamResponder : public BaseResponder
{
    Q_OBJECT

public:
    static constexpr int kHeartbeatMs = 10000;

    explicit PriceStreamResponder(QHttpResponse *response);
    ~PriceStreamResponder() override;

    // Stores the filter (empty: every symbol) and starts the heartbeat.
    void setInstruments(const QStringList &instruments);

signals:
    void heartbeat(qlonglong msecs);

public slots:
    void onPriceUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::PriceUpdate &priceUpdate);
    void writeHeartbeat(qlonglong msecs);
    void disconnectClient(qlonglong msecs);

private:
    QSet<QString> m_instruments;
    cxdata::ClockTimer *m_heartbeatTimer;
};

class PricesStreamRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    explicit PricesStreamRequestHandler(QObject *parent = nullptr);
    void processRequest(QHttpRequest *request, QHttpResponse *response) override;
    bool isStream() const override { return true; }
};

} // namespace web
} // namespace cxapi
