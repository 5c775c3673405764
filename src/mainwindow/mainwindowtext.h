#pragma once

// What the main window's concerns take from the window without including it: the context
// their texts are translated in, and how a window is brought to the front.

#include <QCoreApplication>

class QWidget;

// The concerns' texts belong to the window's own translation context, "OrvaneMainWindow", so
// that one translation serves the window and every concern, and moving a text between them
// keeps its translation.
class MainWindowText
{
    Q_DECLARE_TR_FUNCTIONS(OrvaneMainWindow)
};

// Brings a main window to the front and gives it the keyboard (the Window menu's entries).
void raiseMainWindow(QWidget *window);
