#pragma once

// Fills the broker session's offers as the table mirror would after a login: the records go
// into the mirror's offers store, which the session feeds into its offers model. Offer ids
// count from 1 in the order given, so the rows keep that order (up to nine offers).

#include <QByteArray>

#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"

struct BrokerOfferRow
{
    const char *instrument;
    int digits = 5;
    int type = 1;
    double bid = 0, ask = 0, low = 0, high = 0;
};

inline void addBrokerOffer(QForexConnect &session, const BrokerOfferRow &row)
{
    OfferTableModel *store = session.client()->tableModel()->offerTableModel();
    corvexa::forexconnect::Offer offer;
    offer.offerId = QByteArray::number(store->records().size() + 1);
    offer.instrument = row.instrument;
    offer.digits = row.digits;
    offer.instrumentType = row.type;
    offer.bid = row.bid;
    offer.ask = row.ask;
    offer.low = row.low;
    offer.high = row.high;
    store->slotInsert(offer);
}

// A new bid for the offer of that row, as a price update would bring it.
inline void setBrokerOfferBid(QForexConnect &session, int row, double bid)
{
    OfferTableModel *store = session.client()->tableModel()->offerTableModel();
    corvexa::forexconnect::Offer offer = store->records().at(row);
    offer.bid = bid;
    store->slotInsert(offer);
}
