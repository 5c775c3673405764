#pragma once

// The text form of a selection of table cells, shared by every table that can be dragged or
// copied (the broker tables and the quote board): rows separated by a line feed, cells by a
// tab, rows and columns in the order they were first met in the selection (not sorted). Every
// selected row gets a cell for every selected column, even where the selection had a hole.

#include <QModelIndexList>
#include <QString>

class QMimeData;

QString tableIndexesToText(const QModelIndexList &indexes, int role);
// A new mime object whose plain text is the display text above; none for an empty list. The
// caller owns it.
QMimeData *tableIndexesMimeData(const QModelIndexList &indexes);
