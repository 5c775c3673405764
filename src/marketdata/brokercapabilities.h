#pragma once

// What the program's session can do. A window asks these, never which broker it is: the
// session answers them (ITradingSession::capabilities), the composition root hands the
// program session's answer to the application core once, and every window reads it from the
// services it is handed (AppServices::capabilities). A window that needs a new distinction
// adds a flag here and the sessions answer it; nothing below the root names a broker type.
//
// Kept apart from the broker widget factory's capability flags on purpose: those three values
// (trade, order stop and order limit editing) are the factory's own and fixed in its slot 6.

#include <QFlags>

namespace cxdata {

enum class BrokerCapability : unsigned {
    // The session streams quotes and trades nothing: no order tickets, trading tables,
    // scripts or trading commands are offered, and the quotes panel has only its quotes page.
    QuotesOnly = 0x01,
    // Entry orders (limit, stop, at market) can be created from a chart's price scale.
    EntryOrders = 0x02,
    // The order tickets (the full ticket and the mini ticket) trade through the session.
    OrderTicket = 0x04,
    // The session keeps trading accounts and their tables (accounts, orders, trades, closed
    // trades, summary); dialogs that offer accounts are given the broker's session.
    BrokerAccounts = 0x08,
    // Every row of the session's symbol table carries its own chart symbol (symbol and feed,
    // ITradingSession::chartSymbol), and the rows are listed in the session's order.
    ChartSymbolRows = 0x10,
    // The session's symbols are the broker's offered instruments, named alone: they are
    // listed by name, a chart takes only an offered one, and a chart's title reads the
    // offers once the session's tables are loaded.
    OfferedInstruments = 0x20,
    // The quotes are the broker's own live dealing prices, so a delay colour could only ever
    // say "real time" and is left out.
    DealingQuotes = 0x40,
};
Q_DECLARE_FLAGS(BrokerCapabilities, BrokerCapability)

} // namespace cxdata

Q_DECLARE_OPERATORS_FOR_FLAGS(cxdata::BrokerCapabilities)
