#pragma once

// A toolbar action of the scripting windows. An icon that is not in the resources would only
// log a warning at every paint; such an action shows its text instead.

#include <QString>

class QAction;
class QObject;

QAction *makeToolAction(const QString &text, const QString &iconPath, QObject *parent);
