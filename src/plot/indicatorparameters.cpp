/*
 * Looks up a study's inputs by key, scanning the pairs in order.
 */
#include "plot/indicatorparameters.h"

namespace cxta {

QVariant IndicatorParameters::value(const QString &key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return QVariant();
}

// Tells an absent key from one stored with an invalid QVariant, which value() cannot.
bool IndicatorParameters::contains(const QString &key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

} // namespace cxta
