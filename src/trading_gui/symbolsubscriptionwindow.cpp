/*
 * Opens one dialog from the factory without blocking; it deletes itself on close, so callers must
 * not use the returned pointer after that.
 */
#include "trading_gui/symbolsubscriptionwindow.h"

#include <QDialog>


QDialog *showSymbolSubscriptionWindow(const BrokerWidgetFactoryPtr &factory, QWidget *parent)
{
    if (!factory)
        return nullptr;
    QDialog *dialog = factory->createSymbolSubscriptionDialog(parent);
    if (dialog) {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
    return dialog;
}
