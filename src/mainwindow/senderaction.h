#pragma once

// Several menus share one slot for all their entries and tell them apart by the text each
// entry carries in its data (a file name, a path, a study name).

#include <QAction>
#include <QObject>
#include <QString>

// The data text of the action that sent the signal; empty when the sender is no action or
// carries no text, so the slot can ignore it.
inline QString senderActionText(QObject *sender)
{
    const auto *action = qobject_cast<QAction *>(sender);
    return action ? action->data().toString() : QString();
}
