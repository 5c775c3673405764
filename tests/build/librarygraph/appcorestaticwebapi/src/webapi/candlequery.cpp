// Planted: the price history is read from the application core's statics, not from the data
// source the request handler factory was given.
void answerCandles(CandleQuery *query)
{
    query->setSource(AppCore::priceHistoryMediator());
}
