#pragma once

// The broker's symbol subscription window as every "Symbols..." command opens it: made by the
// broker's widget factory under parent, modeless, shown in front and deleted when closed.

#include "marketdata/ibrokerwidgetfactory.h"

class QDialog;
class QWidget;

// The window opened, or null when there is no factory or it makes none.
QDialog *showSymbolSubscriptionWindow(const BrokerWidgetFactoryPtr &factory, QWidget *parent);
