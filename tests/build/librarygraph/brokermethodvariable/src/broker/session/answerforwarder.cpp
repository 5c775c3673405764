#include <QObject>

// Planted: the method's name is held in a variable, so no string literal follows the object,
// yet the call is still made by name.
void forwardAnswer(QObject *receiver)
{
    const char *method = "onAnswer";
    QMetaObject::invokeMethod(receiver, method, Qt::QueuedConnection);
}
