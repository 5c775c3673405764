/*
 * Checks an order amount against the broker's limits for one instrument and account, and words the
 * reason when it is refused. An offer id is first turned into an instrument; instrument and
 * account row then go to the session's trading settings, which give the minimum, maximum and base
 * unit. The refusals test an amount against these, and an empty text means no objection. Bounds
 * not marked known leave only the general checks.
 */
#include "broker/session/amountbounds.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AmountBounds", text);
}

// Whole amounts show no decimals and others two, in the default locale: 1100.5 ends in 50.
QString units(double amount)
{
    return QLocale().toString(amount, 'f', amount == std::trunc(amount) ? 0 : 2);
}

} // namespace

// Asks the table manager only when the login's account list yields no match. The result can be
// null, as without a session or id, so callers must test it.
O2G2Ptr<IO2GAccountRow> brokerAccountRow(IO2GSession *session, const QByteArray &accountId)
{
    if (!session || accountId.isEmpty())
        return {};
    // The accounts as the login brought them, when the login loads them by default.
    const O2G2Ptr<IO2GLoginRules> rules(session->getLoginRules());
    const O2G2Ptr<IO2GResponseReaderFactory> readers(session->getResponseReaderFactory());
    if (rules && readers && rules->isTableLoadedByDefault(AccountsTable)) {
        const O2G2Ptr<IO2GResponse> response(rules->getTableRefreshResponse(AccountsTable));
        const O2G2Ptr<IO2GAccountsTableResponseReader> reader(response ? readers->createAccountsTableReader(response)
                                                                       : nullptr);
        for (int i = 0; reader && i < reader->size(); ++i) {
            O2G2Ptr<IO2GAccountRow> row(reader->getRow(i));
            if (row && accountId == row->getAccountID())
                return row;
        }
    }
    const O2G2Ptr<IO2GTableManager> manager(session->getTableManager());
    const O2G2Ptr<IO2GTable> accounts(manager ? manager->getTable(AccountsTable) : nullptr);
    return O2G2Ptr<IO2GAccountRow>(
        accounts ? static_cast<IO2GAccountRow *>(accounts->findRow(accountId.constData())) : nullptr);
}

QByteArray brokerOfferInstrument(IO2GSession *session, const QByteArray &offerId)
{
    if (!session || offerId.isEmpty())
        return QByteArray();
    const O2G2Ptr<IO2GTableManager> manager(session->getTableManager());
    const O2G2Ptr<IO2GTable> offers(manager ? manager->getTable(OffersTable) : nullptr);
    const O2G2Ptr<IO2GOfferRow> live(offers ? static_cast<IO2GOfferRow *>(offers->findRow(offerId.constData()))
                                            : nullptr);
    // The live table wins here; the login's list is only the fallback, the reverse of the account
    // lookup.
    if (live)
        return QByteArray(live->getInstrument());
    // Before the tables are loaded: the offers as the login brought them.
    const O2G2Ptr<IO2GLoginRules> rules(session->getLoginRules());
    const O2G2Ptr<IO2GResponseReaderFactory> readers(session->getResponseReaderFactory());
    if (!rules || !readers || !rules->isTableLoadedByDefault(OffersTable))
        return QByteArray();
    const O2G2Ptr<IO2GResponse> response(rules->getTableRefreshResponse(OffersTable));
    const O2G2Ptr<IO2GOffersTableResponseReader> reader(response ? readers->createOffersTableReader(response)
                                                                 : nullptr);
    for (int i = 0; reader && i < reader->size(); ++i) {
        const O2G2Ptr<IO2GOfferRow> row(reader->getRow(i));
        if (row && offerId == row->getOfferID())
            return QByteArray(row->getInstrument());
    }
    return QByteArray();
}

AmountBounds AmountBounds::ofOffer(IO2GSession *session, const QByteArray &offerId, const QByteArray &accountId)
{
    return of(session, brokerOfferInstrument(session, offerId), accountId);
}

AmountBounds AmountBounds::of(IO2GSession *session, const QByteArray &instrument, const QByteArray &accountId)
{
    AmountBounds bounds;
    if (!session || instrument.isEmpty())
        return bounds;
    const O2G2Ptr<IO2GLoginRules> rules(session->getLoginRules());
    const O2G2Ptr<IO2GTradingSettingsProvider> settings(rules ? rules->getTradingSettingsProvider() : nullptr);
    const O2G2Ptr<IO2GAccountRow> account = brokerAccountRow(session, accountId);
    if (!settings || !account)
        return bounds;
    bounds.minimum = settings->getMinQuantity(instrument.constData(), account);
    bounds.maximum = settings->getMaxQuantity(instrument.constData(), account);
    bounds.baseUnit = settings->getBaseUnitSize(instrument.constData(), account);
    // Settings that contradict themselves bound nothing.
    bounds.known = bounds.minimum >= 0 && bounds.maximum > 0 && bounds.maximum >= bounds.minimum;
    return bounds;
}

// The order of the tests matters: NaN compares false with every number, so it must be caught
// before the range tests.
QString AmountBounds::refusal(double amount) const
{
    if (!std::isfinite(amount))
        return tr("The amount is not a number. Nothing was sent.");
    if (amount <= 0)
        return tr("The amount %1 is not above 0. Nothing was sent.").arg(units(amount));
    // The typed overload converts an accepted amount to int, which is undefined for a value beyond
    // that range.
    if (amount > std::numeric_limits<int>::max())
        return tr("The amount %1 is more than an order can carry. Nothing was sent.").arg(units(amount));
    if (!known)
        return QString();
    if (amount < minimum)
        return tr("The amount %1 is below the broker's minimum of %2 for this instrument and account. "
                  "Nothing was sent.")
            .arg(units(amount), units(minimum));
    if (amount > maximum)
        return tr("The amount %1 is above the broker's maximum of %2 for this instrument and account. "
                  "Nothing was sent.")
            .arg(units(amount), units(maximum));
    // A base unit of 0 must skip this test, since the remainder would be NaN and refuse every
    // amount. With a unit of 1000, 3000 leaves 0 and passes, while 1500 leaves 500 and is refused.
    if (baseUnit > 0 && std::fmod(amount, baseUnit) != 0)
        return tr("The amount %1 is not a multiple of the broker's base unit of %2. Nothing was sent.")
            .arg(units(amount), units(baseUnit));
    return QString();
}

// The typed value times the scale gives units: 1.1 at 1000 is 1100. The output is written only on
// acceptance, so after a refusal the caller's variable keeps its old value; a null pointer skips
// it.
QString AmountBounds::refusal(const QVariant &typed, double scale, int *units) const
{
    bool isNumber = false;
    // Blank input counts as 0, so it is refused as not above 0 rather than as not a number.
    const double value = typed.toString().trimmed().isEmpty() ? 0.0 : typed.toDouble(&isNumber);
    if (!typed.toString().trimmed().isEmpty() && !isNumber)
        return tr("The amount \"%1\" is not a number. Nothing was sent.").arg(typed.toString());
    // A typed 1.1 thousands is 1100.0000000000002 units in binary: a difference that small is
    // the multiplication's, not the trader's, and must not fail the base unit or be cut off.
    double amount = value * scale;
    const double whole = std::round(amount);
    // The tolerance grows with the amount, about 0.0000011 at 1100. A typed 1.1005 at scale 1000
    // gives 1100.5, which is not snapped and keeps its fraction for the base unit test.
    if (std::isfinite(amount) && std::abs(amount - whole) <= 1e-9 * std::max(1.0, std::abs(amount)))
        amount = whole;
    const QString why = refusal(amount);
    if (why.isEmpty() && units)
        *units = int(std::trunc(amount));
    return why;
}
