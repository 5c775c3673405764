/*
 * Both result slots store the response and error text before calling setFinished(), so a listener
 * on finished() reads the final values.
 */
#include "exchanges/clients/gdax/pricehistoryreply.h"

namespace gdax {

PriceHistoryReply::PriceHistoryReply(QObject *parent) : QObject(parent) {}

PriceHistoryReply::~PriceHistoryReply() = default;

void PriceHistoryReply::setFinished()
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls setFinished() again returns at once.
    m_finished = true;
    emit finished();
}

void PriceHistoryReply::onRequestFinished(const PriceHistoryResponse &response)
{
    if (m_finished || response.requestId != m_requestId)
        return;
    m_response = response;
    m_errorText.clear();
    setFinished();
}

void PriceHistoryReply::onRequestFailed(const QString &requestId, const QString &errorMessage)
{
    if (m_finished || requestId != m_requestId)
        return;
    m_response = PriceHistoryResponse();
    m_response.requestId = requestId;
    m_errorText = errorMessage;
    setFinished();
}

} // namespace gdax
