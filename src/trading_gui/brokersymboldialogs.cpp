/*
 * Makes the symbol dialog and hands it a callback for the default feed.
 */
#include "trading_gui/brokersymboldialogs.h"

#include "marketdata/pricehistorymediator.h"
#include "widgets/symboldialog.h"

namespace brokerdialogs {

QDialog *createSymbolDialog(std::shared_ptr<IBrokerWidgetFactory> factory,
                            cxdata::marketdata::PriceHistoryMediator *mediator, QWidget *parent)
{
    auto *dialog = new SymbolDialog(std::move(factory), parent);
    // The callback keeps the bare pointer, so a mediator that is given must outlive its use by the
    // dialog.
    dialog->setDefaultDataFeed([mediator] {
        return mediator ? mediator->defaultDataFeed() : fx::DataFeed();
    });
    return dialog;
}

} // namespace brokerdialogs
