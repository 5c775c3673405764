/*
 * Shows a temporary menu at the cursor and blocks until the user picks a text or dismisses it.
 */
#include "chart/getitemfrompopupmenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

QString getItemFromPopupMenu(QWidget *parent, const QString &title, const QString &label,
                             const QStringList &items, bool *ok)
{
    QMenu menu(parent);
    menu.setAccessibleName(title);
    menu.setAccessibleDescription(label);
    for (const QString &item : items)
        menu.addAction(item);
    // The returned action belongs to the menu, so its text is taken before both disappear.
    const QAction *picked = menu.exec(QCursor::pos());
    if (ok)
        *ok = picked != nullptr;
    return picked ? picked->text() : QString();
}
