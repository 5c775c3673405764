#pragma once

// "/v1/instruments" and "/v1/prices": one-shot answers from the default feed's lists,
// written at once with their length.

#include <QByteArray>
#include <QVector>

#include "marketdata/instrumentinfo.h"
#include "webapi/requesthandler.h"
#include "webapi/webqueryformat.h"

namespace cxapi {
namespace web {

struct InstrumentColumns
{
    bool displayName = true;
    bool pip = true;
    bool precision = false;
};

// A pip or precision as the string the API gives: fixed-point with as many decimals as the
// whole part of the absolute decimal logarithm (0.0001 -> "0.0001", 10 -> "10.0").
QByteArray stepText(double value);
QByteArray instrumentsJson(const QVector<cxdata::InstrumentInfo> &instruments, const InstrumentColumns &columns);
QByteArray pricesJson(const QVector<cxdata::InstrumentPrice> &prices, DateTimeFormat format);

class InstrumentsRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    explicit InstrumentsRequestHandler(QObject *parent = nullptr);
    void processRequest(QHttpRequest *request, QHttpResponse *response) override;
};

class PricesRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    explicit PricesRequestHandler(QObject *parent = nullptr);
    void processRequest(QHttpRequest *request, QHttpResponse *response) override;
};

// The "instruments" argument: a list when present, else empty (every instrument).
QStringList instrumentNames(const QueryArguments &query);
// Status 200 with the body and its length.
void writeJsonReply(QHttpResponse *response, const QByteArray &body);

} // namespace web
} // namespace cxapi
