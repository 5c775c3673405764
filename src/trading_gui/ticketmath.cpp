/*
 * Turns prices, units and pip costs into the figures and texts of an order ticket, and opens the
 * symbol dialog for it. The functions keep no state. An amount that cannot be computed travels as
 * NaN from pipValue() through the caller's arithmetic, and the text functions turn it into a dash
 * or an empty string.
 */
#include "trading_gui/ticketmath.h"

#include <QDialog>
#include <QMap>
#include <QModelIndex>
#include <QStringList>

#include <cmath>

#include "broker/session/qforexconnect.h"
#include "widgets/symboldialog.h"

namespace ticketmath {

namespace {
const QString kUnknown = QStringLiteral("\u2014");
}

QVariant cell(const QModelIndex &row, int column)
{
    return row.data(Qt::UserRole + 1 + column);
}

double pipValue(double units, double baseUnit, double pipCost)
{
    if (baseUnit == 0)
        return std::nan("");
    // 10,000 units with a base unit of 1,000 and a pip cost of 0.1 give 10 x 0.1 = 1.0 per pip.
    return units / baseUnit * pipCost;
}

QString currencyText(const QLocale &locale, double value, const QString &currency)
{
    if (!std::isfinite(value))
        return kUnknown;
    // Without the account's currency the locale's own symbol would be a guess.
    if (currency.isEmpty())
        return locale.toString(value, 'f', 2);
    return locale.toCurrencyString(value, currency);
}

QString accountRiskText(const QLocale &locale, double risk, double balance, const QString &currency)
{
    // A risk of 50 on a balance of 2,000 reads 2.50; a zero balance must not reach the division.
    const QString share = std::isfinite(risk) && balance != 0
                              ? locale.toString(risk / balance * 100.0, 'f', 2)
                              : kUnknown;
    return QObject::tr("Account Risk: %1 (%2%). ").arg(currencyText(locale, risk, currency), share);
}

QString rewardToRiskText(const QLocale &locale, double reward, double risk)
{
    if (risk == 0 || reward == 0 || !std::isfinite(risk) || !std::isfinite(reward))
        return QString();
    // A reward of 30 against a risk of 20 reads "R:R 1.5:1".
    return QObject::tr("R:R %1:1").arg(locale.toString(reward / risk, 'g', 2));
}

QString accountCurrency(const QForexConnect *facade)
{
    if (!facade || !facade->session())
        return QString();
    const QString name = QStringLiteral("BASE_CRNCY");
    return QForexConnect::systemProperties(facade->session(), {name}).value(name);
}

double pips(double distance, double pointSize)
{
    if (distance == 0 || pointSize == 0)
        return 0;
    return distance / pointSize;
}

int pipDecimals(double pointSize)
{
    if (!(pointSize > 0) || !std::isfinite(pointSize))
        return 0;
    // 0.001 is not exact in binary: its logarithm may land a hair under 3.
    return int(std::fabs(std::log10(pointSize)) + 1e-9);
}

void showSubscribedSymbolDialog(const BrokerWidgetFactoryPtr &factory, QWidget *parent,
                                const std::function<void(const fx::ChartSymbol &)> &chosen)
{
    if (!factory)
        return;
    QDialog *dialog = factory->createSymbolDialog(parent);
    if (!dialog)
        return;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The filter and the callback exist only on SymbolDialog; a dialog of another type is shown
    // without them.
    if (auto *symbols = qobject_cast<SymbolDialog *>(dialog)) {
        symbols->setSubscribedOnly(true);
        QObject::connect(symbols, &SymbolDialog::symbolSelected, parent, chosen);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace ticketmath
