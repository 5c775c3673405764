/*
 * Stores what was asked for and announces completion; both constructors end in the one taking
 * symbols and fields.
 */
#include "marketdata/getquotesreply.h"

namespace cxdata {

GetQuotesReply::GetQuotesReply(const QuotesRequest &request, QObject *parent)
    : GetQuotesReply(request.symbols, request.fields, parent)
{
}

GetQuotesReply::GetQuotesReply(const QStringList &symbols_, const QVector<marketdata::QuoteFieldId> &fields_,
                               QObject *parent)
    : QObject(parent), symbols(symbols_), fields(fields_)
{
}

void GetQuotesReply::setFinished()
{
    // Set before the signal, so directly connected slots already see isFinished() return true.
    finishedFlag = true;
    emit finished();
}

} // namespace cxdata
