// The composition root hands the web API its data source: allowed here.
void wireWebApi(QueryHandlerFactory *factory)
{
    factory->setDataSource(AppCore::priceHistoryMediator());
}
