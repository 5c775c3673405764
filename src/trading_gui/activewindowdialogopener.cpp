/*
 * Runs the maker with the active window as parent and brings the result to the front; an empty
 * maker or null result gives null.
 */
#include "trading_gui/activewindowdialogopener.h"

#include <QApplication>
#include <QDialog>

QDialog *ActiveWindowDialogOpener::openDialog(const DialogMaker &make)
{
    QDialog *dialog = make ? make(QApplication::activeWindow()) : nullptr;
    if (!dialog)
        return nullptr;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
