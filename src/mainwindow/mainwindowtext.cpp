/*
 * Raises and then activates a given window, which must not be null.
 */
#include "mainwindow/mainwindowtext.h"

#include <QWidget>

void raiseMainWindow(QWidget *window)
{
    window->raise();
    window->activateWindow();
}
