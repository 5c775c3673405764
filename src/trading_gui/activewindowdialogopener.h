#pragma once

// Opens the broker dialogs that the order and position mediators ask for over the window
// the user is working in: the application's active window, or none when no window is
// active, in which case the dialog is a window of its own.

#include "marketdata/ibrokerdialogopener.h"

class ActiveWindowDialogOpener : public IBrokerDialogOpener
{
public:
    QDialog *openDialog(const DialogMaker &make) override;
};
