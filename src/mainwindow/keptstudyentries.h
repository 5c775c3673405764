#pragma once

// Study entries of a chart file that this build read but could not make (a TA-Lib or script
// study, a built-in one it does not know). They stay with the chart they were read for and go
// back into its file, key for key, at every workspace save, so a build that lacks a study
// kind never costs the user the study.

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class QObject;
class QSettings;

struct KeptStudyEntry
{
    QString group; // "indicators" or "overlays"
    QVector<QPair<QString, QVariant>> values; // every key of the entry's sub-group, nested ones included
};

namespace keptstudies {

// The sub-group's keys, read from the settings' open study group.
KeptStudyEntry capture(QSettings &settings, const QString &subGroup);

// What the chart keeps; set replaces what it kept before.
QVector<KeptStudyEntry> entriesOf(const QObject *chart);
void setEntries(QObject *chart, const QVector<KeptStudyEntry> &entries);

// Appends the entries to their groups of the open chart file, each as a numbered sub-group
// after those the chart wrote.
void writeBack(QSettings &settings, const QVector<KeptStudyEntry> &entries);

} // namespace keptstudies
