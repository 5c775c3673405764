#include "trading_gui/brokersymboldialogs.h"

#include "app/facade/appcore.h"
#include "marketdata/pricehistorymediator.h"
#include "widgets/symboldialog.h"

namespace brokerdialogs {

QDialog *createSymbolDialog(std::shared_ptr<IBrokerWidgetFactory> factory, QWidget *parent)
{
    auto *dialog = new SymbolDialog(std::move(factory), parent);
    dialog->setDefaultDataFeed([] {
        cxdata::marketdata::PriceHistoryMediator *mediator = AppCore::priceHistoryMediator();
        return mediator ? mediator->defaultDataFeed() : fx::DataFeed();
    });
    return dialog;
}

} // namespace brokerdialogs
