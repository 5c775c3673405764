#pragma once

// What the order ticket and the mini ticket compute alike: the value of one pip of an order,
// the account risk and reward of a stop and a limit given in pips, and the text that shows
// them. Both tickets show the same numbers for the same order, so they share one rule.
//
// The broker quotes a pip cost per base unit of the account (1,000 units on most accounts,
// more on some), so one pip of an order of n units is worth n / base unit x pip cost. An
// account without a base unit cannot tell: its amounts read "—" rather than a division by 0.

#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>

#include "marketdata/chartsymbol.h"
#include "marketdata/ibrokerwidgetfactory.h"

class QForexConnect;
class QModelIndex;
class QWidget;

namespace ticketmath {

// Column column of a broker table's row (any index of the row): the tables answer every
// column of a row under Qt::UserRole + 1 + column.
QVariant cell(const QModelIndex &row, int column);

// The value of one pip of units; not finite when baseUnit is 0.
double pipValue(double units, double baseUnit, double pipCost);

// An amount in the account currency: the locale's currency form with the currency code as
// symbol; "—" for a value that is not finite.
QString currencyText(const QLocale &locale, double value, const QString &currency);

// "Account Risk: %1 (%2%). " for a risk in the account currency and the account balance;
// the share reads "—" when the balance or the risk is unknown.
QString accountRiskText(const QLocale &locale, double risk, double balance, const QString &currency);

// "R:R %1:1" with reward / risk in two significant digits; empty unless both are non-zero
// and finite.
QString rewardToRiskText(const QLocale &locale, double reward, double risk);

// The account's currency ("BASE_CRNCY" of the session's system properties); empty without a
// session or the property.
QString accountCurrency(const QForexConnect *facade);

// Distance in pips of a price difference; 0 when either is 0.
double pips(double distance, double pointSize);

// Decimals that show whole pips of a point size (4 for 0.0001, 2 for 0.01; 0 for none).
int pipDecimals(double pointSize);

// Opens the factory's symbol dialog over parent, restricted to subscribed symbols; the chosen
// chart symbol goes to chosen, while parent lives. Nothing opens without a factory.
void showSubscribedSymbolDialog(const BrokerWidgetFactoryPtr &factory, QWidget *parent,
                                const std::function<void(const fx::ChartSymbol &)> &chosen);

} // namespace ticketmath
