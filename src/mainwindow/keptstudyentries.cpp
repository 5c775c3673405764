/*
 * Carries groups of settings values along with a chart: capture copies a group into memory, the
 * entries rest in a dynamic property of the chart, and writeBack stores each one under a free
 * number in its group.
 */
#include "mainwindow/keptstudyentries.h"

#include <QObject>
#include <QSettings>
#include <QStringList>

// Needed to put the vector into a QVariant and take it out again.
Q_DECLARE_METATYPE(QVector<KeptStudyEntry>)

namespace {
// On the chart itself, so the entries end with it.
const char kProperty[] = "keptStudyEntries";

// 7 becomes "007"; 1000 keeps its four digits.
QString numbered(int index)
{
    return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
}
} // namespace

namespace keptstudies {

KeptStudyEntry capture(QSettings &settings, const QString &subGroup)
{
    KeptStudyEntry entry;
    // Read before the subgroup is entered: inside "a/b" this gives "b".
    entry.group = settings.group().section(QLatin1Char('/'), -1);
    settings.beginGroup(subGroup);
    // Keys of nested groups are included with their path, so writing them back restores the
    // nesting.
    for (const QString &key : settings.allKeys())
        entry.values.append({key, settings.value(key)});
    settings.endGroup();
    return entry;
}

QVector<KeptStudyEntry> entriesOf(const QObject *chart)
{
    return chart ? chart->property(kProperty).value<QVector<KeptStudyEntry>>() : QVector<KeptStudyEntry>();
}

void setEntries(QObject *chart, const QVector<KeptStudyEntry> &entries)
{
    // An invalid QVariant removes the dynamic property.
    if (chart)
        chart->setProperty(kProperty, entries.isEmpty() ? QVariant() : QVariant::fromValue(entries));
}

void writeBack(QSettings &settings, const QVector<KeptStudyEntry> &entries)
{
    for (const KeptStudyEntry &entry : entries) {
        settings.beginGroup(entry.group);
        const QStringList taken = settings.childGroups();
        // With "000" and "002" present the count is 2, "002" is taken, and the entry goes to
        // "003".
        int index = taken.size();
        while (taken.contains(numbered(index)))
            ++index;
        settings.beginGroup(numbered(index));
        for (const auto &value : entry.values)
            settings.setValue(value.first, value.second);
        settings.endGroup();
        settings.endGroup();
    }
}

} // namespace keptstudies
