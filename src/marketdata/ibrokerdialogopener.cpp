#include "marketdata/ibrokerdialogopener.h"

#include <QDialog>
#include <QMetaObject>

namespace cxdata {
namespace trading {

void openBrokerDialog(IBrokerDialogOpener *opener, const IBrokerDialogOpener::DialogMaker &make, bool autoSend)
{
    if (!make)
        return;
    QDialog *dialog = nullptr;
    if (opener) {
        dialog = opener->openDialog(make);
    } else {
        dialog = make(nullptr);
        if (dialog) {
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        }
    }
    // Called by name: the broker dialogs submit in their own accept(), which the factory's
    // dialog types may declare as a slot of their own.
    if (dialog && autoSend)
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
}

} // namespace trading
} // namespace cxdata
