#include "exchanges/adapters/gemini/gempricehistoryhandler.h"

namespace gemq {

GemPriceHistoryHandler::GemPriceHistoryHandler(QSharedPointer<kestal::Log> log, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent)
{
}

GemPriceHistoryHandler::~GemPriceHistoryHandler() = default;

} // namespace gemq
