/*
 * Collects the distinct rows and columns of a selection, then reads each crossing of the two from
 * the model; the mime function wraps that text.
 */
#include "marketdata/tableindexestext.h"

#include <QMimeData>
#include <QVector>

QString tableIndexesToText(const QModelIndexList &indexes, int role)
{
    // Only row and column numbers are kept, so all indexes must share one model and parent. Cells
    // (2,1) and (0,3) give rows 2, 0 and columns 1, 3: four cells on two lines, row 2 first.
    QVector<int> rows;
    QVector<int> columns;
    for (const QModelIndex &index : indexes) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
        if (!columns.contains(index.column()))
            columns.append(index.column());
    }
    QString text;
    if (indexes.isEmpty())
        return text;
    // Every cell is a sibling of the first index, so a hole in the selection still gets a cell.
    const QModelIndex &first = indexes.first();
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += QLatin1Char('\n');
        for (int c = 0; c < columns.size(); ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += first.sibling(rows.at(r), columns.at(c)).data(role).toString();
        }
    }
    return text;
}

QMimeData *tableIndexesMimeData(const QModelIndexList &indexes)
{
    if (indexes.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setText(tableIndexesToText(indexes, Qt::DisplayRole));
    return mime;
}
