#include "trading_gui/symbolsubscriptionwindow.h"

#include <QDialog>

#include "app/facade/appcore.h"

QDialog *showSymbolSubscriptionWindow(QWidget *parent)
{
    const BrokerWidgetFactoryPtr factory = AppCore::brokerWidgetFactory();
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
