#pragma once

// Responders write the answers that come after processRequest has returned. Each is a child
// of its response and dies with it; once finished it writes nothing more.

#include <QObject>
#include <QPointer>
#include <QString>

#include "marketdata/pricehistoryrequest.h"
#include "webapi/webqueryformat.h"

class QHttpResponse;

namespace cxdata {
class IPriceHistoryMediator;
}

namespace cxapi {
namespace web {

class BaseResponder : public QObject
{
    Q_OBJECT

public:
    explicit BaseResponder(QHttpResponse *response);
    ~BaseResponder() override;

    bool isFinished() const { return m_finished; }
    void setDateTimeFormat(DateTimeFormat format) { m_format = format; }
    DateTimeFormat dateTimeFormat() const { return m_format; }

protected:
    QHttpResponse *response() const { return m_response; }
    void setFinished() { m_finished = true; }

private:
    QHttpResponse *m_response;
    DateTimeFormat m_format = DateTimeFormat::Iso;
    bool m_finished = false;
};

// Follows one history request through the mediator's answers and their continuation ids,
// writing each part newest first as chunks. A request still at the feed when the response
// goes (the client left) is cancelled.
class PriceHistoryResponder : public BaseResponder
{
    Q_OBJECT

public:
    explicit PriceHistoryResponder(QHttpResponse *response);
    ~PriceHistoryResponder() override;

    void setDataSource(cxdata::IPriceHistoryMediator *dataSource);
    QString currentRequestId() const { return m_requestId; }

    // Hands the request to the data source. False when it is not there (500, code 5) or did
    // not take the request (503, code 6); the error reply is written then.
    bool start(const cxdata::PriceHistoryRequest &request);
    // Takes the request back from the feed; it may be started again, its client sees nothing
    // of it as long as no part was written.
    void withdraw();
    // Answers 503, code 6, with the message and closes the connection; a request at the feed
    // is cancelled.
    void refuse(const QString &message);
    // Whether a part of the answer was written (the status line is out).
    bool hasAnswerBegun() const { return m_headersWritten; }

signals:
    // The response is over (answered, refused, or its client left): the request no longer
    // needs the feed.
    void released();

public slots:
    void onRequestFinished(const cxdata::PriceHistoryResponse &inResponse);
    void onRequestFailed(const QString &requestId, const QString &error);

protected:
    // Appends the answer's entries, newest first, each framed as one chunk.
    virtual void appendChunks(QByteArray &out, const cxdata::PriceHistoryResponse &answer) const = 0;

private:
    void onResponseDone();

    QPointer<cxdata::IPriceHistoryMediator> m_dataSource;
    QString m_requestId;
    bool m_headersWritten = false;
};

class CandleResponder : public PriceHistoryResponder
{
    Q_OBJECT

public:
    using PriceHistoryResponder::PriceHistoryResponder;

protected:
    void appendChunks(QByteArray &out, const cxdata::PriceHistoryResponse &answer) const override;
};

class TickResponder : public PriceHistoryResponder
{
    Q_OBJECT

public:
    using PriceHistoryResponder::PriceHistoryResponder;

protected:
    void appendChunks(QByteArray &out, const cxdata::PriceHistoryResponse &answer) const override;
};

} // namespace web
} // namespace cxapi
