#pragma once

// The amounts the broker takes for one instrument on one account: its trading settings'
// minimum and maximum quantity and base unit size. Every ticket and dialog that sends an
// amount asks refusal() before it sends, so an amount of 0, a negative one, one that is no
// number, or one outside the broker's bounds is refused with the reason and never sent; the
// order request builder asks again for every request, whoever made it (a script included).
// When the session has no trading settings (or no row of the account) the bounds are unknown
// and only the sign and the number are checked; the broker then has the last word.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/forexconnect/forexconnect.h"

struct AmountBounds
{
    bool known = false;
    int minimum = 0;
    int maximum = 0;
    int baseUnit = 0;

    static AmountBounds of(IO2GSession *session, const QByteArray &instrument, const QByteArray &accountId);
    // The same for the instrument of an offer id (the live offers table, else the offers the
    // login brought); unknown when neither shows the offer.
    static AmountBounds ofOffer(IO2GSession *session, const QByteArray &offerId, const QByteArray &accountId);

    // Why units of the instrument cannot be sent; empty when they can.
    QString refusal(double units) const;
    // The same for a value a user typed (a number or its text): one that is no number is
    // refused too. On success units holds the whole number of units.
    QString refusal(const QVariant &typed, double scale, int *units) const;
};

// The library's row of an account: from the accounts the login brought, else from the table
// manager's accounts table; null when the session has neither.
O2G2Ptr<IO2GAccountRow> brokerAccountRow(IO2GSession *session, const QByteArray &accountId);

// The instrument symbol of an offer id, found as ofOffer() finds it; empty when unknown.
QByteArray brokerOfferInstrument(IO2GSession *session, const QByteArray &offerId);
