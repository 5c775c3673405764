/*
 * Words a failed study reading as a translated clause, chosen by its outcome; the stored reason is
 * left out when the time limit ended it.
 */
#include "scripting/studyhost/studyfilereading.h"

#include <QCoreApplication>

QString StudyFileReading::unreadReason(int timeLimitMs) const
{
    switch (outcome) {
    case Stopped:
        // Dividing by 1000.0 keeps fractions: 2500 ms shows as 2.5 s.
        return QCoreApplication::translate("StudyFileReading", "it did not finish within %1 s and was stopped")
            .arg(timeLimitMs / 1000.0);
    case EndedHost:
        return QCoreApplication::translate("StudyFileReading", "its script ended the study engine: %1").arg(reason);
    // Read lands here beside NotRead, so check the outcome before using the clause.
    default:
        return reason.isEmpty() ? QCoreApplication::translate("StudyFileReading", "no study engine could be started")
                                : reason;
    }
}
