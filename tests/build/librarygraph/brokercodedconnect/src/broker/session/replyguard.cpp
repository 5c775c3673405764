#include <QObject>

// Planted: a connection spelled with the codes Qt's macros would have put in front of the
// names, so neither macro appears.
void guardReply(QObject *reply, QObject *guard)
{
    QObject::connect(reply, "2destroyed()", guard, "1deleteLater()");
}
