#pragma once

// The optional-input values of one study: an ordered list of (key, value) pairs, the key
// being the input's zero-based index in decimal text. Kept here with the least behaviour the
// study panes need; the studies' attribute editing builds on it.

#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

namespace cxta {

class IndicatorParameters
{
public:
    using Entry = QPair<QString, QVariant>;

    IndicatorParameters() = default;

    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const Entry &at(int i) const { return m_entries.at(i); }
    QVector<Entry> entries() const { return m_entries; }

    void append(const QString &key, const QVariant &value) { m_entries.append(qMakePair(key, value)); }
    // The value of the first pair with the key (compared exactly), or an invalid QVariant.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;

    bool operator==(const IndicatorParameters &other) const { return m_entries == other.m_entries; }
    bool operator!=(const IndicatorParameters &other) const { return !(*this == other); }

private:
    QVector<Entry> m_entries;
};

} // namespace cxta

Q_DECLARE_METATYPE(cxta::IndicatorParameters)
