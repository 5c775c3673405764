#include "broker/trading/pricehistoryhandler.h"

#include <QTimer>

#include "broker/session/historicaloffer.h"

namespace corvexa {
namespace forexconnect {

PriceHistoryHandler::PriceHistoryHandler(QObject *parent) : cxdata::IPriceHistoryHandler(parent) {}

PriceHistoryHandler::~PriceHistoryHandler() = default;

void PriceHistoryHandler::setHistoricalOffer(HistoricalOffer *historicalOffer)
{
    m_historicalOffer = historicalOffer;
}

bool PriceHistoryHandler::supportsRequestKind(int kind)
{
    return kind == 0;
}

bool PriceHistoryHandler::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 0: case 60: case 120: case 180: case 240: case 300: case 360: case 600: case 720: case 900:
    case 1200: case 1800: case 3600: case 7200: case 10800: case 14400: case 21600: case 28800:
    case 43200: case 86400: case 604800: case 2592000:
        return true;
    default:
        return false;
    }
}

QVector<cxdata::InstrumentPrice> PriceHistoryHandler::getPrices(const QStringList &, qint64)
{
    return {};
}

cxdata::GetQuotesReply *PriceHistoryHandler::getQuotes(const cxdata::QuotesRequest &request)
{
    auto *reply = new cxdata::GetQuotesReply(request);
    reply->error = QStringLiteral("FXCM is not connected");
    // The caller connects to finished() after this returns, so finish on a later turn.
    QTimer::singleShot(0, reply, &cxdata::GetQuotesReply::setFinished);
    return reply;
}

QVector<cxdata::InstrumentInfo> PriceHistoryHandler::getInstruments(const QStringList &)
{
    return {};
}

bool PriceHistoryHandler::getSymbolAttributes(const QString &, cxdata::marketdata::SymbolAttributes &)
{
    // No session, no offers: no symbol is known.
    return false;
}

bool PriceHistoryHandler::isBrokerFeed()
{
    return true;
}

QString PriceHistoryHandler::requestPriceHistory(const cxdata::PriceHistoryRequest &)
{
    // Refused while the broker is not connected, which without a broker library is always.
    return QString();
}

void PriceHistoryHandler::cancelRequest(const QString &)
{
}

cxdata::session::ChartSessionState PriceHistoryHandler::chartSessionState()
{
    return cxdata::session::ChartSessionState::Disconnected;
}

void PriceHistoryHandler::subscribePrices(const QString &) {}
void PriceHistoryHandler::unsubscribePrices(const QString &) {}
void PriceHistoryHandler::subscribeQuotes(const QString &, int) {}
void PriceHistoryHandler::unsubscribeQuotes(const QString &, int) {}
void PriceHistoryHandler::unsubscribeAllQuotes(int) {}

} // namespace forexconnect
} // namespace corvexa
