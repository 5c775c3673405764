/*
 * Registers the market-data types with Qt's meta-type system, guarded by a static so that repeated
 * calls cost almost nothing. The chart symbol types also get stream operators; the other records
 * and the enumerations are registered by name alone.
 */
#include "marketdata/marketdatametatypes.h"

#include <QMetaType>

#include "marketdata/chartsymbol.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/pricehistoryrequest.h"
#include "marketdata/priceupdate.h"
#include "marketdata/quoteupdate.h"
#include "marketdata/symbolattributes.h"
#include "marketdata/tacandles.h"

namespace cxdata {
namespace {

template<typename T>
void registerStreamable(const char *name)
{
    qRegisterMetaType<T>(name);
    // Lets a QVariant holding T be written to and read from a QDataStream, which QSettings also
    // uses for custom types; T needs both stream operators.
    qRegisterMetaTypeStreamOperators<T>(name);
}

bool registerAll()
{
    registerStreamable<fx::ChartSymbol>("fx::ChartSymbol");
    registerStreamable<fx::DataFeed>("fx::DataFeed");
    registerStreamable<fx::SymbolName>("fx::SymbolName");

    qRegisterMetaType<TACandles>("TACandles");
    qRegisterMetaType<PriceHistoryResponse>("cxdata::PriceHistoryResponse");
    qRegisterMetaType<marketdata::PriceUpdate>("cxdata::marketdata::PriceUpdate");
    // Queued connections find an argument type by its name as text, so this string must match the
    // fully qualified spelling in the pricesUpdated signals.
    qRegisterMetaType<QVector<marketdata::PriceUpdate>>("QVector<cxdata::marketdata::PriceUpdate>");
    qRegisterMetaType<marketdata::QuoteUpdate>("cxdata::marketdata::QuoteUpdate");
    qRegisterMetaType<marketdata::SymbolAttributes>("cxdata::marketdata::SymbolAttributes");

    qRegisterMetaType<session::SessionState>("cxdata::session::SessionState");
    // The chart-session state is the same enumeration under its own name.
    qRegisterMetaType<session::ChartSessionState>("cxdata::session::ChartSessionState");
    qRegisterMetaType<marketdata::DataIntervalType>("cxdata::marketdata::DataIntervalType");
    qRegisterMetaType<marketdata::OpenPriceCandlesMode>("cxdata::marketdata::OpenPriceCandlesMode");
    qRegisterMetaType<marketdata::PriceUpdateReason>("cxdata::marketdata::PriceUpdateReason");
    qRegisterMetaType<marketdata::QuoteDelayStatus>("cxdata::marketdata::QuoteDelayStatus");
    qRegisterMetaType<QuotationSide>("QuotationSide");
    // The value carries no result; it only gives the static in registerMarketDataMetaTypes()
    // something to be initialised with.
    return true;
}

} // namespace

void registerMarketDataMetaTypes()
{
    // A function-local static runs the registration once, thread-safely.
    static const bool registered = registerAll();
    Q_UNUSED(registered);
}

} // namespace cxdata
