#pragma once

// The broker's offers as the facade shows them until the full offers table (daily open,
// change and percent, look-ups, pip digits) takes its place: the 22 fields of the offer in
// columns 0 to 21 and the three computed columns (22 open, 23 change, 24 percent change)
// present but empty, so views and completers address the same columns they will then.

#include "broker/session/abstracttablemodel.h"

class OfferRecordTableModel : public RecordTableModel<corvexa::forexconnect::Offer>
{
    Q_OBJECT

public:
    static constexpr int ComputedColumnCount = 3;

    explicit OfferRecordTableModel(QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    ORVANE_TABLE_SLOTS(corvexa::forexconnect::Offer)

protected:
    int tableColumnCount() const override { return Traits::ColumnCount + ComputedColumnCount; }
};
