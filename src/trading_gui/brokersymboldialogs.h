#pragma once

// The broker-neutral symbol search dialog as both broker widget factories make it: over the
// factory itself (kept alive for its "Add Symbols" button), a symbol named without a feed
// taking the mediator's default feed at the moment it is chosen (none without a mediator).

#include <memory>

class IBrokerWidgetFactory;

namespace cxdata {
namespace marketdata {
class PriceHistoryMediator;
} // namespace marketdata
} // namespace cxdata

class QDialog;
class QWidget;

namespace brokerdialogs {

QDialog *createSymbolDialog(std::shared_ptr<IBrokerWidgetFactory> factory,
                            cxdata::marketdata::PriceHistoryMediator *mediator, QWidget *parent);

} // namespace brokerdialogs
