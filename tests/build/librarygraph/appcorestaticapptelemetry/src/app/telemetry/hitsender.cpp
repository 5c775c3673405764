// Planted: the network manager is read from the application core's statics, not from the one
// the tracker was given.
void sendHit(HitSender *sender)
{
    sender->setNetworkAccessManager(AppCore::networkAccessManager());
}
