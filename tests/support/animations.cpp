#include "support/animations.h"

#include <QAbstractAnimation>
#include <QList>
#include <QObject>
#include <QPointer>

namespace testsupport {

int finishAnimations(QObject *root)
{
    // Guarded: an animation that deletes itself when stopped may go while we walk the list.
    QList<QPointer<QAbstractAnimation>> animations;
    for (QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>())
        animations.append(animation);
    int ended = 0;
    for (const QPointer<QAbstractAnimation> &animation : animations) {
        if (!animation || animation->state() != QAbstractAnimation::Running || animation->totalDuration() < 0)
            continue;
        animation->setCurrentTime(animation->totalDuration());
        ++ended;
    }
    return ended;
}

} // namespace testsupport
