// The facade's own statics: allowed here.
void dropSharedManager()
{
    AppCore::deleteNetworkAccessManager();
}
