// Planted: the session is read from the application core's statics, not from the services
// the trade analysis window was handed.
bool statementsOffered()
{
    return AppCore::session() != nullptr;
}
