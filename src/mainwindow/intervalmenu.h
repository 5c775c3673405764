#pragma once

// The vocabulary the main window's Interval menu and format bar are built from: the interval
// codes the menu offers, the grouping helper, and which drawing types show which format-bar
// controls.

#include <QString>
#include <QStringList>

// The intervals the Interval menu offers, shortest first.
const QStringList &orvaneIntervalList();

// Takes out of the list, in their order, the strings that start with the prefix (case
// sensitive) and returns them; the rest keep their order.
QStringList takeStartingWith(QStringList &list, const QString &prefix);

bool drawingSupportsExtendLeft(int drawingType);
bool drawingSupportsExtendRight(int drawingType);
bool drawingSupportsFill(int drawingType);
bool drawingSupportsLevels(int drawingType);
// True for the symbol marker (type 8) only.
bool isSymbolMarkerTool(int drawingType);
