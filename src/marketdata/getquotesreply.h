#pragma once

// The asynchronous answer to a quotes request. The answering side fills `quotes` (or
// `error`) and then finishes the reply through the event loop, so `finished()` always comes
// after the call that created the reply has returned.

#include <QObject>
#include <QStringList>
#include <QVector>

#include "marketdata/quoteupdate.h"

namespace cxdata {

class GetQuotesReply : public QObject
{
    Q_OBJECT

public:
    // Created without a parent: whoever asked for the quotes owns the reply and deletes it.
    explicit GetQuotesReply(const QuotesRequest &request, QObject *parent = nullptr);
    GetQuotesReply(const QStringList &symbols, const QVector<marketdata::QuoteFieldId> &fields,
                   QObject *parent = nullptr);

    QStringList symbols;                       // as asked
    QVector<marketdata::QuoteFieldId> fields;  // as asked
    QVector<marketdata::Quote> quotes;         // the answer
    QString error;                             // empty on success
    bool finishedFlag = false;

    bool isFinished() const { return finishedFlag; }

public slots:
    void setFinished();

signals:
    void finished();
};

} // namespace cxdata
