#pragma once

// The main window's form, compiled by uic from orvanemainwindow.ui: every command action, the
// central widget, the menu bar and its menus, as one plain structure of pointers whose objects
// Qt parents own, so the commands can be named by the actions' object names everywhere else.
// Texts go through the translator with the window's own context; shortcuts that depend on the
// platform are set by the window in code.
//
// Code outside this library includes this header rather than the generated one: a target
// whose own sources include a "ui_" header gets a uic step that looks for the form next to
// them.

#include "ui_orvanemainwindow.h"
