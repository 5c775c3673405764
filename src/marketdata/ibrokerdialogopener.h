#pragma once

// How the order and position mediators get a broker dialog on screen. They sit below every
// window, so which window a dialog belongs to is the user interface's choice: the
// composition root hands the mediators an opener that makes the dialog under the window the
// user works in and shows it. A mediator without an opener makes the dialog as a window of
// its own.
//
// Free of the meta-object system, as the widget factory's interface is, so that openers in
// higher libraries derive from it without linking anything for it.

#include <functional>

class QDialog;
class QWidget;

class IBrokerDialogOpener
{
public:
    // Makes the dialog under the given parent (which may be null); may make none.
    using DialogMaker = std::function<QDialog *(QWidget *parent)>;

    virtual ~IBrokerDialogOpener() = default;

    // Makes the dialog with `make` under the window it belongs to, shows it, raises it and
    // activates its window; returns it, or null when `make` made none.
    virtual QDialog *openDialog(const DialogMaker &make) = 0;

protected:
    IBrokerDialogOpener() = default;
    IBrokerDialogOpener(const IBrokerDialogOpener &) = default;
    IBrokerDialogOpener &operator=(const IBrokerDialogOpener &) = default;
};

namespace cxdata {
namespace trading {

// What the mediators do with a dialog request: the opener (or, without one, the mediator
// itself with no parent) puts the dialog up; with autoSend its accept() runs at once, which
// submits the change without the user's confirmation.
void openBrokerDialog(IBrokerDialogOpener *opener, const IBrokerDialogOpener::DialogMaker &make, bool autoSend);

} // namespace trading
} // namespace cxdata
