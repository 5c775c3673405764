#pragma once

// The broker-neutral symbol search dialog as both broker widget factories make it: over the
// factory itself (kept alive for its "Add Symbols" button), a symbol named without a feed
// taking the program's default feed at the moment it is chosen.

#include <memory>

class IBrokerWidgetFactory;
class QDialog;
class QWidget;

namespace brokerdialogs {

QDialog *createSymbolDialog(std::shared_ptr<IBrokerWidgetFactory> factory, QWidget *parent);

} // namespace brokerdialogs
