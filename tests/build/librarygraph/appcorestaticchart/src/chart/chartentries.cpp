// Planted: the capabilities are read from the application core's statics, not from the
// services the chart was handed.
bool offersEntryOrders()
{
    return AppCore::capabilities().testFlag(cxdata::BrokerCapability::EntryOrders);
}
