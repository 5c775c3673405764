#pragma once

// The one form and logic behind the four stop and limit dialogs: the stop (with trailing) or
// the limit of a pending entry order or of an open trade. The user gives it as a rate or as
// pips from the entry order's rate (the trade's open rate), counted in the order's favour, so
// a stop lies at negative pips and a limit at positive ones; the dialog finds the stop or
// limit the order or trade already has and sends "EditOrder" for it, "CreateOrder" when there
// is none, or "DeleteOrder" when the group is unchecked.
//
// An entry order's stop or limit is the order's own: it is prefilled from the order's row and
// sent as an "EditOrder" of the entry order with the stop (or limit) rate, a rate of 0
// removing it; pips are turned into that rate from the entry rate. Only a stop or limit the
// broker keeps as an order of its own (a primary or contingent order of the entry order) is
// edited or deleted by its own id, pips then going as a peg offset. The entry order has no
// trade yet, so nothing is ever created for a trade id of it. The position dialogs turn pips
// into a rate when OK is pressed.
//
// A rate on the wrong side (of the market for a trade, of the entry rate for an entry order)
// is sent only after the user says so (wrongside::confirmed). Pips and rates are converted only while the pip size of the
// selected order's own offer is known and above 0 (never with another order's), so no inf or
// NaN reaches a field or a request; a position whose offer is missing sends nothing and says
// which instrument lacks one.

#include <QByteArray>

#include "trading_gui/editorderdialogbase.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSortFilterProxyModel;

class StopLimitOrderDialog : public EditOrderDialogBase
{
    Q_OBJECT

public:
    enum class Kind { Stop, Limit };
    enum class Subject { EntryOrder, Position };

    ~StopLimitOrderDialog() override;

    void setForexConnect(QForexConnect *forexConnect);
    // Selects the entry order (or trade) of that id; the account comes from its row.
    void setEntry(const QString &id, const QString &accountId);
    // Switches to rate mode with the rate (the pips follow).
    void setRate(double rate);

public slots:
    void accept() override;

protected:
    StopLimitOrderDialog(Kind kind, Subject subject, const char *context, QWidget *parent);

private slots:
    void slotSetEntryFromCombo() override;
    void updateWidgetAttributes();
    void updateStopLimitOrderMappers();
    void onTrailMethodChanged();
    void updateRateFromPips();
    void updatePipsFromRate();

private:
    // What the dialog reads of the entry order or trade it edits.
    struct Target
    {
        bool found = false;
        QByteArray accountId;
        QByteArray tradeId;
        QByteArray offerId;
        QByteArray side;
        QByteArray instrument;
        int amount = 0;
        double baseRate = 0.0;
        double ownRate = 0.0; // an entry order's own stop or limit; 0 when it has none
    };

    int trailStep() const;
    QString text(const char *source) const;
    void buildForm();
    Target target(const QByteArray &id) const;
    QByteArray currentId() const;
    // The stop or limit the target already has: its order row, or null.
    const corvexa::forexconnect::Order *existingOrder(const QByteArray &id) const;
    bool pipsUsable() const;
    bool isSell() const { return m_buySell == "S"; }
    // The price parameters of an edit or a create; false with the reason when there is none.
    bool addPrice(OrderRequestManager::Parameters &parameters, const Target &target, QString *error) const;
    // The rate the stop or limit goes to: the rate field, or the pips from the base rate.
    double rateToSend(const Target &target) const;
    // The stop or limit is the entry order's own (no order of its own at the broker).
    bool ownOfEntryOrder() const { return m_subject == Subject::EntryOrder && m_existingOrderId.isEmpty(); }
    bool wrongSideConfirmed(const Target &target);
    void acceptOwnOfEntryOrder(const Target &target);

    const Kind m_kind;
    const Subject m_subject;
    const char *m_context;

    QComboBox *m_orderId = nullptr;
    QLabel *m_idLabel = nullptr;
    QGroupBox *m_group = nullptr;
    QRadioButton *m_inPrice = nullptr;
    QRadioButton *m_inPips = nullptr;
    QDoubleSpinBox *m_rate = nullptr;
    QDoubleSpinBox *m_pips = nullptr;
    QLabel *m_rateDistance = nullptr;
    QLabel *m_pipCondition = nullptr;
    QComboBox *m_trailingType = nullptr;
    QDoubleSpinBox *m_trailingPips = nullptr;
    QSortFilterProxyModel *m_rows = nullptr;

    QByteArray m_existingOrderId;
    int m_minTrailingStep = 0;
    int m_maxTrailingStep = 0;
    QByteArray m_buySell;
    double m_baseRate = 0.0;
    double m_pipSize = 0.0;
};
