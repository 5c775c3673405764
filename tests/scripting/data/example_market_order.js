var symbol = "AUD/USD";
var row =  OfferTable.findRowByInstrument(symbol);
var amount = 10000;
Order.createTrueMarketOrder(symbol, AccountTable.accounts[0], amount, "B", 0, 0);
return "Sent long order for " + OfferTable.instrument(row) + " @ " + OfferTable.ask(row);
