/*
 * Answers the instrument list and the current prices as one JSON body each. Both handlers take the
 * same road: read the query, check the data source (and, for prices, the date-time format), ask
 * the source for its list, turn it into a byte array and hand that to writeJsonReply. When a check
 * fails the handler returns at once, so the source is not asked and no second reply is written.
 * The price stream shares instrumentNames with these handlers.
 */
#include "webapi/instrumentsrequesthandler.h"

#include <cmath>

#include "marketdata/ipricehistorymediator.h"
#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"

namespace cxapi {
namespace web {

QByteArray stepText(double value)
{
    // The logarithm of zero is minus infinity, and turning that or a NaN into an int is undefined,
    // so these values leave before the computation; zero gives "0".
    if (!std::isfinite(value) || value == 0.0)
        return QByteArray::number(value, 'f', 0);
    // A power of ten's logarithm may come out a hair short of the whole number it is.
    const double magnitude = std::fabs(std::log10(std::fabs(value)));
    // Without the small addition, a logarithm of 2.9999999999999996 for 0.001 would be floored to
    // 2 and the text would be "0.00"; with it the result is 3 decimals and "0.001".
    const int decimals = std::min(int(std::floor(magnitude + 1e-9)), 17);
    return QByteArray::number(value, 'f', decimals);
}

// The symbol is written for each instrument whatever the columns say, so every optional field can
// safely begin with a comma. An empty list gives an empty array, not an error.
QByteArray instrumentsJson(const QVector<cxdata::InstrumentInfo> &instruments, const InstrumentColumns &columns)
{
    QByteArray out = "{\"instruments\":[";
    for (int i = 0; i < instruments.size(); ++i) {
        const cxdata::InstrumentInfo &info = instruments.at(i);
        if (i > 0)
            out += ',';
        out += "{\"instrument\":";
        appendJsonString(out, info.symbol);
        if (columns.displayName) {
            out += ",\"displayName\":";
            appendJsonString(out, info.displayName);
        }
        if (columns.pip)
            out += ",\"pip\":\"" + stepText(info.pip) + '"';
        if (columns.precision)
            out += ",\"precision\":\"" + stepText(info.precision) + '"';
        out += '}';
    }
    out += "]}";
    return out;
}

QByteArray pricesJson(const QVector<cxdata::InstrumentPrice> &prices, DateTimeFormat format)
{
    QByteArray out = "{\"prices\":[";
    for (int i = 0; i < prices.size(); ++i) {
        const cxdata::InstrumentPrice &price = prices.at(i);
        if (i > 0)
            out += ',';
        out += "{\"instrument\":";
        appendJsonString(out, price.symbol);
        out += ",\"time\":\"" + formatDateTime(price.time, format) + "\",\"bid\":";
        appendJsonNumber(out, price.bid);
        out += ",\"ask\":";
        appendJsonNumber(out, price.ask);
        // A high or low of exactly zero counts as not known and its field is left out, while bid
        // and ask are written even when zero.
        if (price.high != 0.0) {
            out += ",\"high\":";
            appendJsonNumber(out, price.high);
        }
        if (price.low != 0.0) {
            out += ",\"low\":";
            appendJsonNumber(out, price.low);
        }
        out += '}';
    }
    out += "]}";
    return out;
}

QStringList instrumentNames(const QueryArguments &query)
{
    return query.contains(QStringLiteral("instruments")) ? query.list(QStringLiteral("instruments")) : QStringList();
}

void writeJsonReply(QHttpResponse *response, const QByteArray &body)
{
    response->setHeader("Content-Type", jsonContentType());
    // The length is that of the encoded bytes, not of characters, as HTTP counts it.
    response->setHeader("Content-Length", QByteArray::number(body.size()));
    response->writeHead(200);
    response->end(body);
}

InstrumentsRequestHandler::InstrumentsRequestHandler(QObject *parent) : WebQueryRequestHandler(parent) {}

void InstrumentsRequestHandler::processRequest(QHttpRequest *request, QHttpResponse *response)
{
    const QueryArguments query = QueryArguments::fromRequest(request);
    const QStringList names = instrumentNames(query);
    InstrumentColumns columns;
    // A given list replaces the defaults instead of adding to them: columns=pip switches
    // displayName off. Unknown names are ignored.
    if (query.contains(QStringLiteral("columns"))) {
        const QStringList wanted = query.list(QStringLiteral("columns"));
        columns.displayName = wanted.contains(QStringLiteral("displayName"));
        columns.pip = wanted.contains(QStringLiteral("pip"));
        columns.precision = wanted.contains(QStringLiteral("precision"));
    }
    cxdata::IPriceHistoryMediator *source = dataSource();
    if (!checkDataSource(response, source))
        return;
    writeJsonReply(response, instrumentsJson(source->getInstruments(decodeSlashes(names)), columns));
}

PricesRequestHandler::PricesRequestHandler(QObject *parent) : WebQueryRequestHandler(parent) {}

void PricesRequestHandler::processRequest(QHttpRequest *request, QHttpResponse *response)
{
    const QueryArguments query = QueryArguments::fromRequest(request);
    const QStringList names = instrumentNames(query);
    const DateTimeFormat format = acceptDateTimeFormat(request);
    const QDateTime since = queryDateTime(query, QStringLiteral("since"), format);
    cxdata::IPriceHistoryMediator *source = dataSource();
    if (!checkDataSource(response, source) || !checkDateTimeFormat(response, format))
        return;
    // Without a valid date the source gets 0, the same value the price stream passes for its
    // snapshot.
    const qint64 sinceMs = since.isValid() ? since.toMSecsSinceEpoch() : 0;
    writeJsonReply(response, pricesJson(source->getPrices(decodeSlashes(names), sinceMs), format));
}

} // namespace web
} // namespace cxapi
