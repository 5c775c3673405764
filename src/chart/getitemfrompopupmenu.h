#pragma once

// Asks the user to pick one of a few texts from a menu at the mouse cursor: lighter than a
// dialog for a choice made in passing, such as the degree of a wave being drawn.

#include <QString>
#include <QStringList>

class QWidget;

// The picked text, with *ok true; a null string with *ok false when the menu is dismissed.
// ok may be null.
QString getItemFromPopupMenu(QWidget *parent, const QString &title, const QString &label,
                             const QStringList &items, bool *ok);
