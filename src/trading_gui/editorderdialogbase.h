#pragma once

// What the five edit-order dialogs share: the facade, the lookups of the mirrored order,
// offer and trade rows and of the broker's trading settings, and the request cycle. One
// request at a time: OK shows a busy bar and disables the inputs, the request goes through the
// order request manager as every order window's does (so that a refusal is also logged, shown
// on the status line and heard), the dialog closes when the broker confirms it and shows the
// broker's text (or the manager's) in red with its inputs enabled again when it does not.
// Answers to requests the dialog did not send are ignored.
//
// The order (or trade) a dialog edits stays its own while the broker's tables reload under it
// (a reconnection, a new login): the rows going and coming back move the id combo box, but
// the dialog neither follows it to another order nor rewrites what the trader typed. While
// the order is missing its inputs and OK wait disabled.

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>

#include "broker/session/forexconnectrecords.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"
#include "platform/forexconnect/forexconnect.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class EditOrderDialogBase : public QDialog
{
    Q_OBJECT

public:
    ~EditOrderDialogBase() override;

    QForexConnect *forexConnect() const { return m_forexConnect; }

protected:
    explicit EditOrderDialogBase(QWidget *parent);

    // Appends the OK/Cancel buttons, the busy bar and the error label to the dialog's layout;
    // inputs is what the request cycle disables and enables with the buttons.
    void addRequestWidgets(QVBoxLayout *layout, QWidget *inputs);
    void storeForexConnect(QForexConnect *forexConnect) { m_forexConnect = forexConnect; }

    // The mirrored rows, by id; null when missing (or without a session).
    const corvexa::forexconnect::Order *findOrder(const QByteArray &orderId) const;
    const corvexa::forexconnect::Offer *findOffer(const QByteArray &offerId) const;
    const corvexa::forexconnect::Offer *findOfferByInstrument(const QByteArray &instrument) const;
    const corvexa::forexconnect::Trade *findTrade(const QByteArray &tradeId) const;
    // Every order row, in store order (ascending id); empty without a session.
    QVector<corvexa::forexconnect::Order> orderRows() const;

    // The broker's trading settings and the library's row of an account (the login's accounts,
    // else the table manager's); null when the session has none.
    O2G2Ptr<IO2GTradingSettingsProvider> tradingSettings() const;
    O2G2Ptr<IO2GAccountRow> accountRow(const QByteArray &accountId) const;

    // The request cycle: beginRequest() before the parameters are read, then either
    // sendParameters() or failBeforeSending() with the reason.
    void beginRequest();
    void sendParameters(const OrderRequestManager::Parameters &parameters);
    void failBeforeSending(const QString &error);
    bool hasPendingRequests() const { return !m_pendingRequests.isEmpty(); }

    // The row of the combo box that shows the id exactly; the inputs and OK are enabled when
    // there is one. Returns that row when it is already the current one (the caller selects
    // the order itself), -1 when there is none or when making it current ran the combo box's
    // own selection.
    int selectEntryRow(QComboBox *combo, QWidget *inputs, const QString &id);
    // Makes the dialog keep its entry across changes of the combo box's rows; called once its
    // model is set.
    void followEntryAcrossReloads(QComboBox *combo);
    // The combo box's rows are being changed: its moves are not the trader's choice.
    bool entryRowsMoving() const { return m_rowsMoving; }
    // The combo box's current row as the trader (or setEntry) chose it.
    virtual void slotSetEntryFromCombo() = 0;

    QPushButton *okButton() const;
    QProgressBar *progressBar() const { return m_progressBar; }
    QLabel *errorLabel() const { return m_errorLabel; }

protected slots:
    // The inputs and OK; canRejectDialog also Cancel.
    void canSubmit(bool yes);
    void canRejectDialog(bool yes);
    void setErrorString(const QString &errorString);

private:
    void listenToAnswers(OrderRequestManager *orders);
    void requestCompleted(const QByteArray &requestId);
    void requestFailed(const QByteArray &requestId, const QString &error);
    void stopBusy();
    void entryRowsMoved();

    QPointer<QForexConnect> m_forexConnect;
    QList<QByteArray> m_pendingRequests;
    QPointer<OrderRequestManager> m_answersFrom;
    QWidget *m_inputs = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_errorLabel = nullptr;
    QComboBox *m_entryCombo = nullptr;
    QString m_entryId;
    bool m_rowsMoving = false;
};
