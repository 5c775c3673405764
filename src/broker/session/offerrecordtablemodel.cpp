/*
 * Adds headings and role names for three computed columns to the plain offer table and leaves
 * everything else to RecordTableModel; both arrays are read by the same offset from the last offer
 * field, so their order must match.
 */
#include "broker/session/offerrecordtablemodel.h"

namespace {
const char *const computedCaptions[] = {QT_TRANSLATE_NOOP("QForexConnect", "Open"),
                                        QT_TRANSLATE_NOOP("QForexConnect", "Change"),
                                        QT_TRANSLATE_NOOP("QForexConnect", "% Chg")};
const char *const computedRoleNames[] = {"open", "change", "percentChange"};
} // namespace

OfferRecordTableModel::OfferRecordTableModel(QObject *parent) : RecordTableModel(parent)
{
}

QVariant OfferRecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 23 less the 22 offer fields gives 1, "Change"; a field column gives a negative
    // number and goes to the base class.
    const int computed = section - Traits::ColumnCount;
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && computed >= 0 && computed < ComputedColumnCount)
        return QCoreApplication::translate("QForexConnect", computedCaptions[computed]);
    return RecordTableModel::headerData(section, orientation, role);
}

QHash<int, QByteArray> OfferRecordTableModel::roleNames() const
{
    QHash<int, QByteArray> names = RecordTableModel::roleNames();
    for (int computed = 0; computed < ComputedColumnCount; ++computed)
        names.insert(FirstColumnRole + Traits::ColumnCount + computed, computedRoleNames[computed]);
    return names;
}
