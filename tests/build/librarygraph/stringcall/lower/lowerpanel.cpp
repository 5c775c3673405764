#include "lower/lowerpanel.h"

// Planted: a method of the library above, called by name where no link shows it.
void LowerPanel::refresh(QObject *owner)
{
    QMetaObject::invokeMethod(owner, "rebuildEverything");
}
