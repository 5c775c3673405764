#include <QMetaMethod>
#include <QObject>

// Planted: the slot is looked up by its name and then invoked.
void callSlot(QObject *target)
{
    const int index = target->metaObject()->indexOfSlot("onAnswer()");
    if (index >= 0)
        target->metaObject()->method(index).invoke(target, Qt::QueuedConnection);
}
