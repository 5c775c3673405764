// Planted: the widget factory is read from the application core's statics, not from the
// services the window was handed.
bool canOpenSymbolWindows()
{
    return AppCore::brokerWidgetFactory() != nullptr;
}
