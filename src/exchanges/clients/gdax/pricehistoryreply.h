#pragma once

// The caller's handle on one candle request: it carries its request id from the start and
// finishes once, later, with the candles or an error text. Held through a shared pointer
// without parent; results for other ids, and anything after the first finish, change nothing.

#include <QObject>
#include <QString>

#include "exchanges/clients/gdax/candle.h"

namespace gdax {

class PriceHistoryReply : public QObject
{
    Q_OBJECT

public:
    explicit PriceHistoryReply(QObject *parent = nullptr);
    ~PriceHistoryReply() override;

    QString requestId() const { return m_requestId; }
    void setRequestId(const QString &requestId) { m_requestId = requestId; }

    PriceHistoryResponse response() const { return m_response; }
    // Empty on success.
    QString errorText() const { return m_errorText; }
    bool isFinished() const { return m_finished; }

public slots:
    void setFinished();
    // Downloader results; only those for this reply's id count.
    void onRequestFinished(const gdax::PriceHistoryResponse &response);
    void onRequestFailed(const QString &requestId, const QString &errorMessage);

signals:
    void finished();

private:
    bool m_finished = false;
    PriceHistoryResponse m_response;
    QString m_errorText;
    QString m_requestId;
};

} // namespace gdax
