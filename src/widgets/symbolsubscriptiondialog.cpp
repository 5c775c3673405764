/*
 * Sends the edits gathered in a subscription model to the broker and keeps the dialog open until
 * the answer is in. Apply, and OK when there are changes, go through applyChanges().
 * m_acceptPending remembers that the answer should close the dialog, m_refusal what the broker
 * objected to. applyFailed has to arrive before finished, since onRequestFinished() decides
 * between closing and staying.
 */
#include "widgets/symbolsubscriptiondialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/isymbolsubscription.h"
#include "widgets/lineedit.h"
#include "widgets/tableview.h"

SymbolSubscriptionDialog::SymbolSubscriptionDialog(std::shared_ptr<IBrokerWidgetFactory> factory, QWidget *parent)
    : QDialog(parent)
{
    m_form = setUpSymbolTableForm(this, "SymbolSubscriptionDialog");
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // A range of 0 to 0 makes the bar a busy indicator, as nobody knows how long the answer takes.
    m_progressBar->setMaximum(0);
    m_progressBar->setValue(-1);
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorString"));
    m_errorLabel->setWordWrap(true);
    // Broker text is shown literally, so markup characters in it are not interpreted.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->hide();
    m_form.layout->addWidget(m_errorLabel);
    m_form.layout->addWidget(m_progressBar);
    m_form.layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SymbolSubscriptionDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &SymbolSubscriptionDialog::reject);

    m_progressBar->hide();

    // The dialog does not keep the factory: it needs nothing more of it.
    if (factory)
        m_subscription = factory->createSymbolSubscription(this);
    showSymbolModel(m_form.tableView, m_subscription ? m_subscription->model() : nullptr);

    // Apply emits neither accepted nor rejected, so it is picked out of the general clicked
    // signal.
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &SymbolSubscriptionDialog::onButtonBoxClicked);
    if (m_subscription) {
        connect(m_form.lineEdit, &QLineEdit::textChanged, m_subscription, &cxgui::ISymbolSubscription::setFilterString);
        connect(m_subscription, &cxgui::ISymbolSubscription::applyFailed, this,
                &SymbolSubscriptionDialog::onApplyFailed);
        connect(m_subscription, &cxgui::ISymbolSubscription::finished, this,
                &SymbolSubscriptionDialog::onRequestFinished);
    }
    retranslateUi();
}

SymbolSubscriptionDialog::~SymbolSubscriptionDialog() = default;

void SymbolSubscriptionDialog::applyChanges()
{
    // The old refusal must go before sending: a session may answer inside applyChanges(), and
    // onRequestFinished() would take a leftover text for a new refusal.
    m_refusal.clear();
    m_errorLabel->hide();
    // Shown before the request goes out, because an answer that comes during the call hides it
    // again; shown afterwards it would stay.
    m_progressBar->show();
    if (m_subscription)
        m_subscription->applyChanges();
}

void SymbolSubscriptionDialog::accept()
{
    // Set before sending, because onRequestFinished() may read it before applyChanges() returns.
    m_acceptPending = true;
    if (m_subscription && m_subscription->hasChanges())
        applyChanges();
    else
        QDialog::accept();
}

void SymbolSubscriptionDialog::onButtonBoxClicked(QAbstractButton *button)
{
    // OK and Cancel come through here too and are left to accept() and reject().
    if (m_buttonBox->buttonRole(button) == QDialogButtonBox::ApplyRole)
        applyChanges();
}

// Only stores the text; the dialog reacts to it in onRequestFinished().
void SymbolSubscriptionDialog::onApplyFailed(const QString &error)
{
    m_refusal = error;
}

void SymbolSubscriptionDialog::onRequestFinished()
{
    if (!m_refusal.isEmpty()) {
        // Closing now would hide why the list is not what the user asked for: the dialog stays,
        // and a later OK decides again.
        m_acceptPending = false;
        m_progressBar->hide();
        m_errorLabel->setText(tr("The broker refused the change: %1").arg(m_refusal));
        m_errorLabel->show();
        return;
    }
    if (m_acceptPending)
        QDialog::accept();
    else
        m_progressBar->hide();
}

void SymbolSubscriptionDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void SymbolSubscriptionDialog::retranslateUi()
{
    setWindowTitle(tr("Symbol Subscription List"));
    retranslateSymbolTableForm(m_form, tr("Filter symbols"), tr("<big>No symbols</big>"));
}
