var symbol = "AUD/USD";
var row =  OfferTable.findRowByInstrument(symbol);
var amount = 10000;
var ask = OfferTable.ask(row);
var stop = ask - (25 * OfferTable.pointSize(row));
var limit = ask + (50 * OfferTable.pointSize(row));
Order.createTrueMarketOrder(symbol, AccountTable.accounts[0], amount, "B", stop, limit);
return "Sent long order for " + OfferTable.instrument(row) + " @ " + OfferTable.ask(row);
