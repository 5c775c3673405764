#pragma once

// Changes the amount and the rate of a pending entry order, showing what one pip of it is
// worth and the margin it uses, both in the account's base currency. The fields follow the
// order's row in the orders view; what the user types is never written back to it. OK sends
// one "EditOrder" built from the two fields alone (the chart's order mediator invokes accept
// by name right after creating the dialog).

#include <QByteArray>

#include "trading_gui/editorderdialogbase.h"

class QComboBox;
class QDataWidgetMapper;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class OrderTableFilterProxyModel;

class EditEntryOrderDialog : public EditOrderDialogBase
{
    Q_OBJECT

public:
    explicit EditEntryOrderDialog(QWidget *parent = nullptr);
    ~EditEntryOrderDialog() override;

    void setForexConnect(QForexConnect *forexConnect);
    // Selects the order of that id; the account comes from its row.
    void setEntry(const QString &orderId, const QString &accountId);
    void setRate(double rate);

public slots:
    void accept() override;

private slots:
    void slotSetEntryFromCombo() override;
    void updateWidgetAttributes();
    void updatePipValueLabel();

private:
    void buildForm();

    QFrame *m_frame = nullptr;
    QComboBox *m_orderId = nullptr;
    QDoubleSpinBox *m_amount = nullptr;
    QDoubleSpinBox *m_rate = nullptr;
    QLabel *m_pipValue = nullptr;
    QLabel *m_usedMargin = nullptr;
    QDataWidgetMapper *m_mapper = nullptr;
    OrderTableFilterProxyModel *m_orders = nullptr;
    QByteArray m_accountId;
};
