#pragma once

// "/v1/candles" and "/v1/ticks": check the arguments, start one history request and leave the
// answer to a responder that streams it as chunks, newest first.

#include <QString>

#include "webapi/requesthandler.h"

namespace cxapi {
namespace web {

// The interval code of a length in seconds that the API offers; empty for any other value.
QString intervalCodeForSeconds(const QString &seconds);

class CandlesRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    static constexpr int kDefaultCount = 300;
    static constexpr int kMaxCount = 5000;

    explicit CandlesRequestHandler(QObject *parent = nullptr);
    void processRequest(QHttpRequest *request, QHttpResponse *response) override;
};

class TicksRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    static constexpr int kDefaultCount = 1000;

    explicit TicksRequestHandler(QObject *parent = nullptr);
    void processRequest(QHttpRequest *request, QHttpResponse *response) override;
};

} // namespace web
} // namespace cxapi
