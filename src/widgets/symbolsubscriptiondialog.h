#pragma once

// "Symbol Subscription List": the user marks which of the broker's symbols the account
// subscribes to and sends the changes. Apply sends and keeps the dialog open; OK sends and
// closes once the broker has answered, or closes at once when nothing changed. Brokers answer
// at their own pace: the crypto session before applyChanges() returns, the FXCM session later
// (or never, when it cannot send, and then the busy bar stays until the user cancels). A
// change the broker refuses ends the wait too: its text stays in the dialog, which stays open.

#include <QDialog>

#include <memory>

#include "widgets/symboltableform.h"

class IBrokerWidgetFactory;
class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QProgressBar;

namespace cxgui {
class ISymbolSubscription;
}

class SymbolSubscriptionDialog : public QDialog
{
    Q_OBJECT

public:
    SymbolSubscriptionDialog(std::shared_ptr<IBrokerWidgetFactory> factory, QWidget *parent = nullptr);
    ~SymbolSubscriptionDialog() override;

    cxgui::ISymbolSubscription *subscription() const { return m_subscription; }
    LineEdit *lineEdit() const { return m_form.lineEdit; }
    TableView *tableView() const { return m_form.tableView; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }
    QLabel *errorLabel() const { return m_errorLabel; }

public slots:
    virtual void applyChanges();
    void accept() override;

private slots:
    void onButtonBoxClicked(QAbstractButton *button);
    void onRequestFinished();
    void onApplyFailed(const QString &error);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    cxgui::ISymbolSubscription *m_subscription = nullptr;
    bool m_acceptPending = false;
    QString m_refusal;
    SymbolTableForm m_form;
    QProgressBar *m_progressBar;
    QLabel *m_errorLabel;
    QDialogButtonBox *m_buttonBox;
};
