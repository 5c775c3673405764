// Planted: the network manager is read from the application core's statics, not from the
// services the news window was handed.
void fetchThroughSharedManager(FeedFetch *fetch)
{
    fetch->setNetworkAccessManager(AppCore::networkAccessManager());
}
